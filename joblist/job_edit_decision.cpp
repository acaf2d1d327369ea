// The job edit dialog's decision: each field in turn, validated by the
// shared validators, written into a fresh change record and marked in the
// masks; the caller's result is replaced only when all of them passed.
#include "joblist/job_edit_decision.h"

#include "common/timestamp.h"
#include "common/tmv_error.h"
#include "dbclient/job_record_ops.h"
#include "joblist/job_dialog_texts.h"
#include "joblist/job_flag_codes.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "ui/date_entry.h"
#include "ui/validators.h"

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kLineCharacters = "1234567890.";
// The largest value of the signed 32-bit BackRefJobId, used as the top of its range check.
constexpr long kMaxBackRef = 2147483647;

// The array's size is deduced from the argument, so this works on the record's char arrays and not
// on a bare pointer. Text beyond N - 1 characters is cut and the result is terminated, so the
// length has to be checked beforehand.
template <size_t N>
void CopyField(char (&to)[N], const CString& text)
{
    std::snprintf(to, N, "%s", static_cast<const char*>(text));
}

// The validators' refusal: the box, then the whole text selected and the
// edit focused.
int Refuse(IEditControl* edit, const CString& text)
{
    CTMVError::MessageBoxA(text, IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 0);
    if (edit) {
        edit->SetSel(0, -1);
        edit->SetFocus();
    }
    // The constant 0 lets a validator return this call's result directly as its own refusal.
    return 0;
}

// The number of seconds of a length in lines: six per line, rounded to the
// nearest second (a dropped fraction of one half or more adds one).
int32_t LinesToSeconds(const CString& text)
{
    // Stays 0 when the text doesn't start with a number. from_chars ignores the locale, so the
    // point is the decimal separator on every machine.
    double lines = 0;
    const char* p = text;
    std::from_chars(p, p + std::strlen(p), lines);
    const double seconds = lines * 6.0;
    const auto whole = static_cast<int32_t>(seconds);
    // 2.6 lines give 15.6 seconds, stored as 16; 2.4 lines give 14.4, stored as 14. The top of the
    // range, 432000 lines, gives 2592000 seconds, the same limit as for a length typed in seconds.
    return seconds - whole >= 0.5 ? whole + 1 : whole;
}

// The record is packed: its dates are written through their offsets.
struct DateSlot {
    // Offset of the timestamp in the record. Two dates may name the same zone word, as both
    // dictation dates do; that works because one OK writes the same bias for each of them.
    size_t field;
    long zone;  // -1: no time-zone word
    uint32_t mask;
    uint32_t mask2;
};
#define ZAV_AT(f) offsetof(_AudioFixedRecord, f)
// In JobEditDate order.
const DateSlot kDateSlots[JED_COUNT] = {
    {ZAV_AT(DateDictClosed), long(ZAV_AT(DateDictTZ)), JEM_DATE_DICT_CLOSED, JEM2_DICTATION_DATE},
    {ZAV_AT(DateDictCreated), long(ZAV_AT(DateDictTZ)), JEM_DATE_DICT_CREATED, JEM2_DICTATION_DATE},
    {ZAV_AT(DateAudioPurged), long(ZAV_AT(DatePurgedTZ)), JEM_DATE_PURGED, JEM2_PURGE_DATE},
    {ZAV_AT(DateTransCompleted), long(ZAV_AT(DateTransTZ)), JEM_DATE_TRANS_COMPLETED, JEM2_TRANSCRIPTION_DATE},
    {ZAV_AT(DateTransBegin), long(ZAV_AT(DateTransTZ)), JEM_DATE_TRANS_BEGIN, JEM2_TRANSCRIPTION_DATE},
    {ZAV_AT(DateSourceClosed), long(ZAV_AT(DateSourceClosedTZ)), JEM_DATE_SOURCE_CLOSED, JEM2_SOURCE_CLOSED_DATE},
    {ZAV_AT(DateAgeCriticalDue), -1, JEM_TARGET_TIME, 0},
};
#undef ZAV_AT

}  // namespace

// A text of exactly `limit` characters passes. The message is built by hand from the pattern: the
// first %d takes the limit and the second the actual length, so 30 characters against 25 put 25
// and then 30. A further %d stays as it stands.
int ValidateTextLength(const CString& text, int limit, IEditControl* edit)
{
    if (text.GetLength() <= limit) return 1;
    const std::string pattern = static_cast<const char*>(JobDialogText(IDS_VALUE_TOO_LONG));
    std::string out;
    const long numbers[] = {limit, text.GetLength()};
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd' && next < 2) {
            out += std::to_string(numbers[next++]);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return Refuse(edit, out.c_str());
}

