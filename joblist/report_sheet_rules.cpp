// The report sheet's decisions: texts, title, default columns, status
// rules, the column list text and the criteria checks of the two search
// pages.
#include "joblist/report_sheet_rules.h"

#include "common/tmv_error.h"
#include "joblist/job_column_names.h"
#include "joblist/job_flag_codes.h"
#include "joblist/quillet_captions.h"
#include "joblist/report_list_texts.h"
#include "platform/resources.h"
#include "platform/wintypes.h"
#include "ui/date_entry.h"
#include "ui/validators.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

// Holds the decisions behind the sheet's controls as functions on plain values and the report
// record. For the two search pages, data goes from the record's fixed columns into a value struct,
// through a check that normalises the struct in place, and back into the record. The check must
// pass before the write, because the write silently cuts a text that is too long for its column.
// Default columns follow from the record's status mask and are joined into the same "token,width"
// text as any other column list.
extern const ResourceString g_quilletSheetStrings[];
extern const std::size_t g_quilletSheetStrings_count;

namespace {

// The job list's code table.
const JobFlagCodeFunctions g_flagCodes{JobFlagsToCodes, CodesToJobFlags};

// Copies a text into a fixed column, always terminated.
template <std::size_t N>
void CopyColumn(char (&column)[N], const CString& text)
{
    // Clearing the whole column removes the tail of a longer earlier text. As at most N - 1 bytes
    // are copied, the last byte stays zero.
    std::memset(column, 0, N);
    std::strncpy(column, text, N - 1);
}

template <std::size_t N>
CString ColumnText(const char (&column)[N])
{
    // The bounded length keeps the read inside the column even when its last byte is in use and no
    // terminator follows.
    return CString(column, int(strnlen(column, N)));
}

}  // namespace

CString ReportSheetText(unsigned id)
{
    if (const char* text = FindResourceString(id))
        return CString(text);
    const ResourceString* end = g_quilletSheetStrings + g_quilletSheetStrings_count;
    // The binary search needs the built-in table sorted by ascending id; an entry out of order
    // could be missed.
    const ResourceString* it = std::lower_bound(g_quilletSheetStrings, end, id,
                                                [](const ResourceString& r, unsigned v) { return r.id < v; });
    if (it != end && it->id == id)
        return CString(it->text);
    return ReportListText(id);
}

CString ReportSheetTitle(int mode, const char* reportName)
{
    switch (mode) {
    case 0:
        return ReportSheetText(IDS_SHEET_TITLE_NEW);
    case 1:
        return FillTextArgument(ReportSheetText(IDS_SHEET_TITLE_MODIFY), reportName);
    case 2:
        return FillTextArgument(ReportSheetText(IDS_SHEET_TITLE_VIEW), reportName);
    case 5:
        return ReportSheetText(IDS_SHEET_TITLE_QUICK);
    default:
        return CString();
    }
}

CString BuildDefaultDisplayList(int32_t mask)
{
    struct Group {
        int32_t bits;
        std::vector<std::pair<int, int>> pairs;
    };
    // Columns (token, width) by the statuses whose lists show them.
    using C = JobColumn;
    // A group's bits are the statuses that bring in its columns, and -1 matches every mask except
    // 0. No column stands in two groups, so nothing is listed twice.
    static const Group groups[] = {
        {-1, {{Token(C::JobId), 6}, {Token(C::Status), 7}}},
        {0x83,
         {{Token(C::DictatorSite), 8}, {Token(C::DictatorId), 10}, {Token(C::Field1), 8}, {Token(C::Field2), 9},
          {Token(C::DateDictCreated), 12}, {Token(C::DateDictClosed), 16}}},
        {0x5C,
         {{Token(C::TranscriptionistSite), 8}, {Token(C::TranscriptionistId), 8}, {Token(C::DateTransBegan), 15},
          {Token(C::DateTransCompleted), 10}}},
        {0x20, {{Token(C::DatePurged), 8}}},
    };
    std::vector<std::pair<int, int>> pairs;
    if (mask == 0)
        return CString();
    // Table order gives column order. Mask 0x21 takes the first group, the second (0x21 & 0x83 =
    // 0x01) and the last (0x20), but not the third (0x21 & 0x5C = 0), which makes nine columns.
    for (const Group& g : groups)
        if (mask & g.bits)
            pairs.insert(pairs.end(), g.pairs.begin(), g.pairs.end());
    return BuildDisplayListText(pairs);
}

