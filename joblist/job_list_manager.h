// CJobListManager: the query of one job list window.  It turns a saved
// report definition into the statements that list the matching jobs and
// holds the query between the steps of a run: count, totals, the first
// select that writes the matching jobs into a per-session temporary table
// ("#" and a number), and the second select that reads that table joined
// with the site, user and id-field tables into a ResultRow per job.
//
// Criteria come from a report row that other users can edit: each is
// checked again against the filter language before any statement is built,
// and a criterion that fails refuses the run with the check's message.
//
// The user's permission masks restrict every statement of a run.  They are
// taken from the rights object once per run; without a rights object, or
// when its masks cannot be had (the rights are not loaded, as after a
// failed reload), the run is refused with a message and no statement is
// built, rather than one without the masks.
//
// The manager knows nothing of windows; the run (the view) drives it.  The
// job operations of the same class are built elsewhere on this state.
#pragma once

#include "common/records.h"
#include "dbclient/sql_column.h"
#include "dbclient/tables.h"
#include "platform/cstring.h"
#include "platform/wintypes.h"
#include "rpc/main_interface_opnums.h"

#include "joblist/job_operations.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CDBConnection;
class CDBPool;
class CKPXSQLTable;
class CServerRpcConnection;
class CZAVClient;
class SonvaleSecurity;

// The second select's row: the job record, then the looked-up records.
// Zeroed when the second select is built and not cleared between rows.
struct ResultRow {
    struct IdFieldMatchSlot {
        _IdFieldMatchFixedRecord record;
        uint8_t pad[4];
    };
    _AudioFixedRecord job;
    _VoiceUserBioFixedRecord dictator;
    _VoiceUserBioFixedRecord transcriptionist;
    _SiteFixedRecord dictatorSite;
    _SiteFixedRecord transcriptionistSite;
    _SiteFixedRecord proxyDictatorSite;
    _SiteFixedRecord proxyTranscriptionistSite;
    IdFieldMatchSlot idFieldMatch[6];
    int32_t locked;    // set by the run when the job is in the server's locked list
    int32_t lockKind;  // from that list (1 = locked for transcription)
};
static_assert(sizeof(ResultRow) == 8064);
static_assert(offsetof(ResultRow, job) == 0);
static_assert(offsetof(ResultRow, dictator) == 632);
static_assert(offsetof(ResultRow, transcriptionist) == 3048);
static_assert(offsetof(ResultRow, dictatorSite) == 5464);
static_assert(offsetof(ResultRow, transcriptionistSite) == 6004);
static_assert(offsetof(ResultRow, proxyDictatorSite) == 6544);
static_assert(offsetof(ResultRow, proxyTranscriptionistSite) == 7084);
static_assert(offsetof(ResultRow, idFieldMatch) == 7624);
static_assert(sizeof(ResultRow::IdFieldMatchSlot) == 72);
static_assert(offsetof(ResultRow, locked) == 8056);
static_assert(offsetof(ResultRow, lockKind) == 8060);

// The accession lookup's status when the numbers name more jobs than one
// query holds: the server's status of a list too long to fetch.
constexpr long JLQ_ACCESSION_TOO_MANY = kListTooSmall;

// The message of a run refused for want of the user's permission masks.
constexpr const char* kNoPermissionMasksText =
    "Your user rights could not be loaded from the Corvela Server, so no job list can be shown.  "
    "Please wait until the connection to the server is back, then refresh the list.";

// The most job ids the accession numbers may add to one query (one WHERE
// term each).
constexpr std::size_t kMaxAccessionJobIds = 500;

// The site visibility term of a select on `column` (of table 0) for the
// site whose rules apply and a site selection text; see the source.  The
// lookups run on connections of their own from pool.  1 when a term was
// added, 0 when none (the site sees every site).
int SiteVisibilityFilter(CKPXSQLTable* select, SqlColumn<> column, int siteUniqueId, const char* siteCriterion,
                         BOOL includeUnassigned, CDBPool* pool, BOOL andFirst);

// A site selection text as site ids: one leading "=" ignored, then decimal
// ids joined by ","; false for anything else (ids must fit 32 bits).
bool ParseSiteSelection(const char* text, std::vector<int32_t>& ids);