// The length is checked last, after the leading zeros are gone, so 27 digits that start with two
// zeros still fit. The text is changed in place, so callers pass a copy of the input.
int ValidateJobUserId(CString& text, IEditControl* edit)
{
    if (!ValidateKPXStringInList(&text, pszValidNonAlphaIdFieldCharacters, edit, 1)) return 0;
    if (!ValidateAndDropLeadingZeros(&text, edit, 1)) return 0;
    // The record holds 25 characters: a longer id is refused, never cut.
    return ValidateTextLength(text, JOB_EDIT_ID_CHARS, edit);
}

// Unlike a user id, the length is checked first, so leading zeros count towards the 25 characters;
// this also keeps their number within int8_t.
int ValidateJobIdField(CString& text, IEditControl* edit, int8_t& leadingZeros)
{
    if (!ValidateTextLength(text, JOB_EDIT_ID_CHARS, edit)) return 0;
    if (!ValidateKPXStringInList(&text, pszValidIdFieldCharacters, edit, 1)) return 0;
    // Counted before the next call drops them, since the record keeps the number apart from the
    // text: "0012" is stored as "12" with a count of 2.
    leadingZeros = int8_t(CountLeadingZeros(text));
    return ValidateAndDropLeadingZeros(&text, edit, 1);
}

int ValidateServerDate(const CString& text, IEditControl* edit, long bias, _qdTIMESTAMP_STRUCT& gmt)
{
    // The validator works on a copy, so the message below can still quote the text as it was
    // typed.
    CString statement = text;
    short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ValidateAndGetExpandDateTime(&statement, edit, &year, &month, &day, &hour, &minute, &second)) return 0;
    _qdTIMESTAMP_STRUCT server{};
    server.year = year;
    server.month = uint16_t(month);
    server.day = uint16_t(day);
    server.hour = uint16_t(hour);
    server.minute = uint16_t(minute);
    server.second = uint16_t(second);
    try {
        // With a bias of 300, 10:00 server time becomes 15:00 GMT.
        gmt = UnBiasedToBiasedTime(&server, bias);
    } catch (const std::invalid_argument&) {
        // A date the time conversion cannot hold is refused like an
        // unreadable one.
        const char* pattern = FindResourceString(IDS_DATE_STATEMENT_INVALID);
        const std::string p = pattern ? pattern : "%s";
        const size_t at = p.find("%s");
        // The typed text is spliced in place of %s and not run through a formatter, so a percent
        // sign in it has no effect. A pattern without %s is shown unchanged.
        const std::string message =
            at == std::string::npos ? p : p.substr(0, at) + static_cast<const char*>(text) + p.substr(at + 2);
        return Refuse(edit, message.c_str());
    }
    return 1;
}