void ApplyDefaultDisplayList(_ReportFixedRecord* report)
{
    if (report->DisplayInformation[0] != '\0')
        return;
    const CString text = BuildDefaultDisplayList(report->DatabaseMask);
    // The comparison is strict, so a text of exactly 1500 characters is not written either. A list
    // that does not fit leaves the column empty instead of ending in half a pair.
    if (text.GetLength() < REPORT_DISPLAY_MAX)
        CopyColumn(report->DisplayInformation, text);
}

const ReportStatusCheck g_reportStatusChecks[8] = {
    {1011, "Ready", 0x1},        {1013, "Open", 0x2},          {1027, "Interrupted", 0x4},
    {1014, "Signed Off", 0x8},   {1018, "Transferred", 0x10},  {1016, "Purged", 0x20},
    {1025, "Special Assigned", 0x40}, {1017, "Validate", 0x80},
};

int32_t ToggleReportStatus(int32_t mask, int32_t bit)
{
    // Purged stands alone: mask 0x03 becomes 0x20, and a second click gives 0.
    if (bit == REPORT_STATUS_PURGED)
        return (mask & REPORT_STATUS_PURGED) ^ REPORT_STATUS_PURGED;
    // Clicking 0x01 on mask 0x20 gives 0x21, and clearing Purged leaves 0x01. The 0xFF drops bits
    // that have no check box.
    return (mask ^ bit) & ~REPORT_STATUS_PURGED & 0xFF;
}

CString BuildDisplayListText(const std::vector<std::pair<int, int>>& columns)
{
    CString text;
    for (const auto& [token, width] : columns) {
        CString pair;
        // Each pair after the first brings its own leading comma, so (1,6) and (2,7) give
        // "1,6,2,7".
        pair.Format(text.IsEmpty() ? "%d,%d" : ",%d,%d", token, width);
        text += pair;
    }
    return text;
}

int SelectionAfterDelete(int count, int deleted)
{
    if (count <= 0)
        return -1;
    // The count is taken after the deletion. Removing index 4 of five leaves 4 entries and selects
    // 3; removing index 1 keeps 1, now the entry that moved up.
    return deleted >= count ? count - 1 : deleted;
}

int ParseWidthText(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    long long value = 0;
    // Stopping once the value reaches 100000000000 keeps it below ten times that, so a long run of
    // digits cannot overflow. The clamp below then brings it into int range, and its negation fits
    // too.
    while (std::isdigit(static_cast<unsigned char>(*text)) && value < 100000000000LL)
        value = value * 10 + (*text++ - '0');
    value = std::min<long long>(value, 2147483647LL);
    return int(negative ? -value : value);
}

UpDownState ComputeUpDown(int mode, int count, int selection)
{
    UpDownState s;
    // View mode, an empty list and no selection leave both buttons off.
    if (mode == 2 || count <= 0 || selection < 0)
        return s;
    s.up = selection > 0;
    s.down = selection < count - 1;
    return s;
}

int CheckCriterionLength(const CString& text, IEditControl* edit, int max)
{
    if (text.GetLength() <= max)
        return 1;
    // The text's two "%d" take the length and the maximum, in order.
    std::string message = ReportSheetText(IDS_CRITERION_TOO_LONG).str();
    // Each number replaces the first "%d" still left, so the second search finds the second one. A
    // message with fewer placeholders is shown as far as it could be filled.
    for (int value : {text.GetLength(), max}) {
        const std::size_t at = message.find("%d");
        if (at == std::string::npos)
            break;
        message.replace(at, 2, std::to_string(value));
    }
    CTMVError::MessageBoxA(message.c_str(), IDS_SHEET_ERROR_CAPTION, MB_OK | MB_ICONSTOP, 0);
    if (edit) {
        // The range 0 to -1 selects the whole text, so typing replaces it. A null edit skips this
        // but still refuses the text.
        edit->SetSel(0, -1);
        edit->SetFocus();
    }
    return 0;
}

