// The access audit search's select, row texts and run.
#include "joblist/access_audit_query.h"
#include "joblist/admin_dialog_texts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/fixed_width_text.h"
#include "common/timestamp.h"
#include "joblist/row_date_text.h"
#include "dbclient/db_connection.h"
#include "dbclient/schema_classes.h"
#include "dbclient/schema_records.h"

namespace {

// The fields are zero-padded to a fixed width: 2 March 2024, 8:05 gives "03/02/2024 08:05:00". The
// checked flag is not looked at here; AccessAuditTimeRange tests it first.
CString BoundText(const AccessAuditBound& b)
{
    CString text;
    text.Format("%02d/%02d/%04d %02d:%02d:%02d", b.month, b.day, b.year, b.hour, b.minute, b.second);
    return text;
}

// A fixed-width text of a record, cut at its terminator or its width.
template <size_t N>
CString FieldText(const char (&field)[N])
{
    // strnlen stops at N, so a text that fills its whole field without a terminator is not read
    // past its end.
    return CString(field, int(strnlen(field, N)));
}

CString Number(long value)
{
    CString text;
    text.Format("%ld", value);
    return text;
}

// Puts AND in front of every term but the first. The caller's flag is taken by reference and
// cleared here, so one flag must be passed through all the calls of a select.
void AddTerm(CKPXSQLTable& table, bool& first, AccessAuditCol column, const void* value)
{
    if (!first)
        table.AddToWhere("AND");
    table.AddToWhere(0, column, "=", value);
    first = false;
}

}  // namespace

// Signs, inner blanks and other non-digits give 0, and so does a typed "0": a caller cannot tell a
// bad text from a zero id.
uint32_t ParseIdText(const CString& text)
{
    CString t(text);
    t.Trim();
    if (t.IsEmpty())
        return 0;
    for (int i = 0; i < t.GetLength(); ++i)
        if (t[i] < '0' || t[i] > '9')
            return 0;
    // Ten digits are the most that 32 bits need, and they cannot overflow the 64-bit parse.
    // Leading zeros count too, so "00000000012" gives 0.
    if (t.GetLength() > 10)
        return 0;
    const unsigned long long v = std::strtoull(t, nullptr, 10);
    // 4294967295 passes as it is; 4294967296 has ten digits as well and is turned to 0 here.
    return v > 0xFFFFFFFFull ? 0 : uint32_t(v);
}

CString AccessAuditTimeRange(const AccessAuditSearch& s)
{
    if (s.from.checked && s.to.checked)
        return BoundText(s.from) + "-" + BoundText(s.to);
    if (s.from.checked)
        return ">" + BoundText(s.from);
    if (s.to.checked)
        return "<" + BoundText(s.to);
    return CString();
}

// The record is bound as the target of the select, so it must stay alive and in place while rows
// are fetched. A search with no field filled and no date checked adds no WHERE term at all.
void BuildAccessAuditSelect(CKPXSQLTable& table, const AccessAuditSearch& s, _AccessAuditFixedRecord& record)
{
    std::memset(&record, 0, sizeof record);
    table.SetFullSelect(0, &record);
    bool first = true;
    if (!s.jobId.IsEmpty()) {
        // A filled field makes a term even when its text is no number: "abc" searches for id 0
        // instead of dropping the condition and widening the search. Ids above 2147483647 turn
        // negative in the cast, and AccessAuditRowOf casts them back.
        const int32_t id = int32_t(ParseIdText(s.jobId));
        AddTerm(table, first, AccessAuditCol::VoiceJobId, &id);
    }
    if (!s.documentId.IsEmpty()) {
        const int32_t id = int32_t(ParseIdText(s.documentId));
        AddTerm(table, first, AccessAuditCol::DocumentId, &id);
    }
    const struct {
        const CString* field;
        AccessAuditCol column;
    } texts[] = {
        {&s.mrn, AccessAuditCol::MRN},
        {&s.visit, AccessAuditCol::Visit},
        {&s.orderId, AccessAuditCol::OrderId},
        {&s.patientLastName, AccessAuditCol::PatientLastName},
        {&s.patientFirstName, AccessAuditCol::PatientFirstName},
        {&s.viewerLastName, AccessAuditCol::ViewerLastName},
        {&s.viewerFirstName, AccessAuditCol::ViewerFirstName},
        {&s.siteId, AccessAuditCol::SiteId},
        {&s.userId, AccessAuditCol::UserId},
    };
    // Table order is term order. The texts go to the select as they were typed, without trimming,
    // unlike the ids.
    for (const auto& t : texts)
        if (!t.field->IsEmpty())
            AddTerm(table, first, t.column, static_cast<const char*>(*t.field));
    // The range must stay the last term: this branch reads the flag but does not clear it, so a
    // term added after it could lack its AND.
    const CString range = AccessAuditTimeRange(s);
    if (!range.IsEmpty()) {
        if (!first)
            table.AddToWhere("AND");
        table.AddComplexToWhere(0, AccessAuditCol::WhenAccessed, range);
    }
}

