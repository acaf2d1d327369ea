// The job move operations of a job record, its turnaround times and the
// date by which it becomes age-critical.  Dates are GMT: differences and sums
// are taken between instants, so a daylight-saving change of the computer's
// zone never shifts them.
#include "audio/job_move.h"
#include "audio/job_record.h"

#include "common/seh_exception.h"
#include "common/time_entry.h"
#include "platform/oledatetime.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

namespace {
// StampAndMove returns this for an op code outside the table and for one whose entry is marked
// Unsupported.
constexpr long kUnsupportedOperation = -415;

// Seconds since 1970-01-01 00:00:00 of a GMT stamp; false when the stamp is
// unset or no calendar date.
bool InstantOf(const _qdTIMESTAMP_STRUCT& t, int64_t* seconds)
{
    // IsValidTime takes a non-const pointer, so it gets a copy. The fraction plays no part in the
    // result: two stamps within one second count as the same instant.
    _qdTIMESTAMP_STRUCT copy = t;
    if (!IsValidTime(&copy) || t.year < 1 || t.month > 12 || t.day > DaysOfMonth(t.year, t.month) || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return false;
    *seconds = DaysFromCivil(t.year, t.month, t.day) * 86400LL + t.hour * 3600LL + t.minute * 60LL + t.second;
    return true;
}

_qdTIMESTAMP_STRUCT StampOf(int64_t seconds, uint32_t fraction)
{
    // Division truncates toward zero, so an instant before 1970 leaves a negative rest that must
    // borrow a day: -1 gives days 0 and rest -1, corrected to day -1 and 86399, which is 23:59:59
    // on 1969-12-31.
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int y = 0, mo = 0, d = 0;
    CivilFromDays(days, y, mo, d);
    _qdTIMESTAMP_STRUCT t{};
    t.year = static_cast<int16_t>(y);
    t.month = static_cast<uint16_t>(mo);
    t.day = static_cast<uint16_t>(d);
    t.hour = static_cast<uint16_t>(rest / 3600);
    t.minute = static_cast<uint16_t>(rest / 60 % 60);
    t.second = static_cast<uint16_t>(rest % 60);
    // Whole seconds cannot carry the fraction, so the caller hands it through from the stamp it
    // started with.
    t.fraction = fraction;
    return t;
}

int ClampToInt(int64_t value)
{
    // Differences are 64 bits wide while the turnaround times are ints; a span beyond the range
    // sticks at the limit instead of wrapping to the other sign.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int>(value);
}

// The type of a mask term: 0 ">", 1 ">=", 2 "<", 3 "<=", 4 "=" or a plain
// value, 5 a range, 6 "*".
int TermType(const CString& term)
{
    // The order of the tests matters. Two-character signs come first, since ">=3" also contains
    // ">" and "=" and would otherwise lose its equal case. A dash is tested before the star, so
    // "5-*" is a range.
    if (term.Find(">=") >= 0)
        return 1;
    if (term.Find("<=") >= 0)
        return 3;
    if (term.Find('>') >= 0)
        return 0;
    if (term.Find('<') >= 0)
        return 2;
    if (term.Find('=') >= 0)
        return 4;
    if (term.Find('-') >= 0)
        return 5;
    if (term.Find('*') >= 0)
        return 6;
    return 4;
}

CString RightAligned(const CString& text)
{
    // Blanks sort below digits, so padding on the left makes "9" smaller than "10", which a plain
    // text comparison would reverse. Text of 25 or more characters is left as it is.
    return text.GetLength() < 25 ? CString(' ', 25 - text.GetLength()) + text : text;
}

CString Stripped(const CString& text)
{
    // MatchJobMask cuts a mask to 200 characters, so its terms fit this buffer whole.
    char buffer[256];
    StripMaskText(buffer, text, sizeof buffer);
    return CString(buffer);
}

CString FieldTextOf(const char* field) { return CString(field, static_cast<int>(strnlen(field, 26))); }

// A mask of a rule, at most its first 31 characters.
CString RuleMask(const char* field) { return CString(field, static_cast<int>(strnlen(field, 31))); }
} // namespace

void StripMaskText(char* destination, const char* source, size_t size)
{
    if (!destination || size == 0)
        return;
    size_t out = 0;
    // Stops one short of size to leave room for the terminator; longer text is cut.
    for (const char* p = source ? source : ""; *p && out + 1 < size; ++p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '<' || c == '>' || c == '=')
            continue;
        // out is still 0 until a character has been kept, so zeros after a sign or blank go too:
        // ">= 007" becomes "7", while the zero in "10" stays. Text of zeros alone becomes empty.
        if (c == '0' && out == 0)
            continue;
        destination[out++] = c;
    }
    destination[out] = '\0';
}