int ValidateDateCriterion(const CString& text, IEditControl* edit, CString* out)
{
    CString lowered(text);
    lowered.MakeLower();
    // The text is lower-cased before this test so that the marker is found in any case. A prompt
    // text is not a finished date range yet and must bypass the expansion.
    if (ContainsPromptMarker(lowered)) {
        *out = lowered;
        return 1;
    }
    CString expanded;
    if (ValidateAndExpandDateTimeRange(&lowered, edit, &expanded) != 1)
        return 0;
    *out = expanded;
    return 1;
}

void ReadUsersAndDates(const _ReportFixedRecord& r, UsersAndDatesValues* v)
{
    // The slot numbers here must agree with WriteUsersAndDates and with the edits in
    // CheckUsersAndDates; a change on one side alone would move a criterion to another column.
    v->sites[0] = ColumnText(r.Site);
    v->sites[1] = ColumnText(r.TranscriptionistSite);
    v->sites[2] = ColumnText(r.ProxyDictatorSite);
    v->sites[3] = ColumnText(r.ProxyTranscriptionistSite);
    v->users[0] = ColumnText(r.UserId);
    v->users[1] = ColumnText(r.TranscriptionistUserid);
    v->users[2] = ColumnText(r.ProxyDictatorId);
    v->users[3] = ColumnText(r.ProxyTranscriptionistId);
    v->dates[0] = ColumnText(r.DateRangeDictCreated);
    v->dates[1] = ColumnText(r.DateRangeDictated);
    v->dates[2] = ColumnText(r.DateRangeTransBegin);
    v->dates[3] = ColumnText(r.DateRangeTranscribed);
    v->dates[4] = ColumnText(r.DateRangePurged);
    v->dates[5] = ColumnText(r.DateRangeSourceClosed);
    v->dates[6] = ColumnText(r.DateRangeTargetTime);
}

int CheckUsersAndDates(UsersAndDatesValues* v, const UsersAndDatesEdits& e)
{
    for (int i = 0; i < 4; ++i)
        if (!CheckCriterionLength(v->sites[i], e.sites[i]))
            return 0;
    for (int i = 0; i < 4; ++i) {
        if (ValidateSearchString(&v->users[i], e.users[i], pszValidIdFieldCharacters, NUMERIC_KIND_NONE) != 1)
            return 0;
        // The length is measured after the search check because that check may rewrite the text.
        if (!CheckCriterionLength(v->users[i], e.users[i]))
            return 0;
    }
    for (int i = 0; i < 7; ++i) {
        CString out;
        if (!ValidateDateCriterion(v->dates[i], e.dates[i], &out))
            return 0;
        if (!CheckCriterionLength(out, e.dates[i]))
            return 0;
        // Only an expanded text that fits replaces the typed one. A refusal leaves this date as it
        // was, while earlier slots already hold their normalised texts.
        v->dates[i] = out;
    }
    return 1;
}

void WriteUsersAndDates(const UsersAndDatesValues& v, _ReportFixedRecord* r)
{
    CopyColumn(r->Site, v.sites[0]);
    CopyColumn(r->TranscriptionistSite, v.sites[1]);
    CopyColumn(r->ProxyDictatorSite, v.sites[2]);
    CopyColumn(r->ProxyTranscriptionistSite, v.sites[3]);
    CopyColumn(r->UserId, v.users[0]);
    CopyColumn(r->TranscriptionistUserid, v.users[1]);
    CopyColumn(r->ProxyDictatorId, v.users[2]);
    CopyColumn(r->ProxyTranscriptionistId, v.users[3]);
    CopyColumn(r->DateRangeDictCreated, v.dates[0]);
    CopyColumn(r->DateRangeDictated, v.dates[1]);
    CopyColumn(r->DateRangeTransBegin, v.dates[2]);
    CopyColumn(r->DateRangeTranscribed, v.dates[3]);
    CopyColumn(r->DateRangePurged, v.dates[4]);
    CopyColumn(r->DateRangeSourceClosed, v.dates[5]);
    CopyColumn(r->DateRangeTargetTime, v.dates[6]);
}

