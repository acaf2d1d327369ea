// Cell texts of the job list by column token.
#include "joblist/job_column_format.h"

#include "common/timestamp.h"
#include "common/vocab.h"
#include "dbclient/job_record_ops.h"
#include "joblist/job_columns.h"
#include "joblist/job_flag_codes.h"
#include "platform/ctimespan.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// A fixed character field of a record as text: it ends at its first NUL or
// at the field's end, whichever comes first.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    // A field filled to its last byte has no NUL, so the length is bounded by N instead of being
    // left to the string constructor.
    return std::string(field, strnlen(field, N));
}

template <std::size_t N>
CString LookedUp(const char (&field)[N])
{
    return CString(FieldText(field).c_str());
}

// "%lld" adds no digit grouping in any locale, and 32 bytes hold the longest 64-bit value (20
// characters and the NUL).
CString Number(long long value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    return CString(buffer);
}

// A padded user id without its padding; no user ("0" after 24 blanks, or
// "0" alone once the row was unpadded: no user id is all zeros) is empty.
template <std::size_t N>
CString PaddedUserId(const char (&field)[N])
{
    std::string id = FieldText(field);
    const auto first = id.find_first_not_of(' ');
    if (first == std::string::npos) return CString();
    const auto last = id.find_last_not_of(' ');
    // Blanks inside the id are kept: for "  A 1 " first is 2 and last is 4, which gives "A 1".
    id = id.substr(first, last - first + 1);
    if (id == "0") return CString();
    return CString(id.c_str());
}

template <std::size_t N>
CString FieldWithZeros(const char (&field)[N], int zeros)
{
    CString out;
    ConstructStringWithLeadingZeros(out, FieldText(field).c_str(), zeros);
    return out;
}

CString PersonName(const _VoiceUserBioFixedRecord& user)
{
    const std::string last = FieldText(user.LastName);
    const std::string first = FieldText(user.FirstName);
    // With both names missing the cell stays empty instead of showing a lone comma; with one
    // missing the comma is still written.
    if (last.empty() && first.empty()) return CString();
    return CString((last + ", " + first).c_str());
}