int MatchJobMask(const char* value, const char* mask)
{
    // A null or empty mask has no terms and matches nothing, so SetAgeCriticalTime tests for an
    // empty mask itself before calling.
    const CString all = CString(mask ? mask : "").Left(200);
    const CString mine = RightAligned(CString(value ? value : ""));
    int start = 0;
    while (start < all.GetLength()) {
        // The last term has no comma after it and runs to the end of the mask.
        int comma = all.Find(',', start);
        if (comma < 0)
            comma = all.GetLength();
        const CString term = all.Mid(start, comma - start);
        start = comma + 1;
        const int type = TermType(term);
        const CString bare = Stripped(term);
        const CString theirs = RightAligned(bare);
        bool match = false;
        switch (type) {
        case 0: match = mine > theirs; break;
        case 1: match = mine >= theirs; break;
        case 2: match = mine < theirs; break;
        case 3: match = mine <= theirs; break;
        case 4: match = mine == theirs; break;
        // Both ends belong to the range. They are stripped again because the first pass drops
        // zeros only at the front of the term: "02-08" becomes "2-08", and only the second pass
        // turns the upper end into "8".
        case 5: {
            const int dash = bare.Find('-');
            const CString low = RightAligned(Stripped(bare.Left(dash < 0 ? bare.GetLength() : dash)));
            const CString high = RightAligned(Stripped(dash < 0 ? CString() : bare.Mid(dash + 1)));
            match = !(mine < low) && !(mine > high);
            break;
        }
        // A star anywhere in a term without a comparison sign or dash matches each value, so "1*"
        // is no prefix test.
        default: match = true; break;
        }
        if (match)
            return 1;
    }
    return 0;
}

int JobDateDifference(const _qdTIMESTAMP_STRUCT& later, const _qdTIMESTAMP_STRUCT& earlier, int64_t* seconds)
{
    int64_t a = 0, b = 0;
    // If either stamp is unset or invalid, the result is 0 and *seconds keeps its old value.
    // Otherwise the difference is signed, negative when "later" is in fact the earlier one.
    if (!InstantOf(later, &a) || !InstantOf(earlier, &b))
        return 0;
    if (seconds)
        *seconds = a - b;
    return 1;
}

int Get_TT_TimeSpanEx(int unit, long count, CTimeSpan* span)
{
    int64_t seconds = 0;
    int result = 1;
    // The units are minutes, hours, days, weeks and months, multiplied in 64 bits. An unknown unit
    // returns 0 and still sets the span, to zero.
    switch (unit) {
    case 0: seconds = count * 60LL; break;
    case 1: seconds = count * 3600LL; break;
    case 2: seconds = count * 86400LL; break;
    case 3: seconds = count * 7LL * 86400LL; break;
    // A month counts as a fixed 31 days, so 2 months are 62 days or 5356800 seconds, whatever the
    // calendar says.
    case 4: seconds = count * 31LL * 86400LL; break;
    default: result = 0; break;
    }
    if (span)
        *span = CTimeSpan(seconds);
    return result;
}