void ReadIdFields(const _ReportFixedRecord& r, bool accessionEnabled, IdFieldValues* v)
{
    v->jobId = ColumnText(r.JobId);
    v->length = ColumnText(r.Length);
    v->priority = ColumnText(r.Priority);
    v->fields[0] = ColumnText(r.Field1);
    v->fields[1] = ColumnText(r.Field2);
    v->fields[2] = ColumnText(r.Field3);
    v->fields[3] = ColumnText(r.Field4);
    v->fields[4] = ColumnText(r.Field5);
    v->fields[5] = ColumnText(r.Field6);
    v->accession = accessionEnabled ? ColumnText(r.AccessionNumber) : CString();
    v->zasCorrectedLength = ColumnText(r.ZASCorrectedLength);
    v->zasState = ColumnText(r.ZASState);
    // The signed record words are cast to unsigned so that the conversion receives their bit
    // patterns unchanged.
    v->flags = g_flagCodes.toCodes ? g_flagCodes.toCodes(uint32_t(r.Flags), uint32_t(r.Flags2)) : CString();
}

int CheckIdFields(IdFieldValues* v, const IdFieldEdits& e)
{
    struct Numeric {
        CString* text;
        IEditControl* edit;
    };
    // The order of this list decides which box is reported first when several are wrong: job id,
    // then priority, then length.
    for (const Numeric& n : {Numeric{&v->jobId, e.jobId}, Numeric{&v->priority, e.priority},
                             Numeric{&v->length, e.length}}) {
        if (ValidateSearchString(n.text, n.edit, pszValidSiteSearchCharacters, NUMERIC_KIND_INT32) != 1)
            return 0;
        if (!CheckCriterionLength(*n.text, n.edit))
            return 0;
    }
    for (int i = 0; i < 6; ++i) {
        if (ValidateSearchString(&v->fields[i], e.fields[i], pszValidIdFieldCharacters, NUMERIC_KIND_NONE) != 1)
            return 0;
        if (!CheckCriterionLength(v->fields[i], e.fields[i]))
            return 0;
    }
    for (const Numeric& n : {Numeric{&v->accession, e.accession}, Numeric{&v->zasState, e.zasState},
                             Numeric{&v->zasCorrectedLength, e.zasCorrectedLength}}) {
        ValidateAccessionNumberSearchString(n.text, n.edit);
        if (!CheckCriterionLength(*n.text, n.edit))
            return 0;
    }
    return 1;
}

void WriteIdFields(const IdFieldValues& v, bool accessionEnabled, _ReportFixedRecord* r)
{
    CopyColumn(r->JobId, v.jobId);
    CopyColumn(r->Length, v.length);
    CopyColumn(r->Priority, v.priority);
    CopyColumn(r->Field1, v.fields[0]);
    CopyColumn(r->Field2, v.fields[1]);
    CopyColumn(r->Field3, v.fields[2]);
    CopyColumn(r->Field4, v.fields[3]);
    CopyColumn(r->Field5, v.fields[4]);
    CopyColumn(r->Field6, v.fields[5]);
    // With the lookup flag off the column is emptied, even if the record came with an accession
    // number.
    CopyColumn(r->AccessionNumber, accessionEnabled ? v.accession : CString());
    CopyColumn(r->ZASCorrectedLength, v.zasCorrectedLength);
    CopyColumn(r->ZASState, v.zasState);
    // Both words are rebuilt from the codes text and replaced together, so flags missing from the
    // text do not survive from the old record.
    if (g_flagCodes.toFlags) {
        uint32_t flags = 0, flags2 = 0;
        g_flagCodes.toFlags(v.flags, flags, flags2);
        r->Flags = int32_t(flags);
        r->Flags2 = int32_t(flags2);
    }
}

const JobFlagCodeFunctions& GetJobFlagCodeFunctions() { return g_flagCodes; }
