// The checks a report's criteria pass before the query uses them.  The
// report row can be edited by other users and other programs, so what the
// report sheet checked when the row was written is checked again here, with
// the same validators: numbers and user and field texts against the filter
// language, site selections as lists of site ids, dates as date statements.
// A criterion that fails shows the validator's message and the query is
// refused; nothing of it reaches a statement.
#include "joblist/job_list_manager.h"

#include "common/tmv_error.h"
#include "ui/date_entry.h"
#include "ui/sonvale_security.h"
#include "ui/validators.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The characters of number search texts: digits and the filter language's.
constexpr const char* kNumberSearchCharacters = "1234567890,<>-=";

template <size_t N>
CString Text(const char (&field)[N])
{
    return CString(field, int(strnlen(field, N)));
}

// The check of one search text: a copy is validated, the report keeps its
// text.
bool SearchTextPasses(const CString& text, const char* allowed, int numericKind)
{
    if (text.IsEmpty()) return true;
    CString copy(text);
    return ValidateSearchString(&copy, nullptr, allowed, numericKind) == 1;
}

bool SiteTextPasses(const CString& text, bool fillAllowed)
{
    if (text.IsEmpty() || (fillAllowed && text == "FILL")) return true;
    std::vector<int32_t> ids;
    if (ParseSiteSelection(text, ids)) return true;
    // The message of the check that fails: the filter language's for a text
    // it cannot read, else the one that asks for whole numbers only.
    CString copy(text);
    if (ValidateSearchString(&copy, nullptr, pszValidSiteSearchCharacters, NUMERIC_KIND_INT32) == 1) {
        CString digits(text);
        ValidateKPXStringInList(&digits, pszValidSiteSearchCharacters, nullptr, 1);
    }
    return false;
}

bool DateTextPasses(const CString& text)
{
    if (text.IsEmpty()) return true;
    CString copy(text), expanded;
    copy.MakeLower();
    return ValidateAndExpandDateTimeRange(&copy, nullptr, &expanded) == 1;
}

}  // namespace

bool ParseSiteSelection(const char* text, std::vector<int32_t>& ids)
{
    ids.clear();
    if (!text) return false;
    const char* p = text;
    if (*p == '=') ++p;
    if (!*p) return false;
    while (true) {
        const char* start = p;
        long long value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            if (value > INT32_MAX) return false;
            ++p;
        }
        if (p == start) return false;
        ids.push_back(int32_t(value));
        if (!*p) return true;
        if (*p != ',') return false;
        ++p;
    }
}

int CJobListManager::TakePermissionMasks()
{
    if (m_masksState != 0) return m_masksState > 0;
    std::memset(&m_masks, 0, sizeof m_masks);
    if (m_pRights && m_pRights->GetPermissionMask(&m_masks)) {
        m_masksState = 1;
        return 1;
    }
    std::memset(&m_masks, 0, sizeof m_masks);
    m_masksState = -1;
    CTMVError::MessageBoxA(kNoPermissionMasksText, IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 1);
    return 0;
}

int CJobListManager::CheckCriteria()
{
    if (m_criteriaState != 0) return m_criteriaState > 0;
    // Nothing is built without the user's permission masks.
    if (!TakePermissionMasks()) return 0;
    const _ReportFixedRecord& r = m_report;
    bool ok = true;
    // Numbers: digits and the filter language, whole 32-bit values.
    for (const CString& text : {Text(r.JobId), Text(r.Priority), Text(r.Length)})
        ok = ok && SearchTextPasses(text, pszValidSiteSearchCharacters, NUMERIC_KIND_INT32);
    // The recognition criteria are stored as typed, blanks removed: only
    // the characters of numbers in the filter language.
    for (const CString& text : {Text(r.ZASState), Text(r.ZASCorrectedLength)}) {
        CString copy(text);
        ok = ok && (text.IsEmpty() || ValidateKPXStringInList(&copy, kNumberSearchCharacters, nullptr, 1) == 1);
    }
    // User and id-field texts.
    for (const CString& text : {Text(r.UserId), Text(r.TranscriptionistUserid), Text(r.ProxyDictatorId),
                                Text(r.ProxyTranscriptionistId), Text(r.Field1), Text(r.Field2), Text(r.Field3),
                                Text(r.Field4), Text(r.Field5), Text(r.Field6)})
        ok = ok && SearchTextPasses(text, pszValidIdFieldCharacters, NUMERIC_KIND_NONE);
    // Site selections; only the dictator site knows "FILL".
    ok = ok && SiteTextPasses(Text(r.Site), true);
    for (const CString& text : {Text(r.TranscriptionistSite), Text(r.ProxyDictatorSite), Text(r.ProxyTranscriptionistSite)})
        ok = ok && SiteTextPasses(text, false);
    // Dates (a prompt the run has not answered is not a date either).
    for (const CString& text : {Text(r.DateRangeDictated), Text(r.DateRangeDictCreated), Text(r.DateRangeTargetTime),
                                Text(r.DateRangeTranscribed), Text(r.DateRangeTransBegin), Text(r.DateRangePurged),
                                Text(r.DateRangeSourceClosed)})
        ok = ok && DateTextPasses(text);
    m_criteriaState = ok ? 1 : -1;
    if (!ok) m_criteriaRefused = 1;
    return ok ? 1 : 0;
}