CString AccessModeText(int mode)
{
    // The position is the stored mode number, so new names belong at the end. 0 to 10 have names;
    // 11 reads "Unknown (11)".
    static const char* const kModes[] = {"Create", "Edit",       "View",    "Delete", "Sign",  "Authenticate",
                                         "Addendum Create", "Distribute", "Archive", "Upload", "Nolvex"};
    if (mode >= 0 && mode < int(std::size(kModes)))
        return kModes[mode];
    CString text;
    text.Format("Unknown (%d)", mode);
    return text;
}

CString AccessObjectText(int object)
{
    static const char* const kObjects[] = {"Document", "Audio", "Document & Audio"};
    // Unlike an unknown mode, an unknown object leaves its cell empty.
    return object >= 0 && object < 3 ? CString(kObjects[object]) : CString();
}

CString AccessSystemText(int system)
{
    static const char* const kSystems[] = {"ZAV", "KQS", "ZAT"};
    return system >= 0 && system < 3 ? CString(kSystems[system]) : CString();
}

std::vector<CString> AccessAuditHeadings()
{
    // The headings that have a string id are read by it; the others have
    // none and stand here.
    const auto t = AdminDialogText;
    // These stand in the same order as the cells of AccessAuditRowOf, 18 in both; a column added
    // or moved in one must change in the other. The last heading is empty and belongs to
    // GenericText.
    return {t(IDS_HEAD_JOB_ID),    t(IDS_HEAD_DATE_OF_ACCESS), t(IDS_HEAD_OBJECT),     t(IDS_HEAD_ACCESS_TYPE),
            t(IDS_HEAD_SYSTEM),    t(IDS_HEAD_COMPUTER_NAME),  t(IDS_HEAD_USER_SITE),  t(IDS_HEAD_USER_ID),
            t(IDS_HEAD_LAST_NAME), t(IDS_HEAD_FIRST_NAME),     "MRN",                  t(IDS_HEAD_VISIT_ID),
            t(IDS_HEAD_ORDER),     "Document Id",              "P. Last Name",         "P. First Name",
            "Work Type",           ""};
}

AccessAuditRow AccessAuditRowOf(const _AccessAuditFixedRecord& r)
{
    AccessAuditRow row;
    row.uniqueId = uint32_t(r.UniqueId);
    _qdTIMESTAMP_STRUCT when = r.WhenAccessed;
    // The step through uint32_t shows a stored id of -1294967296 as 3000000000 where long has 64
    // bits.
    row.texts = {Number(long(uint32_t(r.VoiceJobId))),
                 RowDateText(when),
                 AccessObjectText(r.Object),
                 AccessModeText(r.Mode),
                 AccessSystemText(r.OrvantaSystem),
                 FieldText(r.ComputerName),
                 FieldText(r.SiteId),
                 FieldText(r.UserId),
                 FieldText(r.ViewerLastName),
                 FieldText(r.ViewerFirstName),
                 FieldText(r.MRN),
                 FieldText(r.Visit),
                 FieldText(r.OrderId),
                 Number(long(uint32_t(r.DocumentId))),
                 FieldText(r.PatientLastName),
                 FieldText(r.PatientFirstName),
                 Number(long(uint32_t(r.Worktype))),
                 FieldText(r.GenericText)};
    return row;
}

// One record serves all rows: each fetch fills it, AccessAuditRowOf turns it into texts of its
// own, and the next fetch reuses it.
std::vector<AccessAuditRow> RunAccessAuditSearch(CDBPool* pool, const AccessAuditSearch& search)
{
    std::vector<AccessAuditRow> rows;
    CAccessAuditTable table;
    _AccessAuditFixedRecord record;
    BuildAccessAuditSelect(table, search, record);
    CDBConnection c(pool);
    if (!table.ExecuteSelect(&c, "", 0))
        return rows;
    // -1 is the answer for a fetched row; any other value ends the loop, whether the rows ran out
    // or a fetch failed.
    while (table.SelectNext(&c) == -1) {
        rows.push_back(AccessAuditRowOf(record));
        // Cleared between fetches so that nothing of one row can show up in the next.
        std::memset(&record, 0, sizeof record);
    }
    table.SelectDone(&c);
    return rows;
}
