// CDBPoolConnection: the members every pooled connection keeps and the
// composite operations built on its slots; the splitting of a packed
// date-time into calendar fields.
#include "dbclient/db_pool_connection.h"

#include "common/timestamp.h"

#include <algorithm>
#include <cstring>

// Splits packed server date-times into calendar fields and gives pooled connections their shared
// state and multi-step calls. CrackDBDateTime does the date arithmetic, and CrackAndSmashDate
// reaches a cracker through the DateCrack slot. Statements go as formatted text to Cmd, then
// through SQLExec and Results, all virtual, so the concrete connection does the real work. Each
// handler has a saved twin, filled when a borrower overrides it and put back when SetInUse(0)
// marks the connection free.
IMPLEMENT_DYNAMIC(CDBPoolConnection, CObject)

namespace {

// That is 25920000 ticks, so a uint32_t time count can carry at most 165 whole days into the date.
constexpr uint32_t kTicksPerDay = 300u * 86400u;

// The civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day)
{
    // Moves the origin to 0000-03-01. With years starting in March the leap day comes last and
    // cannot shift the months before it.
    z += 719468;
    // Division truncates toward zero, so a negative z is lowered first to round down; doe then
    // stays within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For 1970-01-01 doy is 306, so mp is 10, the day is 1 and the
    // month is 10 - 9 = 1; January and February belong to the next civil year.
    const int64_t mp = (5 * doy + 2) / 153;
    day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    year = int32_t(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool IsLeap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Expects month 1 to 12, since it indexes the table unchecked. 2024-03-01 gives 59 + 1 + 1 = 61.
int32_t DayOfYear(int32_t year, int32_t month, int32_t day)
{
    static const int32_t before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return before[month - 1] + day + (month > 2 && IsLeap(year) ? 1 : 0);
}

}  // namespace

int CrackDBDateTime(dbdaterec* record, const dbdatetime* value)
{
    if (!record || !value) return 0;
    std::memset(record, 0, sizeof *record);
    // Day 0 means no date whatever the time count holds, so the record stays all zero.
    if (value->dtdays == 0) return 1;
    // 1900-01-01 is day 25567 before 1970-01-01.  A time count past one
    // day carries into the date, as an automation date's fraction would.
    uint32_t ticks = value->dttime;
    int64_t days = int64_t(value->dtdays) - 25567 + ticks / kTicksPerDay;
    ticks %= kTicksPerDay;
    CivilFromDays(days, record->year, record->month, record->day);
    // 1970-01-01 was a Thursday (4 counting Sunday as 0).
    record->weekday = int32_t(((days % 7) + 11) % 7);
    const uint32_t seconds = ticks / 300;
    record->hour = int32_t(seconds / 3600);
    record->minute = int32_t(seconds / 60 % 60);
    record->second = int32_t(seconds % 60);
    // Truncates: tick 1 gives 3 ms and tick 299 gives 996, so the result never reaches 1000.
    record->millisecond = int32_t((ticks % 300) * 10 / 3);
    record->dayofyear = DayOfYear(record->year, record->month, record->day);
    // Quarters of 91 days; the last day or two of a year belong to the
    // fourth, not to a fifth.
    record->quarter = std::min((record->dayofyear - 1) / 91 + 1, 4);
    // Weeks are blocks of seven days from January 1, not calendar weeks: day 365 gives 364 / 7 + 1
    // = 53.
    record->week = (record->dayofyear - 1) / 7 + 1;
    return 1;
}

CDBPoolConnection::CDBPoolConnection()
{
    // During base construction this call reaches only the base version, so a derived class must
    // call its own Initialize.
    Initialize();
}

CDBPoolConnection::~CDBPoolConnection() = default;

void CDBPoolConnection::SetDBPROCESS(void*) {}
void* CDBPoolConnection::GetDBPROCESS() { return nullptr; }
void CDBPoolConnection::SetDBLIBErrorHandler(DBLIBERRHANDLE_PROC) {}
void CDBPoolConnection::SetDBLIBMessageHandler(DBLIBMSGHANDLE_PROC) {}
void CDBPoolConnection::SetRowCacheSize(long) {}

void CDBPoolConnection::Initialize()
{
    m_nInUse = 0;
    m_nConnected = 0;
    m_nLastError = 0;
    m_nLastSeverity = 0;
    m_nLastProcedure = 0;
    m_nLineCalledFrom = 0;
    m_nFlags = 0;
    m_nReserved[0] = m_nReserved[1] = 0;
    m_pErrorHandler = nullptr;
    m_pMessageHandler = nullptr;
    m_pSavedErrorHandler = nullptr;
    m_pSavedMessageHandler = nullptr;
    m_pPool = nullptr;
    m_strFileCalledFrom.Empty();
    m_strLastErrorText.Empty();
    m_szWhom[0] = 0;
    m_nCriticalExecution = 1;
}

// The handlers are touched only on release. Clearing the saved slots keeps a later release from
// putting back stale ones.
void CDBPoolConnection::SetInUse(int inUse)
{
    m_nInUse = inUse;
    if (inUse) return;
    if (m_pSavedErrorHandler) m_pErrorHandler = m_pSavedErrorHandler;
    if (m_pSavedMessageHandler) m_pMessageHandler = m_pSavedMessageHandler;
    m_pSavedErrorHandler = nullptr;
    m_pSavedMessageHandler = nullptr;
}

void CDBPoolConnection::SetWhom(const char* whom)
{
    if (!whom) whom = "";
    // Bounded to 79 so that the terminator always fits; longer names are cut.
    const size_t n = strnlen(whom, sizeof m_szWhom - 1);
    std::memcpy(m_szWhom, whom, n);
    m_szWhom[n] = 0;
}

void CDBPoolConnection::SetInUseErrorHandler(DBERRHANDLE_PROC handler)
{
    m_pSavedErrorHandler = m_pErrorHandler;
    m_pErrorHandler = handler;
}

void CDBPoolConnection::SetInUseMessageHandler(DBMSGHANDLE_PROC handler)
{
    m_pSavedMessageHandler = m_pMessageHandler;
    m_pMessageHandler = handler;
}

// Code 3 only ends one procedure, so the loop goes on: results 3, 3, 2 return 1. A return of 0
// with failedInExec 0 means the statement ran but reading its results failed.
int CDBPoolConnection::ExecuteAndGetResults(int& failedInExec)
{
    failedInExec = 1;
    // Cleared first so that an error left by an earlier statement is not taken for this one's.
    m_nLastError = 0;
    if (SQLExec() == 0) return 0;
    failedInExec = 0;
    for (;;) {
        const int r = Results();
        if (r == 1 || r == 2) return 1;
        if (r != 3) return 0;
    }
}

int CDBPoolConnection::ExecuteAndGetResults()
{
    int failedInExec = 0;
    return ExecuteAndGetResults(failedInExec);
}

int CDBPoolConnection::SetRowCount(int rows)
{
    Fcmd("SET ROWCOUNT %d", rows);
    return ExecuteAndGetResults();
}

int CDBPoolConnection::Fcmd(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int r = FcmdV(format, args);
    va_end(args);
    return r;
}

int CDBPoolConnection::FcmdV(const char* format, va_list args)
{
    // The text dies when this returns, so an implementation of Cmd must not keep the pointer.
    CString text;
    text.FormatV(format, args);
    return Cmd(text);
}

// The one-element arrays last only for the call, but buffer must stay valid while rows are fetched
// into it.
int CDBPoolConnection::Bind(unsigned int column, unsigned int type, unsigned int length, unsigned char* buffer)
{
    unsigned int columns[1] = {column};
    unsigned int types[1] = {type};
    unsigned int lengths[1] = {length};
    unsigned char* buffers[1] = {buffer};
    return Bind(1, columns, types, lengths, buffers);
}

int CDBPoolConnection::CrackAndSmashDate(_qdTIMESTAMP_STRUCT* value)
{
    if (!value) return 0;
    dbdatetime packed;
    // Copied out first because the result overwrites the same storage.
    std::memcpy(&packed, value, sizeof packed);
    dbdaterec record;
    DateCrack(&record, &packed);
    // Any date in 1900 counts as absent here, not just day 0, and clears the whole timestamp.
    if (record.year == 1900 || record.year == 0) {
        std::memset(value, 0, sizeof *value);
        return 0;
    }
    value->year = int16_t(record.year);
    value->month = uint16_t(record.month);
    value->day = uint16_t(record.day);
    value->hour = uint16_t(record.hour);
    value->minute = uint16_t(record.minute);
    value->second = uint16_t(record.second);
    value->fraction = 0;
    return 0;
}