// Length / 6.0 as "%5.1f", in the "C" form.
CString Lines(int32_t length)
{
    char number[32];
    // to_chars ignores the locale, so the decimal sign is a point, which printf's "%f" would not
    // guarantee. A length of 100 gives 16.666..., rounded to "16.7" and then padded on the left to
    // five characters.
    const auto result = std::to_chars(number, number + sizeof number, length / 6.0, std::chars_format::fixed, 1);
    const std::string digits(number, result.ptr);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%5s", digits.c_str());
    return CString(buffer);
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

constexpr int64_t kFirstShown = 0;                 // 1970-01-01 00:00:00
constexpr int64_t kLastShown = 32535215999LL;      // 3000-12-31 23:59:59

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t JobListDays(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last in its year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to land in the right
    // 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, 0 for 1 March. For 1970-01-01, y is now 1969, era 4, yoe 369,
    // doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives day 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

// Checks the ranges before the day arithmetic, which relies on a month from 1 to 12. On false,
// `seconds` is left untouched. Seconds of 60 and 61 are accepted and carry into the next minute.
bool JobDateToSeconds(const _qdTIMESTAMP_STRUCT& date, int64_t& seconds)
{
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.hour > 23 ||
        date.minute > 59 || date.second > 61)
        return false;
    seconds = JobListDays(date.year, date.month, date.day) * 86400 + date.hour * 3600 + date.minute * 60 +
              date.second;
    return true;
}

// Moves the date by the biases as plain seconds and then splits it with gmtime_r, so the process's
// own time zone never enters. In mode 3 with a zone bias of 300 and no display bias, 12:00 is
// moved back 18000 seconds and shows as 07:00.
CString FormatJobDate(const _qdTIMESTAMP_STRUCT& date, int zoneBias, const JobDateDisplay& display,
                      bool targetTime)
{
    if (targetTime ? date.year <= 0 : date.year == 0) return CString();
    int64_t t = 0;
    if (!JobDateToSeconds(date, t)) return CString();
    if (display.mode == 3) t -= static_cast<int64_t>(zoneBias) * 60;
    t -= display.displayBias;
    // The range is tested after the shift, because the biases can push a date over either limit:
    // 1970-01-01 00:00 with a display bias of 3600 becomes -3600 and shows as empty.
    if (t < kFirstShown || t > kLastShown) return CString();
    const time_t value = static_cast<time_t>(t);
    struct tm fields {};
    if (gmtime_r(&value, &fields) == nullptr) return CString();
    char buffer[128];
    // The format is the user's short-date order as the shared builder makes it.
    const CString format = InternationalDateTimeFormat();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // strftime returns 0 when the result does not fit and leaves the buffer's contents
    // unspecified, so the text is built from n characters, not from the buffer as a C string.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format.GetString(), &fields);
#pragma GCC diagnostic pop
    return CString(std::string(buffer, n).c_str());
}

// 3661 seconds give "01:01:01"; 90061 seconds reach a full day and give "1 01:01:01".
CString FormatJobDuration(int64_t seconds)
{
    const CTimeSpan span(seconds);
    return span.Format(span.GetDays() >= 1 ? "%D %H:%M:%S" : "%H:%M:%S");
}

// Both dates are taken as stored, without a zone or display bias, since the cell shows a
// difference and not a time of day. A job completed before its target gives a positive span.
CString FormatAmountOfTime(const _qdTIMESTAMP_STRUCT& completed, const _qdTIMESTAMP_STRUCT& target)
{
    if (completed.year == 0 || target.year == 0) return CString();
    int64_t done = 0;
    int64_t due = 0;
    if (!JobDateToSeconds(completed, done) || !JobDateToSeconds(target, due)) return CString();
    if (done < kFirstShown || done > kLastShown || due < kFirstShown || due > kLastShown) return CString();
    const CTimeSpan span(due - done);
    CString text;
    // The parts of a negative span are themselves negative, so the sign is kept on the days and
    // removed from the rest: 93784 seconds late reads "-1 days, 2:3:4".
    if (span.GetTimeSpan() < 0)
        text.Format("%lld days, %d:%d:%d", static_cast<long long>(span.GetDays()), -span.GetHours(),
                    -span.GetMinutes(), -span.GetSeconds());
    else
        text = span.Format("%D days %H:%M:%S");
    return text;
}

// A lock hides the job's status altogether; only without one is the status looked up.
void GetStatusText(const ResultRow& row, CString& text, int lockedFlag, int lockKind)
{
    text.Empty();
    if (lockedFlag) {
        text = LoadText(lockKind == 1 ? 61446 : 25488);
        return;
    }
    // The position in this table is the job's CurrentAudioTableIndex. The ids do not run in step
    // with it (index 4 is 25486, index 5 is 25484), so they cannot be computed.
    static constexpr UINT kStatusIds[] = {25480, 25481, 25482, 25483, 25486, 25484, 25485, 25487, 28315, 28316};
    // Being unsigned, one comparison covers both ends of the table; an index outside it leaves the
    // text empty.
    const unsigned index = row.job.CurrentAudioTableIndex;
    if (index < sizeof kStatusIds / sizeof kStatusIds[0]) text = LoadText(kStatusIds[index]);
}

CString GetInputTypeText(int inputType)
{
    switch (inputType) {
    case 1: return CString("Phone");
    case 2: return CString("Digital Recorder");
    case 3: return CString("Hand-held Microphone");
    case 4: return CString("Desktop Microphone");
    case 5: return CString("Headset Microphone");
    case 6: return CString("USB Microphone");
    case 7: return CString("Portable Recorder");
    case 8: return CString("Wireless Microphone");
    default: return CString("Unknown");
    }
}

CString GetZasStateText(int state)
{
    // States 0 to 16 use the strings 133 to 149. State 17 skips to 151, because 150 is the text
    // for every other value.
    if (state >= 0 && state <= 16) return LoadText(static_cast<UINT>(133 + state));
    if (state == 17) return LoadText(151);
    return LoadText(150);
}

void FormatJobColumn(int token, CString& text, const ResultRow& row, const JobDateDisplay& display)
{
    const _AudioFixedRecord& job = row.job;
    // Emptied first, since an unknown token and a site of 0 leave the switch without writing
    // anything.
    text.Empty();
    using C = JobColumn;
    switch (static_cast<JobColumn>(token)) {
    case C::JobId: text = Number(job.JobId); break;
    case C::Status: GetStatusText(row, text, row.locked, row.lockKind); break;
    case C::DictatorSite: text = LookedUp(row.dictatorSite.Id); break;
    case C::Channel: text = Number(job.ChannelDictated); break;
    case C::Priority: text = Number(job.Priority); break;
    case C::DictatorId: text = CString(FieldText(job.DictatorId).c_str()); break;
    // Each id field is passed with its own LZ count, which the stored text alone does not show.
    case C::Field1: text = FieldWithZeros(job.Field1, job.LZField1); break;
    case C::Field2: text = FieldWithZeros(job.Field2, job.LZField2); break;
    case C::Field3: text = FieldWithZeros(job.Field3, job.LZField3); break;
    case C::Field4: text = FieldWithZeros(job.Field4, job.LZField4); break;
    case C::Field5: text = FieldWithZeros(job.Field5, job.LZField5); break;
    case C::Field6: text = FieldWithZeros(job.Field6, job.LZField6); break;
    // Each date goes with the zone bias of its own step (dictation, transcription, purge, source),
    // which matters only in relative mode.
    case C::DateDictClosed: text = FormatJobDate(job.DateDictClosed, job.DateDictTZ, display); break;
    case C::LengthSeconds: text = Number(job.Length); break;
    // Minutes are not carried into hours: 125 seconds give "02:05" and 3725 give "62:05".
    case C::LengthMinutes: text.Format("%02d:%02d", job.Length / 60, job.Length % 60); break;
    case C::LengthLines: text = Lines(job.Length); break;
    case C::TranscriptionistId: text = PaddedUserId(job.TranscriptionistId); break;
    case C::TranscriptionistSite:
        // A site number of 0 means no site, so the looked-up record is not shown for it; the proxy
        // sites below follow the same rule.
        if (job.TranscriptionistSite != 0) text = LookedUp(row.transcriptionistSite.Id);
        break;
    case C::DateTransCompleted: text = FormatJobDate(job.DateTransCompleted, job.DateTransTZ, display); break;
    case C::DatePurged: text = FormatJobDate(job.DateAudioPurged, job.DatePurgedTZ, display); break;
    case C::AudioFilePath: text = CString(FieldText(job.AudioFilePath).c_str()); break;
    case C::DictatedMachine: text = CString(FieldText(job.DictatedMachine).c_str()); break;
    case C::TranscribedMachine: text = CString(FieldText(job.TranscribedMachine).c_str()); break;
    // The target time has no bias of its own and takes the dictation's; the last argument also
    // treats a negative year as no date.
    case C::TargetTime: text = FormatJobDate(job.DateAgeCriticalDue, job.DateDictTZ, display, true); break;
    case C::BackJobId: text = Number(job.BackRefJobId); break;
    case C::TranscriptionTat: text = FormatJobDuration(job.RunningTAT); break;
    case C::OverallTat: text = FormatJobDuration(job.TotalTAT); break;
    case C::DateDictCreated: text = FormatJobDate(job.DateDictCreated, job.DateDictTZ, display); break;
    case C::DateTransBegan: text = FormatJobDate(job.DateTransBegin, job.DateTransTZ, display); break;
    case C::PlayTat: text = FormatJobDuration(job.PlayTAT); break;
    case C::RecordingMethod: {
        const char* name = GetRecordingMethodName(job.RecordingMethod);
        // A method without a name comes back as null and is shown as an empty cell.
        text = CString(name ? name : "");
        break;
    }
    case C::ConnectionTime: text = FormatJobDuration(job.DictationConnectionTime); break;
    case C::DictatorSiteText: text = LookedUp(row.dictatorSite.Name); break;
    case C::DictatorName: text = PersonName(row.dictator); break;
    case C::TranscriptionistSiteText: text = LookedUp(row.transcriptionistSite.Name); break;
    case C::TranscriptionistName: text = PersonName(row.transcriptionist); break;
    case C::Field1Text:
    case C::Field2Text:
    case C::Field3Text:
    case C::Field4Text:
    case C::Field5Text:
    // The distance from Field1Text is the index into idFieldMatch, so the six tokens must stay
    // consecutive and in field order.
    case C::Field6Text: text = LookedUp(row.idFieldMatch[token - Token(C::Field1Text)].record.FieldName); break;
    case C::SourceDateDictClosed: text = FormatJobDate(job.DateSourceClosed, job.DateSourceClosedTZ, display); break;
    case C::ProxyTranscriptionistId: text = PaddedUserId(job.ProxyTranscriptionistId); break;
    case C::ProxyTranscriptionistSite:
        if (job.ProxyTranscriptionistSite != 0) text = LookedUp(row.proxyTranscriptionistSite.Id);
        break;
    case C::ProxyDictatorId: text = PaddedUserId(job.ProxyDictatorId); break;
    case C::ProxyDictatorSite:
        if (job.ProxyDictatorSite != 0) text = LookedUp(row.proxyDictatorSite.Id);
        break;
    case C::OriginalJobId: text = Number(job.OriginalJobId); break;
    case C::AmountOfTime: text = FormatAmountOfTime(job.DateTransCompleted, job.DateAgeCriticalDue); break;
    case C::Flags: text = JobFlagsToCodes(job.Flags, job.Flags2); break;
    case C::ZasState: text = GetZasStateText(job.ZASCurrentState); break;
    case C::ZasTextLength: text = Number(job.ZASCorrectedTextLen); break;
    case C::ZasMachine: text = CString(FieldText(job.ZASRecognitionMachine).c_str()); break;
    case C::InputType: text = GetInputTypeText(job.InputType); break;
    default: break;
    }
}

CString FormatJobColumn(int token, const ResultRow& row, const JobDateDisplay& display)
{
    CString text;
    FormatJobColumn(token, text, row, display);
    return text;
}