int CAudioFixedRecord::ComputeTotalTAT() const
{
    int64_t seconds = 0;
    // Runs from the close of dictation to the end of transcription, in seconds. 0 also stands for
    // a missing date.
    return JobDateDifference(m_record.DateTransCompleted, m_record.DateDictClosed, &seconds) ? ClampToInt(seconds) : 0;
}

void CAudioFixedRecord::UpdateTotalTAT() { m_record.TotalTAT = ComputeTotalTAT(); }

int CAudioFixedRecord::ComputeRunningTAT() const
{
    int64_t seconds = 0;
    // Counts from the start of transcription only. Dictation closed at 10:00, begun at 12:00 and
    // completed at 12:30 gives 1800 here and 9000 in ComputeTotalTAT.
    return JobDateDifference(m_record.DateTransCompleted, m_record.DateTransBegin, &seconds) ? ClampToInt(seconds) : 0;
}

void CAudioFixedRecord::UpdateRunningTAT() { m_record.RunningTAT = ComputeRunningTAT(); }

void CAudioFixedRecord::ClearTranscription()
{
    // The turnaround times and the transcription bias are not touched here; the reset to ready
    // clears those itself.
    m_record.TranscriptionistSite = 0;
    std::memset(m_record.TranscriptionistId, 0, sizeof m_record.TranscriptionistId);
    std::memset(m_record.TranscribedMachine, 0, sizeof m_record.TranscribedMachine);
    m_record.ProxyTranscriptionistSite = 0;
    std::memset(m_record.ProxyTranscriptionistId, 0, sizeof m_record.ProxyTranscriptionistId);
    m_record.DateTransBegin = _qdTIMESTAMP_STRUCT{};
    m_record.DateTransCompleted = _qdTIMESTAMP_STRUCT{};
}

long CAudioFixedRecord::StampAndMove(VOICEFILE_MOVE_OP_CODE op)
{
    // Padding comes before the op code is checked, so the ids and fields are padded even when the
    // move is refused.
    PadJob();
    const int code = static_cast<int>(op);
    // The range tests must stand before the table access, because op is used directly as the
    // index.
    if (code < 0 || code >= JOB_MOVE_OP_COUNT || g_jobMoveOps[code].steps == MoveSteps::Unsupported)
        return kUnsupportedOperation;
    const JobMoveOp& move = g_jobMoveOps[code];
    if (move.newIndex >= 0)
        m_record.CurrentAudioTableIndex = static_cast<uint8_t>(move.newIndex);

    auto signOff = [this](bool stampDates) {
        if (stampDates) {
            // An existing begin date is kept, so the running time covers the work since its first
            // start.
            _qdTIMESTAMP_STRUCT begin = m_record.DateTransBegin;
            if (!IsValidTime(&begin))
                UpdateDateTransBeginAndBias();
            UpdateDateTransCompletedAndBias();
        }
        // Both times are derived from the dates, so they are computed after the stamps.
        UpdateTotalTAT();
        UpdateRunningTAT();
    };
    switch (move.steps) {
    case MoveSteps::SignOff:
        signOff(true);
        break;
    case MoveSteps::ClearTranscription:
        ClearTranscription();
        break;
    case MoveSteps::ResetToReady:
    case MoveSteps::ResetToReadyAndClose:
        ClearTranscription();
        m_record.TotalTAT = m_record.PlayTAT = m_record.RunningTAT = 0;
        m_record.DateTransTZ = 0;
        m_record.DateAudioPurged = _qdTIMESTAMP_STRUCT{};
        // The two reset kinds differ only in this stamp.
        if (move.steps == MoveSteps::ResetToReadyAndClose)
            UpdateDateDictClosedAndBias();
        ClearFlags(JOB_FLAG_CLEARED_ON_RESET);
        break;
    case MoveSteps::StampCompleted:
        UpdateDateTransCompletedAndBias();
        break;
    case MoveSteps::ResetToValidate:
        ClearTranscription();
        UpdateDateDictClosedAndBias();
        break;
    case MoveSteps::SourceClosed:
        UpdateDateSourceClosedAndBias();
        m_record.OriginalJobId = static_cast<int32_t>(m_record.JobId);
        // Either flag is enough to keep the old dictation-closed date; SourceAndDictClosed
        // replaces it regardless of the flags.
        if (!(m_record.Flags & (JOB_FLAG_KEEP_DICT_CLOSED | JOB_FLAG_KEEP_DATES)))
            UpdateDateDictClosedAndBias();
        break;
    case MoveSteps::SourceAndDictClosed:
        UpdateDateDictClosedAndBias();
        UpdateDateSourceClosedAndBias();
        m_record.OriginalJobId = static_cast<int32_t>(m_record.JobId);
        break;
    case MoveSteps::SourceClosedSignOff: {
        UpdateDateSourceClosedAndBias();
        m_record.OriginalJobId = static_cast<int32_t>(m_record.JobId);
        const bool keep = (m_record.Flags & JOB_FLAG_KEEP_DATES) != 0;
        // Must come before signOff, which measures the total turnaround from this date.
        if (!keep)
            UpdateDateDictClosedAndBias();
        // With the dates kept, nothing is stamped and the turnaround times are recomputed from the
        // dates already in the record.
        signOff(!keep);
        break;
    }
    // Only the audio table index has changed by now, if the entry names one.
    case MoveSteps::None:
    case MoveSteps::Unsupported:
        break;
    }
    return 0;
}

