// CJobListManager: the query's set-up and housekeeping: taking or reading
// the report, the display list, the accession-number lookup, the reset and
// the temporary table's name.  The selects are in job_list_query_select.cpp
// and job_list_query_result.cpp, the criteria checks in
// job_list_query_criteria.cpp.
#include "joblist/job_list_manager.h"

#include "common/line_parse.h"
#include "dbclient/db_connection.h"
#include "dbclient/sql_table.h"
#include "framework/zav_client.h"
#include "platform/cstringarray.h"
#include "rpc/job_lists.h"
#include "rpc/server_rpc_connection.h"
#include "ui/sonvale_security.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

// The RIS interface's own errors.
constexpr long kRisNotAnswering = 100;
// The feature whose report decides whether accession numbers are looked up.
constexpr DWORD kAccessionFeature = 7;

}  // namespace

// Prepares the query of a job list window and clears it again. SetUpQuery takes the given report
// or reads its row, splits the display list into tokens, and last turns the accession numbers into
// job ids. That order matters, since the parse and the lookup both work on m_report and the lookup
// also needs the accession flag and the connection. Replacing the report or resetting the query
// puts the criteria and mask states back to 0, so verdicts from before do not carry over.
CJobListManager::CJobListManager()
{
    std::memset(&m_report, 0, sizeof m_report);
    std::memset(&m_resultRow, 0, sizeof m_resultRow);
    std::memset(&m_masks, 0, sizeof m_masks);
}

CJobListManager::~CJobListManager()
{
    // The two selects are owned through raw pointers, and ResetQuery is what deletes them.
    ResetQuery();
}

int CJobListManager::SetUpQuery(BOOL useGiven, const _ReportFixedRecord& report, CZAVClient* client, CDBPool* pool)
{
    // Only this form sets m_pClient; the other leaves it as it was. A null client passes on a null
    // connection and null rights.
    m_pClient = client;
    return SetUpQuery(useGiven, report, client ? client->GetRpc() : nullptr,
                      client ? client->GetSecurityObject() : nullptr, pool);
}

int CJobListManager::SetUpQuery(BOOL useGiven, const _ReportFixedRecord& report, CServerRpcConnection* rpc,
                                const SonvaleSecurity* rights, CDBPool* pool)
{
    // The id is taken even when the rest of the record is not used: ReadReport finds the row by
    // m_reportId, through m_pPool, so both must be set before it runs.
    m_reportId = report.UniqueId;
    m_pRpc = rpc;
    m_pRights = rights;
    m_pPool = pool;
    if (useGiven) {
        CopyReport(report);
    } else {
        const int read = ReadReport();
        // A failed read ends the set-up here, with the display tokens, the accession flag and the
        // job ids still as they were before.
        if (read != 0) return read;
    }
    ParseDisplayList();
    // Only an answer of 0 from a present connection sets the flag. With the flag at 0 the lookup
    // asks the server nothing and leaves the id list empty.
    m_accessionFlag = m_pRpc && m_pRpc->IsServerFeatureEnabled(kAccessionFeature) == 0 ? 1 : 0;
    return LookupAccessionJobIds();
}

int CJobListManager::ReadReport()
{
    CReportTable table;
    CDBConnection c(m_pPool);
    _ReportFixedRecord read;
    // The row is read into a local record, so a failed read leaves m_report untouched.
    std::memset(&read, 0, sizeof read);
    int32_t id = m_reportId;
    const int result = table.GetRow(&c, ReportCol::UniqueId, &id, &read);
    if (result == 0) CopyReport(read);
    return result;
}

int CJobListManager::CopyReport(const _ReportFixedRecord& report)
{
    std::memcpy(&m_report, &report, sizeof m_report);
    // Every text of the copy ends inside its column, whatever the row held.
    m_report.DisplayInformation[sizeof m_report.DisplayInformation - 1] = 0;
    m_criteriaState = 0;
    m_criteriaRefused = 0;
    m_masksState = 0;
    return 0;
}

void CJobListManager::DeleteJobSelect()
{
    delete m_pJobSelect;
    // Set to null because ResetQuery may run again, at the latest in the destructor, and would
    // delete the select twice.
    m_pJobSelect = nullptr;
}

void CJobListManager::ResetQuery()
{
    // Only the built query goes. The report, its display tokens, the accession job ids and the
    // temporary table's name are kept.
    DeleteJobSelect();
    delete m_pResultSelect;
    m_pResultSelect = nullptr;
    m_resultNodes.clear();
    m_selectedColumns.clear();
    m_needs = 0;
    m_criteriaState = 0;
    m_criteriaRefused = 0;
    m_masksState = 0;
}