class CJobListManager {
public:
    CJobListManager();
    virtual ~CJobListManager();
    CJobListManager(const CJobListManager&) = delete;
    CJobListManager& operator=(const CJobListManager&) = delete;

    // Keeps the report id, the session and the pool; takes the given record
    // (useGiven) or reads the report row by id; parses the display list;
    // sets the accession flag; answers the accession lookup's status (or the
    // read's: -143 not found, -153 select failed).
    int SetUpQuery(BOOL useGiven, const _ReportFixedRecord& report, CZAVClient* client, CDBPool* pool);
    // The same with the session's parts: its server connection and its
    // user rights (a null connection: no token, no accession lookup; null
    // rights: every query is refused).
    int SetUpQuery(BOOL useGiven, const _ReportFixedRecord& report, CServerRpcConnection* rpc,
                   const SonvaleSecurity* rights, CDBPool* pool);

    // The report row again by id: 0, -143 not found, -153 select failed.
    int ReadReport();
    int CopyReport(const _ReportFixedRecord& report);
    // Deletes both selects and the field nodes; empties the column list.
    void ResetQuery();
    void ParseDisplayList();

    // 0 success, 1 failure (the count stays as far as it got).
    int CountJobs(CDBConnection& c, uint64_t& count);
    // The sum and count of a job column over the matching jobs (completed
    // ones only with completedOnly): 0 success, 1 failure.
    int TotalJobs(CDBConnection& c, SqlColumn<AudioCol> column, uint64_t& sum, uint64_t& count, BOOL completedOnly);

    // Builds the first select into the temporary table (naming it on the
    // first run): 1, or 0 when a criterion was refused.
    int SetTempResultTable();
    // Drops an old temporary table quietly, sets the row limit, runs the
    // first select and sets the row limit back to 0 whatever happened; on
    // success builds the temporary table's field nodes.  1 when it ran.
    int SelectIntoTempTable(CDBConnection& c);
    void BuildResultFieldNodes();
    // Sets the connection's row count back to 0 (unlimited).
    void SetRowLimit(CDBConnection& c);
    int BuildResultSelect();
    // 1 on success.
    int ExecuteQuery(CDBConnection& c);
    // -1 a row, -2 no more rows, 0 failure.
    int FetchNextJob(CDBConnection& c);
    ResultRow* GetResultRecord() { return &m_resultRow; }
    // "DROP TABLE" of the temporary table: the statement's result.
    int DropTempResultTable(CDBConnection& c);
    int GetRowLimit() const { return m_report.SelectRowCount; }

    // The job ids of the report's accession numbers (see the source).
    int LookupAccessionJobIds(long& risError, long& jobCount);
    int LookupAccessionJobIds();

    // The position of a job column in the temporary table, -1 when it is
    // not selected.
    int SelectedColumnPosition(int jobColumn) const;

    _ReportFixedRecord& GetReport() { return m_report; }
    const _ReportFixedRecord& GetReport() const { return m_report; }
    int GetReportId() const { return m_reportId; }
    int GetAccessionFlag() const { return m_accessionFlag; }
    const std::vector<int32_t>& GetAccessionJobIds() const { return m_accessionJobIds; }
    const std::vector<int>& GetSelectedColumns() const { return m_selectedColumns; }
    const std::vector<int>& GetDisplayTokens() const { return m_displayTokens; }
    const CString& GetTempTableName() const { return m_tempTableName; }
    // 1 after a criterion was refused, until the query is reset or the
    // report replaced.
    int CriteriaRefused() const { return m_criteriaRefused; }
    // 1 after the run was refused for want of the permission masks, until
    // the query is reset or the report replaced.
    int RightsRefused() const { return m_masksState < 0 ? 1 : 0; }
    CServerRpcConnection* GetRpc() const { return m_pRpc; }

