// Fuzz target: dates and times as the database hands them over (any bytes
// in the 16 of a time stamp), through the formatting of the job list's
// administrative rows (access audit, skipped jobs, review accesses) and the
// time stamp helpers.  Nothing throws out of a row, the helpers refuse a
// date only by the calendar's own exception, and every text holds no zero
// before its end.
// fuzz-link: quillet_objs zavdbclient_objs portico_objs patchwell_objs
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/timestamp.h"
#include "dbclient/schema_records.h"
#include "joblist/access_audit_query.h"
#include "joblist/row_date_text.h"
#include "joblist/skipped_jobs_query.h"
#include "platform/ctime.h"

namespace {
void Check(const CString& text)
{
    if (std::strlen(text.GetString()) != static_cast<size_t>(text.GetLength())) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _qdTIMESTAMP_STRUCT date{};
    std::memcpy(&date, data, size < sizeof date ? size : sizeof date);
    Check(RowDateText(date));
    _AccessAuditFixedRecord audit;
    std::memset(&audit, 0, sizeof audit);
    audit.WhenAccessed = date;
    for (const CString& cell : AccessAuditRowOf(audit).texts) Check(cell);
    SkippedJobFetch skipped;
    std::memcpy(skipped.date, &date, sizeof date);
    for (const CString& cell : SkippedJobRowTexts(skipped)) Check(cell);
    // The helpers: the calendar conversion may refuse a date, but only so.
    (void)ContainsDate(&date);
    (void)IsValidTime(&date);
    (void)ValidateDateTime(&date);
    _qdTIMESTAMP_STRUCT copy = date;
    try {
        Check(ConvertDateToCString(copy));
        CTime converted;
        qdTIMESTAMP_STRUCTToCTime(&copy, &converted);
        Check(InternationalFormatDateTimeString(converted));
    } catch (const CInvalidArgException&) {
    }
    return 0;
}