bool DecideJobEdit(const JobEditInput& in, long bias, bool transLocked, const JobEditControls& edits,
                   JobEditResult& out)
{
    // Each OK starts afresh; a refusal returns with the caller's record
    // and masks cleared.
    std::memset(&out.change, 0, sizeof out.change);
    out.mask = 0;
    out.mask2 = 0;
    // The fields are gathered in this local result, and the first refusal returns at once, so the
    // user sees one message per OK and `out` stays cleared.
    JobEditResult r;
    std::memset(&r.change, 0, sizeof r.change);
    _AudioFixedRecord& c = r.change;

    // The selection flag decides, not the number, so a selected site 0 is written too.
    if (in.dictatorSiteSelected) {
        r.mask |= JEM_DICTATOR_SITE;
        c.DictatorSite = in.dictatorSite;
    }
    if (!in.dictatorUserId.IsEmpty()) {
        CString id = in.dictatorUserId;
        if (!ValidateJobUserId(id, edits[JEC_DICTATOR_ID])) return false;
        r.mask |= JEM_DICTATOR_ID;
        CopyField(c.DictatorId, id);
    }
    // A locked transcriptionist is skipped without a message, even when the input holds a site or
    // user id.
    if (!transLocked && in.transSiteSelected) {
        r.mask |= JEM_TRANS_SITE;
        c.TranscriptionistSite = in.transSite;
    }
    if (!transLocked && !in.transUserId.IsEmpty()) {
        CString id = in.transUserId;
        if (!ValidateJobUserId(id, edits[JEC_TRANS_ID])) return false;
        r.mask |= JEM_TRANS_ID;
        CopyField(c.TranscriptionistId, id);
    }

    char* const fields[6] = {c.Field1, c.Field2, c.Field3, c.Field4, c.Field5, c.Field6};
    int8_t* const zeros[6] = {&c.LZField1, &c.LZField2, &c.LZField3, &c.LZField4, &c.LZField5, &c.LZField6};
    for (int n = 0; n < 6; ++n) {
        // An empty text with its clear box set goes on and stores an empty field with a zero
        // count, which its mask bit turns into a real change. A typed text wins over the clear
        // box.
        if (in.fields[n].IsEmpty() && !in.clearField[n]) continue;
        CString text = in.fields[n];
        int8_t count = 0;
        if (!text.IsEmpty() && !ValidateJobIdField(text, edits[JEC_FIELD1 + n], count)) return false;
        *zeros[n] = count;
        // The size of Field1 serves for all six, since the pointer array has lost the array sizes;
        // the six fields must stay equally long.
        std::snprintf(fields[n], sizeof c.Field1, "%s", static_cast<const char*>(text));
        r.mask |= JEM_FIELD1 << n;
    }

    if (!in.priority.IsEmpty()) {
        CString text = in.priority;
        IEditControl* edit = edits[JEC_PRIORITY];
        if (!ValidateKPXStringInList(&text, pszValidSiteSearchCharacters, edit, 1)) return false;
        if (!ValidateInRange(&text, 0, 255, edit)) return false;
        r.mask |= JEM_PRIORITY;
        c.Priority = uint16_t(ReadLeadingNumber(text));
    }

    // One index picks the text, the slot and the edit control, so kDateSlots and the JEC_DATE1
    // controls must both follow JobEditDate.
    for (int d = 0; d < JED_COUNT; ++d) {
        if (in.dates[d].IsEmpty()) continue;
        const DateSlot& slot = kDateSlots[d];
        _qdTIMESTAMP_STRUCT gmt{};
        if (!ValidateServerDate(in.dates[d], edits[JEC_DATE1 + d], bias, gmt)) return false;
        char* bytes = reinterpret_cast<char*>(&c);
        // Copied as bytes because a packed field may be misaligned for a timestamp pointer.
        std::memcpy(bytes + slot.field, &gmt, sizeof gmt);
        const int16_t zone = int16_t(bias);
        if (slot.zone >= 0) std::memcpy(bytes + slot.zone, &zone, sizeof zone);
        r.mask |= slot.mask;
        r.mask2 |= slot.mask2;
    }

    if (!in.length.IsEmpty()) {
        CString text = in.length;
        IEditControl* edit = edits[JEC_LENGTH];
        if (in.lengthUnit == JEU_LINES) {
            if (!ValidateKPXStringInList(&text, kLineCharacters, edit, 1)) return false;
            if (!ValidateInRange(&text, 0, JOB_EDIT_MAX_LINES, edit)) return false;
            // Both units end up as whole seconds in Length.
            c.Length = LinesToSeconds(text);
        } else {
            if (!ValidateKPXStringInList(&text, pszValidNonAlphaIdFieldCharacters, edit, 1)) return false;
            if (!ValidateInRange(&text, 0, JOB_EDIT_MAX_SECONDS, edit)) return false;
            c.Length = int32_t(ReadLeadingNumber(text));
        }
        r.mask |= JEM_LENGTH;
    }

    if (!in.flags.IsEmpty() || in.clearFlags) {
        uint32_t flags = 0, flags2 = 0;
        CodesToJobFlags(in.flags, flags, flags2);
        c.Flags = flags;
        c.Flags2 = flags2;
        // Without the clear box, a flag word is marked only when the codes set a bit in it, so the
        // other word stays out of the change. With the box, both words are marked and a zero word
        // is written as well.
        if (flags2 != 0 || in.clearFlags) r.mask2 |= JEM2_FLAGS2;
        if (flags != 0 || in.clearFlags) r.mask |= JEM_FLAGS;
    }

    if (!in.backRefJobId.IsEmpty()) {
        CString text = in.backRefJobId;
        IEditControl* edit = edits[JEC_BACK_REF];
        if (!ValidateTextLength(text, JOB_EDIT_BACK_REF_CHARS, edit)) return false;
        if (!ValidateKPXStringInList(&text, pszValidNonAlphaIdFieldCharacters, edit, 1)) return false;
        // Ten digits can exceed the record's 32-bit field.
        if (!ValidateInRange(&text, 0, kMaxBackRef, edit)) return false;
        r.mask2 |= JEM2_BACK_REF;
        c.BackRefJobId = int32_t(ReadLeadingNumber(text));
    }

    // Padding comes after the last text copy, which would otherwise overwrite it.
    PadJob(&c);
    out = r;
    return true;
}