    // Job operations (job_operations.cpp).  Each fills the caller's row
    // buffer with what the server needs and answers the server's result,
    // or -122 for a status the operation does not serve (no server call
    // then).  The RIS-capable ones set overridable and risError (0 on
    // entry) and pass override through.
    int MarkReady(DWORD jobId, int statusIndex, ResultRow& row, int& overridable, long& risError, int override);
    int MarkSignedOff(DWORD jobId, int statusIndex, ResultRow& row, long transSite, const char* transId);
    int MarkTransferred(DWORD jobId, int statusIndex, ResultRow& row);
    int MarkOpen(DWORD jobId, int statusIndex, ResultRow& row, int& overridable, long& risError, int override);
    int MarkValidate(DWORD jobId, int statusIndex, ResultRow& row, int& overridable, long& risError, int override);
    // Also a failed read of the server's time is reported (its result).
    int MarkInterrupted(DWORD jobId, int statusIndex, ResultRow& row, long transSite, const char* transId);
    int AssignJob(DWORD jobId, int statusIndex, ResultRow& row, long transSite, const char* transId);
    int DeleteJob(DWORD jobId, int statusIndex, ResultRow& row);
    // The caller fills change; its ids are padded here.
    int EditJob(DWORD jobId, int statusIndex, _AudioFixedRecord& change, DWORD changeMask, DWORD changeMask2);
    // 0: the transcriptionist holds an interrupted job; -308: none.
    int CheckForInterrupted(long transSite, const char* transId);
    static bool IsRisOverridableError(long result);
    // 1, or 3 for the registration client type 104.
    int32_t ChangeSource() const;
    // The client type used when the manager has no client object.
    void SetRegistrationClientType(int type) { m_registrationClientType = type; }

protected:
    // The first select's table and status condition (once per select).
    int AddJobTables();
    void SelectPermittedColumns();
    // 1, or 0 when a criterion was refused (nothing added then).
    int AddCriteriaToWhere();
    // On the first select the column itself, on the second its position.
    void AddSortOrder(CKPXSQLTable* select, bool byPosition);
    void AddResultJoinTables();
    void SelectResultColumns();
    // Checks every criterion of the report once per query: 1 accepted.
    int CheckCriteria();
    // Takes the permission masks once per query: 1, or 0 (with the message)
    // when there are none to be had.
    int TakePermissionMasks();
    void DeleteJobSelect();
    // Selects a job column into the temporary table once; a column of -1
    // (a name of the column table that the job table lacks) is none.
    void ChooseColumn(SqlColumn<AudioCol> jobColumn);
    // The job columns of id field i (0 to ZAV_ID_FIELDS - 1): its text and
    // its leading-zeros flag.
    static SqlColumn<AudioCol> IdFieldColumn(int i);
    static SqlColumn<AudioCol> IdFieldZerosColumn(int i);
    // The server connection's token, or the thread's id.
    unsigned TempTableNumber() const;

    _ReportFixedRecord m_report;
    int m_reportId = 0;
    CZAVClient* m_pClient = nullptr;
    CServerRpcConnection* m_pRpc = nullptr;
    const SonvaleSecurity* m_pRights = nullptr;
    CDBPool* m_pPool = nullptr;
    CKPXSQLTable* m_pJobSelect = nullptr;
    ResultRow m_resultRow;
    CKPXSQLTable* m_pResultSelect = nullptr;
    CString m_tempTableName;
    std::vector<int> m_selectedColumns;
    std::vector<tagKPXSQLFIELDNODE> m_resultNodes;
    std::vector<int> m_displayTokens;
    int m_accessionFlag = 0;
    std::vector<int32_t> m_accessionJobIds;
    // Table numbers of the joined tables in the second select, -1 while
    // not joined.
    int m_dictatorUserTable = 0;
    int m_transUserTable = 0;
    int m_dictatorSiteTable = 0;
    int m_transSiteTable = 0;
    int m_idFieldTables[6] = {};
    int m_proxyDictatorSiteTable = 0;
    int m_proxyTransSiteTable = 0;
    // 1 once the criteria were checked and accepted, -1 refused, 0 not yet.
    int m_criteriaState = 0;
    int m_criteriaRefused = 0;
    // The run's permission masks: 1 taken, -1 refused, 0 not yet.
    _PermissionMaskStruct m_masks;
    int m_masksState = 0;
    // Job columns needed besides the chosen ones (JobListNeed bits).
    uint32_t m_needs = 0;
    // The job operations' client type without a client object.
    int m_registrationClientType = 1001;

private:
    int ChangeStatus(int operation, DWORD jobId, int statusIndex, ResultRow& row, int* overridable,
                     long* risError, int override);
    int ReadRisFlag(DWORD jobId, int statusIndex, bool& ris);
    int SendStatusChange(const JobActionCode& action, const _AudioFixedRecord& record, bool ris, int* overridable,
                         long* risError, int override);
};
