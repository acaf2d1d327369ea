// The skipped jobs search's sites, select, row texts and print file.
#include "joblist/skipped_jobs_query.h"
#include "joblist/admin_dialog_texts.h"

#include <sys/stat.h>

#include <cstring>

#include "common/directories.h"
#include "common/timestamp.h"
#include "joblist/row_date_text.h"
#include "dbclient/db_connection.h"
#include "dbclient/schema_classes.h"
#include "dbclient/schema_tables.h"
#include "joblist/format_substitution.h"
#include "platform/runtime_dir.h"

namespace {

// Finds the audit entries of skipped jobs and turns them into rows of text.
// LoadSkippedJobsVisibleSites gives the set of site ids that RunSkippedJobsSearch later checks
// against each fetched row. BuildSkippedJobsSelect binds the columns to one SkippedJobFetch, which
// the search reuses for row after row and passes to SkippedJobRowTexts. That object must therefore
// outlive the select. The headings, the count line and the print path are independent of the
// database.
template <size_t N>
CString FieldText(const char (&field)[N])
{
    // A field filled to its last byte has no terminator, so the length is bounded by the array: a
    // 31-character name in a char[31] gives 31 characters.
    return CString(field, int(strnlen(field, N)));
}

// `value` must be the variable the caller bound with SetSelect. It is taken by reference because
// each SelectNext writes the next id into it. When the select cannot be executed, `out` stays as
// it was, so the caller ends up with no visible sites.
void ReadIds(CKPXSQLTable& table, CDBPool* pool, const int32_t& value, std::set<uint32_t>& out)
{
    CDBConnection c(pool);
    if (!table.ExecuteSelect(&c, "", 0))
        return;
    while (table.SelectNext(&c) == -1) out.insert(uint32_t(value));
    table.SelectDone(&c);
}

}  // namespace

std::set<uint32_t> LoadSkippedJobsVisibleSites(CDBPool* pool, const SkippedJobsUserSite& site)
{
    std::set<uint32_t> out;
    // A site that sees itself needs no query.
    if (site.visibility == 0) {
        out.insert(uint32_t(site.uniqueId));
        return out;
    }
    int32_t id = 0;
    if (site.visibility == 2) {
        CSiteTable sites;
        sites.SetSelect(0, SiteCol::UniqueId, &id);
        ReadIds(sites, pool, id, out);
        return out;
    }
    // Any visibility other than 0 and 2 ends here, and so gets just the sites the visibility table
    // lists for it.
    CSiteTable join(SQLTABLE_OT_JOIN);
    // The result must be 1 because that is the table number used for the visibility columns below.
    if (join.AddTable(GlobalTableNames[DB_SiteVisibility], GlobalTablePointers[DB_SiteVisibility]) != 1)
        return out;
    join.SetSelect(0, SiteCol::UniqueId, &id);
    join.AddToWhere(0, SiteCol::UniqueId, "=", 1, SiteVisibilityCol::P_CanSeeSite);
    join.AddToWhere("AND");
    join.AddToWhere(1, SiteVisibilityCol::P_Site, "=", &site.uniqueId);
    ReadIds(join, pool, id, out);
    return out;
}

// Returns 1 when the select is ready and 0 when a table could not be added. `f` is reset first,
// then its members become the targets of the fetch, so it must stay in place until the last row is
// read.
int BuildSkippedJobsSelect(CKPXSQLTable& join, const CString& userId, SkippedJobFetch& f)
{
    f = SkippedJobFetch{};
    // A join that already holds its three tables is used as it is. Otherwise the framework must
    // become table 1 and the on-line jobs table 2, the numbers used in the calls below.
    if (join.GetTableCount() < 3) {
        if (join.AddTable(GlobalTableNames[DB_AuditFramework], GlobalTablePointers[DB_AuditFramework]) != 1 ||
            join.AddTable(GlobalTableNames[DB_Aud_Online], GlobalTablePointers[DB_Aud_Online]) != 2)
            return 0;
    }
    join.SetSelect(0, AuditEntriesCol::UniqueId, &f.uniqueId);
    join.SetSelect(0, AuditEntriesCol::Date, static_cast<void*>(f.date));
    join.SetSelect(0, AuditEntriesCol::JobId, &f.jobId);
    // Relies on the six string columns having consecutive numbers, starting at String1.
    for (int i = 0; i < 6; ++i) join.SetSelect(0, ColumnNumber(AuditEntriesCol::String1) + i, static_cast<void*>(f.strings[i]));
    join.SetSelect(0, AuditEntriesCol::Who, static_cast<void*>(f.who));
    join.SetSelect(1, AuditFrameworkCol::FormatString, static_cast<void*>(f.formatString));
    join.SetSelect(2, AudioCol::DictatorSite, &f.dictatorSite);
    if (!userId.IsEmpty()) {
        join.AddToWhere(0, AuditEntriesCol::Who, "=", static_cast<const char*>(userId));
        join.AddToWhere("AND");
    }
    // The brackets hold the two events together. Since AND binds tighter than OR, without them the
    // user condition would apply to the first event alone and the join conditions to the second
    // alone.
    join.AddToWhere("(");
    const int32_t first = int32_t(kSkippedJobEvents[0]), second = int32_t(kSkippedJobEvents[1]);
    join.AddToWhere(0, AuditEntriesCol::Event, "=", &first);
    join.AddToWhere("OR");
    join.AddToWhere(0, AuditEntriesCol::Event, "=", &second);
    join.AddToWhere(")");
    // The pieces are joined as text, so the whole reads: (Event = 203013 OR Event = 203040) AND
    // (Event = framework's Event) AND JobId = on-line job's JobId. An entry without a matching
    // framework row or on-line job is left out.
    join.AddToWhere("AND (");
    join.AddToWhere(0, AuditEntriesCol::Event, "=", 1, AuditFrameworkCol::Event);
    join.AddToWhere(") AND");
    join.AddToWhere(0, AuditEntriesCol::JobId, "=", 2, AudioCol::JobId);
    return 1;
}