void CAudioFixedRecord::SetAgeCriticalTime(const _AgeCriticalFixedRecord* rule)
{
    // Cleared first, so each early return below, for no rule, a mask that fails or a missing date,
    // leaves the due date unset.
    m_record.DateAgeCriticalDue = _qdTIMESTAMP_STRUCT{};
    if (!rule)
        return;
    try {
        CString number;
        const CString userId = RuleMask(rule->UserId);
        // An empty mask accepts each job. The id is stored padded, so it is stripped before the
        // comparison, as the mask's terms are.
        if (!userId.IsEmpty() && !MatchJobMask(Stripped(FieldTextOf(m_record.DictatorId)), userId))
            return;
        const CString site = RuleMask(rule->Site);
        number.Format("%d", m_record.DictatorSite);
        if (!site.IsEmpty() && !MatchJobMask(number, site))
            return;
        const char* const masks[6] = {rule->Field1, rule->Field2, rule->Field3,
                                      rule->Field4, rule->Field5, rule->Field6};
        for (int n = 1; n <= 6; ++n) {
            const CString mask = RuleMask(masks[n - 1]);
            if (!mask.IsEmpty() && !MatchJobMask(Stripped(CString(GetFieldRaw(n))), mask))
                return;
        }
        const CString priority = RuleMask(rule->Priority);
        number.Format("%d", m_record.Priority);
        if (!priority.IsEmpty() && !MatchJobMask(number, priority))
            return;
        int64_t closed = 0;
        // No dictation-closed date, no due date.
        if (!InstantOf(m_record.DateDictClosed, &closed))
            return;
        CTimeSpan span;
        // The result is not looked at: an unknown type gives a zero span, and the due date equals
        // the closed date.
        Get_TT_TimeSpanEx(rule->Type, rule->Value, &span);
        // For example, type 1 with value 36 adds 129600 seconds, so dictation closed at 08:00 on
        // one day falls due at 20:00 on the next.
        const int64_t due = closed + span.GetTotalSeconds();
        const _qdTIMESTAMP_STRUCT stamp = StampOf(due, m_record.DateDictClosed.fraction);
        // A year outside 1 to 9999 is not stored and the due date stays unset.
        if (stamp.year >= 1 && stamp.year <= 9999)
            m_record.DateAgeCriticalDue = stamp;
    } catch (const CSEHException&) {
        m_record.DateAgeCriticalDue = _qdTIMESTAMP_STRUCT{};
    } catch (const std::exception&) {
        m_record.DateAgeCriticalDue = _qdTIMESTAMP_STRUCT{};
    }
}