void CJobListManager::ParseDisplayList()
{
    m_displayTokens.clear();
    const char* text = m_report.DisplayInformation;
    const size_t length = strnlen(text, sizeof m_report.DisplayInformation);
    // The items are the pairs of token and width: (commas + 1) / 2 of them,
    // the token first.
    const size_t commas = size_t(std::count(text, text + length, ','));
    // "12,80,15,40" has 3 commas, so (3 + 1) / 2 = 2 items with the tokens 12 and 15. A token
    // without a width is dropped: "12,80,15" gives 3 / 2 = 1 item. An empty text gives none.
    const size_t items = (commas + 1) / 2;
    size_t at = 0;
    for (size_t field = 0; field < items * 2 && at <= length; ++field) {
        const char* end = static_cast<const char*>(std::memchr(text + at, ',', length - at));
        // The last field has no comma behind it and ends with the text; at then becomes length +
        // 1, which stops the loop.
        const size_t stop = end ? size_t(end - text) : length;
        // Even fields are tokens and odd ones widths, which are skipped here. An empty token field
        // is kept as 0.
        if (field % 2 == 0) m_displayTokens.push_back(std::atoi(CString(text + at, int(stop - at))));
        at = stop + 1;
    }
}

int CJobListManager::LookupAccessionJobIds(long& risError, long& jobCount)
{
    risError = 0;
    jobCount = 0;
    m_accessionJobIds.clear();
    // strnlen keeps the copy inside the column even if the text fills it without a terminator.
    const CString criterion(m_report.AccessionNumber, int(strnlen(m_report.AccessionNumber, sizeof m_report.AccessionNumber)));
    // Nothing to look up is a success with an empty list. The overload without parameters tells
    // this apart from numbers that matched no job.
    if (criterion.IsEmpty() || !m_accessionFlag || !m_pRpc) return 0;
    CStringArray numbers;
    CZAVParser::ParseLine(numbers, criterion, ",");
    // Keeps an id named by several numbers to one entry, in the order of first finding.
    std::unordered_set<int32_t> seen;
    for (int i = 0; i < numbers.GetSize(); ++i) {
        const CString& number = numbers[i];
        if (number.IsEmpty()) continue;
        std::vector<_RISIJobIdList> rows;
        LONG ris = 0;
        const long status = RISIGetAllJobNumbers(*m_pRpc, number, &rows, &ris);
        risError = ris;
        // A failed lookup of any number ends the lookup: the jobs of the
        // others alone would be a wrong list.
        if (status != 0) {
            m_accessionJobIds.clear();
            return status;
        }
        // An error of the RIS interface is not a failed call: the status is 0, and the caller must
        // look at risError to see why the list is empty.
        if (ris != 0) {
            m_accessionJobIds.clear();
            return 0;
        }
        // Counts rows before duplicates are dropped: 3 rows for one number and 2 for the next with
        // one job in common make 5 here but 4 ids in the list.
        jobCount += long(rows.size());
        for (const _RISIJobIdList& row : rows)
            if (seen.insert(row.JobId).second) m_accessionJobIds.push_back(row.JobId);
        // Tested after each number, so no further server calls are made once the list is too long.
        // Exactly 500 ids still pass.
        if (m_accessionJobIds.size() > kMaxAccessionJobIds) {
            m_accessionJobIds.clear();
            return JLQ_ACCESSION_TOO_MANY;
        }
    }
    return 0;
}

int CJobListManager::LookupAccessionJobIds()
{
    const bool wanted = m_report.AccessionNumber[0] != 0 && m_accessionFlag && m_pRpc;
    long risError = 0, jobCount = 0;
    const int status = LookupAccessionJobIds(risError, jobCount);
    // When no lookup was wanted, an empty list is fine and must not become the -1 below. A failed
    // call's status goes out unchanged.
    if (!wanted || status != 0) return status;
    // With a successful call, -1 means that the numbers matched no job, -2 that the RIS interface
    // did not answer and -3 any other error of it.
    if (risError == 0) return m_accessionJobIds.empty() ? -1 : 0;
    return risError == kRisNotAnswering ? -2 : -3;
}

int CJobListManager::SelectedColumnPosition(int jobColumn) const
{
    for (size_t i = 0; i < m_selectedColumns.size(); ++i)
        if (m_selectedColumns[i] == jobColumn) return int(i);
    return -1;
}

unsigned CJobListManager::TempTableNumber() const
{
    const unsigned token = m_pRpc ? unsigned(m_pRpc->GetToken()) : 0u;
    // A token of 0 counts as none. The id of the calling thread then stands in, which differs
    // between the threads running in this process.
    return token ? token : static_cast<unsigned>(::syscall(SYS_gettid));
}