std::vector<CString> SkippedJobsHeadings()
{
    return {AdminDialogText(IDS_HEAD_SEQUENCE), AdminDialogText(IDS_HEAD_USER), AdminDialogText(IDS_HEAD_JOB),
            AdminDialogText(IDS_HEAD_DATE_TIME), AdminDialogText(IDS_HEAD_DESCRIPTION)};
}

// The cells must keep the order of SkippedJobsHeadings: sequence, user, job, date and time,
// description.
std::vector<CString> SkippedJobRowTexts(const SkippedJobFetch& f)
{
    CString seq, job;
    seq.Format("%d", int(f.uniqueId));
    job.Format("%d", int(f.jobId));
    // The date is fetched as plain bytes; copying them into the structure avoids reading it
    // through a pointer that may be misaligned.
    _qdTIMESTAMP_STRUCT date;
    std::memcpy(&date, f.date, sizeof date);
    const CString strings[kAuditEntryStringCount] = {FieldText(f.strings[0]), FieldText(f.strings[1]),
                                                     FieldText(f.strings[2]), FieldText(f.strings[3]),
                                                     FieldText(f.strings[4]), FieldText(f.strings[5])};
    const CString pattern = FieldText(f.formatString);
    return {seq, FieldText(f.who), job, RowDateText(date),
            FillAuditFormatString(pattern, strings)};
}

std::vector<SkippedJobRow> RunSkippedJobsSearch(CDBPool* pool, const CString& userId,
                                                const std::set<uint32_t>& visibleSites, bool* failed)
{
    bool ignored = false;
    bool& failure = failed ? *failed : ignored;
    // Failure is assumed from the start, so every early return below reports it without further
    // code.
    failure = true;
    std::vector<SkippedJobRow> rows;
    CAuditEntriesTable join(SQLTABLE_OT_JOIN);
    SkippedJobFetch f;
    if (!BuildSkippedJobsSelect(join, userId, f))
        return rows;
    CDBConnection c(pool);
    if (!join.ExecuteSelect(&c, "", 0))
        return rows;
    int fetched = 0;
    while ((fetched = join.SelectNext(&c)) == -1) {
        // Visibility is applied here and not in the select: rows of other sites are fetched and
        // dropped, and an empty set drops them all.
        if (visibleSites.count(uint32_t(f.dictatorSite)))
            rows.push_back({SkippedJobRowTexts(f)});
        // The buffers are shared by all rows, so they are cleared to keep text of this row from
        // showing up in the next.
        std::memset(f.strings, 0, sizeof f.strings);
        std::memset(f.who, 0, sizeof f.who);
        std::memset(f.formatString, 0, sizeof f.formatString);
    }
    join.SelectDone(&c);
    // The loop also ends on an error; the search succeeded only if it stopped because the rows ran
    // out.
    failure = fetched != KPXSQL_NO_MORE_ROWS;
    return rows;
}

CString SkippedJobsCountText(int matched, bool failed)
{
    CString text;
    text.Format("Records Matched: %d%s", matched, failed ? " (partial/cancelled)" : "");
    return text;
}

CString SkippedJobsPrintPath()
{
    const std::string base = GetAppDataFolder();
    if (base.empty())
        return CString();
    const std::string folder = base + "/Orvanta/Docketry";
    // The folder is the Listen folder, which holds dictations: its own
    // level is made for its owner only.
    CreateDirectoryTree((base + "/Orvanta").c_str());
    ::mkdir(folder.c_str(), 0700);
    // The result of mkdir is not looked at, since it also fails when the folder already exists.
    // What counts is whether a directory is there now; a plain file of that name gives "".
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return CString();
    return CString((folder + "/_skippedjobs.csv").c_str());
}
