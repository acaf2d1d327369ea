// CAudioFixedRecord and its job-data text: the record built from parsed
// values, the values written from the record, and the reading of one date.
#include "audio/job_record.h"

#include "common/fixed_width_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The leading decimal number of a value; an empty or non-numeric value
// gives 0.  The value is read wide and cut to 32 bits, so that numbers
// written unsigned come back unchanged and no text overflows.
long long LeadingNumber(const CString& value) { return std::strtoll(value, nullptr, 10); }
// The cast through uint32_t keeps the low 32 bits, so "4294967295" and "-1" both give -1.
// CreateVornData relies on this when it writes some signed fields as unsigned numbers and the flag
// words as signed ones.
int32_t Int32Of(const CString& value) { return static_cast<int32_t>(static_cast<uint32_t>(LeadingNumber(value))); }
uint32_t UInt32Of(const CString& value) { return static_cast<uint32_t>(LeadingNumber(value)); }

// The text of a fixed field, never read past its width, blanks trimmed.
CString FieldText(const char* field, size_t width)
{
    // A value that fills its field has no terminating null, so the length is bounded by the width
    // before the copy.
    CString text(field, static_cast<int>(strnlen(field, width)));
    text.Trim(' ');
    return text;
}

// Ties a job-data key to the record date it fills. The type also serves as the bit number in
// m_unreadableDates.
struct DateKey {
    int key;
    DATETIME_TYPE type;
};
// The order matters where several dates share one bias field in ParseDateTime, because the later
// entry's bias replaces the earlier one's.
constexpr DateKey kDateKeys[] = {
    {VORN_DATEDICTCREATED, DATETIME_DICT_CREATED},     {VORN_DATEDICTCLOSED, DATETIME_DICT_CLOSED},
    {VORN_DATETRANSBEGIN, DATETIME_TRANS_BEGIN},       {VORN_DATETRANSCOMPLETED, DATETIME_TRANS_COMPLETED},
    {VORN_DATEAUDIOPURGED, DATETIME_AUDIO_PURGED},     {VORN_DATEAGECRITICALDUE, DATETIME_AGE_CRITICAL_DUE},
    {VORN_DATESOURCECLOSED, DATETIME_SOURCE_CLOSED},
};

// Bounds each field on its own, which also makes the narrowing casts in ParseDateTime lossless.
bool FieldsInRange(int y, int mo, int d, int h, int mi, int s)
{
    return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 23 && mi >= 0 &&
           mi <= 59 && s >= 0 && s <= 59;
}
} // namespace

// Fills the record through its setters, then the dates, then the companions, and computes the
// checksum last. Numbers go through Int32Of or UInt32Of, so an empty value becomes 0 rather than
// an error.
CAudioFixedRecord::CAudioFixedRecord(const CVORNData& data)
{
    // The record must start at zero: SetFlags and SetFlags2 only OR bits in, and a date that is
    // empty or fails to parse leaves its field untouched.
    std::memset(&m_record, 0, sizeof m_record);
    ResetCompanions();
    CVORNData values(data); // the date conversion notes its failures on the object

    SetJobId(UInt32Of(values.GetIndexData(VORN_JOBID)));
    // Relies on the six field keys being consecutive: n = 1 reads VORN_FIELD1 and n = 6 reads
    // VORN_FIELD1 + 5.
    for (int n = 1; n <= 6; ++n)
        SetField(n, values.GetIndexData(VORN_FIELD1 + n - 1));
    SetAudioFilePath(values.GetIndexData(VORN_AUDIOFILEPATH));
    SetDictatedMachine(values.GetIndexData(VORN_DICTATEDMACHINE));
    // Only the low 16 bits are kept, so "65537" becomes priority 1. The uint8_t casts further down
    // cut to 8 bits in the same way.
    SetPriority(static_cast<uint16_t>(Int32Of(values.GetIndexData(VORN_PRIORITY))));
    SetRecordingMethod(Int32Of(values.GetIndexData(VORN_RECORDINGMETHOD)));
    SetDictationConnectionTime(Int32Of(values.GetIndexData(VORN_DICTATIONCONNECTIONTIME)));
    // Replaces the revision left by ResetCompanions, so an empty value gives revision 0 and not
    // AUDIO_RECORD_REVISION.
    SetRevision(UInt32Of(values.GetIndexData(VORN_VERSIONNUMBER)));
    SetLength(Int32Of(values.GetIndexData(VORN_LENGTH)));
    SetDictatorSite(Int32Of(values.GetIndexData(VORN_DICTATORSITE)));
    SetTranscriptionistId(values.GetIndexData(VORN_TRANSCRIPTIONISTID));
    SetRunningTAT(Int32Of(values.GetIndexData(VORN_RUNNINGTAT)));
    SetTranscribedMachine(values.GetIndexData(VORN_TRANSCRIBEDMACHINE));
    SetCurrentAudioTableIndex(static_cast<uint8_t>(Int32Of(values.GetIndexData(VORN_CURRENTAUDIOTABLEINDEX))));
    SetChannel(static_cast<uint8_t>(Int32Of(values.GetIndexData(VORN_CHANNEL))));
    SetPlayTAT(Int32Of(values.GetIndexData(VORN_PLAYTAT)));
    SetBackRefJobId(Int32Of(values.GetIndexData(VORN_BACKREFJOBID)));
    SetFlags(UInt32Of(values.GetIndexData(VORN_FLAGS)));
    SetTranscriptionistSite(Int32Of(values.GetIndexData(VORN_TRANSCRIPTIONISTSITE)));
    SetTotalTAT(Int32Of(values.GetIndexData(VORN_TOTALTAT)));
    SetProfilePointer(Int32Of(values.GetIndexData(VORN_PROFILEPOINTER)));
    SetOriginalJobId(Int32Of(values.GetIndexData(VORN_ORIGINALJOBID)));
    SetProxyDictatorSite(Int32Of(values.GetIndexData(VORN_PROXYDICTATORSITE)));
    SetProxyDictatorId(values.GetIndexData(VORN_PROXYDICTATORID));
    SetProxyTranscriptionistSite(Int32Of(values.GetIndexData(VORN_PROXYTRANSCRIPTIONISTSITE)));
    SetProxyTranscriptionistId(values.GetIndexData(VORN_PROXYTRANSCRIPTIONISTID));
    SetDictatorId(values.GetIndexData(VORN_DICTATORID));
    SetDictatorTrueTZ(static_cast<int16_t>(Int32Of(values.GetIndexData(VORN_DICTATORTRUETZ))));
    SetDictatedAudioBegins(Int32Of(values.GetIndexData(VORN_DICTATEDAUDIOBEGINS)));
    SetDictatedAudioEnds(Int32Of(values.GetIndexData(VORN_DICTATEDAUDIOENDS)));
    SetIn_XmitReplaceAudio(Int32Of(values.GetIndexData(VORN_IN_XMITREPLACEAUDIO)));
    SetIn_XmitFromVR(Int32Of(values.GetIndexData(VORN_IN_XMITFROMVR)));
    SetIn_XmitFromBridge(Int32Of(values.GetIndexData(VORN_IN_XMITFROMBRIDGE)));
    SetIn_VoiceArchivedVersion(Int32Of(values.GetIndexData(VORN_VOICEARCHIVEDVERSION)));
    SetZASCurrentState(static_cast<uint8_t>(Int32Of(values.GetIndexData(VORN_ZASCURRENTSTATE))));
    SetZASCorrectedTextLen(Int32Of(values.GetIndexData(VORN_ZASCORRECTEDTEXTLEN)));
    SetZASRecognitionMachine(values.GetIndexData(VORN_ZASRECOGNITIONMACHINE));
    SetFlags2(UInt32Of(values.GetIndexData(VORN_FLAGS2)));
    SetInputType(static_cast<uint8_t>(Int32Of(values.GetIndexData(VORN_INPUTTYPE))));
    SetDictatorFirstName(values.GetIndexData(VORN_DICTATORFIRSTNAME));
    SetDictatorLastName(values.GetIndexData(VORN_DICTATORLASTNAME));

    for (const DateKey& date : kDateKeys) {
        CString value = values.GetIndexData(date.key);
        // An empty date counts as unset, not unreadable: no bit is set and no message goes out.
        if (value.IsEmpty())
            continue;
        // Filled by the conversion to GMT, which has to succeed before ParseDateTime runs, since
        // that call stores the bias next to the date.
        short bias = 0;
        // A date that cannot be read stays unset and is reported; it never
        // becomes the current time.
        if (!values.ConvertToGMTTimeAndBias(value, &bias) || !ParseDateTime(value, bias, date.type)) {
            // The enum value is the bit position: an unreadable DATETIME_AUDIO_PURGED (4) sets
            // 0x10.
            m_unreadableDates |= 1u << date.type;
            // The key is used directly as an index, so VornKeyNames must stay in key order. The
            // value is fetched again because the local copy has already been through the
            // conversion.
            MsgOut("Unreadable date %s%s", VornKeyNames[date.key].key, values.GetIndexData(date.key).GetString());
        }
    }

    SetAccessionNumbers(values);
    SetBookmarks(values.GetIndexData(VORN_BOOKMARKS));
    // The mark is not taken from the text: CreateVornData writes it, but a record built from text
    // starts without it.
    m_specialAssigned = 0;
    // Has to follow the setters above, so that the checksum is computed from the finished values.
    m_checksum = CalculateChecksum();
    m_checksumState = 0;
}

// Stores an already converted GMT date and its bias; the bias is only recorded here, not applied.
// Returns 1 on success. On 0 the record is unchanged, because the date is built in a local and
// assigned only at the end.
int CAudioFixedRecord::ParseDateTime(const CString& text, short bias, DATETIME_TYPE type)
{
    _qdTIMESTAMP_STRUCT date{};
    bool read = false;
    // Matches the fixed month-first shape, for example "03/07/2021 14:05:09" for March 7: 19
    // characters, slashes at 2 and 5, colons at 13 and 16.
    if (text.GetLength() == 19 && text[2] == '/' && text[5] == '/' && text[13] == ':' && text[16] == ':') {
        int mo = 0, d = 0, y = 0, h = 0, mi = 0, s = 0;
        // A text of the right shape that yields fewer than six numbers, or one out of range, is
        // not refused here but goes on to the general parser below.
        if (std::sscanf(text, "%d/%d/%d %d:%d:%d", &mo, &d, &y, &h, &mi, &s) == 6 && FieldsInRange(y, mo, d, h, mi, s)) {
            date.year = static_cast<int16_t>(y);
            date.month = static_cast<uint16_t>(mo);
            date.day = static_cast<uint16_t>(d);
            date.hour = static_cast<uint16_t>(h);
            date.minute = static_cast<uint16_t>(mi);
            date.second = static_cast<uint16_t>(s);
            read = true;
        }
    }
    // Other layouts are left to CQDTimestamp, whose result must also pass IsValidDate before it is
    // accepted.
    if (!read) {
        CQDTimestamp parsed;
        if (!parsed.ParseDateTime(text) || !parsed.IsValidDate())
            return 0;
        date = parsed.m_timestamp;
    }
    // Created, closed and age-critical dates share DateDictTZ, and the two transcription dates
    // share DateTransTZ. If the created date comes with bias 300 and the closed date with 240,
    // DateDictTZ ends as 240. CreateVornData must pair each date with the same bias field.
    switch (type) {
    case DATETIME_DICT_CREATED: m_record.DateDictCreated = date; m_record.DateDictTZ = bias; break;
    case DATETIME_DICT_CLOSED: m_record.DateDictClosed = date; m_record.DateDictTZ = bias; break;
    case DATETIME_TRANS_BEGIN: m_record.DateTransBegin = date; m_record.DateTransTZ = bias; break;
    case DATETIME_TRANS_COMPLETED: m_record.DateTransCompleted = date; m_record.DateTransTZ = bias; break;
    case DATETIME_AUDIO_PURGED: m_record.DateAudioPurged = date; m_record.DatePurgedTZ = bias; break;
    case DATETIME_AGE_CRITICAL_DUE: m_record.DateAgeCriticalDue = date; m_record.DateDictTZ = bias; break;
    case DATETIME_SOURCE_CLOSED: m_record.DateSourceClosed = date; m_record.DateSourceClosedTZ = bias; break;
    }
    return 1;
}

// Writes the record and its companions into data. Numbers are written even when 0, while empty
// texts and unset dates are skipped. A skipped key is not cleared, so a value that data already
// held for it stays.
void CAudioFixedRecord::CreateVornData(CVORNData& data) const
{
    const _AudioFixedRecord& r = m_record;
    // long long holds both int32_t and uint32_t values, so the type or cast at each call decides
    // whether a number is written signed or unsigned.
    auto number = [&data](int key, long long value) {
        CString text;
        text.Format("%lld", value);
        data.SetIndexData(key, text);
    };
    auto text = [&data](int key, const CString& value) {
        if (!value.IsEmpty())
            data.SetIndexData(key, value);
    };
    // The stamp is GMT and is converted back using the bias stored with it, the reverse of what
    // the constructor does.
    auto date = [&](int key, const _qdTIMESTAMP_STRUCT& stamp, short bias) {
        if (!CQDTimestamp(stamp).IsValidDate())
            return;
        CString value = FormatVornDateFields({stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second});
        // A date outside what the text form can carry (1970 to 2036) is
        // left out rather than written as some other time, and the text's
        // error string names it, once.
        const CString given = value;
        if (data.ConvertFromGMTTimeAndBias(value, bias)) {
            data.SetIndexData(key, value);
        } else {
            CString note;
            note.Format("Date of %s <%s> out of range, not written", VornKeyNames[key].key,
                        given.GetString());
            if (data.GetErrorString().Find(note) < 0)
                data.AddToErrorString(note);
            // The const_cast is there because MsgOut is called from a const method. The message
            // goes out on each call, even when the error string already holds the note.
            const_cast<CAudioFixedRecord*>(this)->MsgOut("%s", note.GetString());
        }
    };

    number(VORN_JOBID, r.JobId);
    // Leading zeros of the user fields are kept apart from the field text, so the restored text is
    // written instead of the raw buffer.
    for (int n = 1; n <= 6; ++n)
        text(VORN_FIELD1 + n - 1, RestoredFieldText(n));
    date(VORN_DATEDICTCREATED, r.DateDictCreated, r.DateDictTZ);
    date(VORN_DATEDICTCLOSED, r.DateDictClosed, r.DateDictTZ);
    // The widths passed to FieldText must not exceed the sizes of these fields in
    // _AudioFixedRecord, or the read would run into the next field.
    text(VORN_AUDIOFILEPATH, FieldText(r.AudioFilePath, 81));
    text(VORN_DICTATEDMACHINE, FieldText(r.DictatedMachine, 21));
    number(VORN_PRIORITY, r.Priority);
    number(VORN_RECORDINGMETHOD, r.RecordingMethod);
    number(VORN_DICTATIONCONNECTIONTIME, r.DictationConnectionTime);
    number(VORN_VERSIONNUMBER, static_cast<int32_t>(m_revision));
    // Trim changes the string it is called on, so it works on a copy and the member stays as it
    // is.
    text(VORN_IMPORTACCOUNT, CString(In_HackedImportAccount).Trim(' '));
    number(VORN_LENGTH, r.Length);
    number(VORN_DICTATORSITE, r.DictatorSite);
    // Runs to the maximum rather than the current count and leaves it to text() to skip empty
    // numbers. The accession keys must be consecutive.
    for (int n = 1; n <= ZAV_MAX_ACCESSION_NUMBERS; ++n)
        text(VORN_ACCESSION1 + n - 1, GetAccessionNumber(n));
    date(VORN_DATETRANSBEGIN, r.DateTransBegin, r.DateTransTZ);
    date(VORN_DATETRANSCOMPLETED, r.DateTransCompleted, r.DateTransTZ);
    date(VORN_DATEAUDIOPURGED, r.DateAudioPurged, r.DatePurgedTZ);
    text(VORN_TRANSCRIPTIONISTID, FieldText(r.TranscriptionistId, 26));
    number(VORN_RUNNINGTAT, r.RunningTAT);
    text(VORN_TRANSCRIBEDMACHINE, FieldText(r.TranscribedMachine, 21));
    number(VORN_CURRENTAUDIOTABLEINDEX, r.CurrentAudioTableIndex);
    number(VORN_CHANNEL, r.ChannelDictated);
    number(VORN_PLAYTAT, r.PlayTAT);
    // Uses DateDictTZ because ParseDateTime stores this date's bias there.
    date(VORN_DATEAGECRITICALDUE, r.DateAgeCriticalDue, r.DateDictTZ);
    // Written unsigned: -1 goes out as 4294967295, and Int32Of turns it back into -1.
    number(VORN_BACKREFJOBID, static_cast<uint32_t>(r.BackRefJobId));
    // Written signed: 0x80000000 goes out as -2147483648, and UInt32Of restores the same bits.
    number(VORN_FLAGS, static_cast<int32_t>(r.Flags));
    number(VORN_TRANSCRIPTIONISTSITE, r.TranscriptionistSite);
    number(VORN_TOTALTAT, r.TotalTAT);
    date(VORN_DATESOURCECLOSED, r.DateSourceClosed, r.DateSourceClosedTZ);
    number(VORN_PROFILEPOINTER, r.ProfilePointer);
    number(VORN_ORIGINALJOBID, static_cast<uint32_t>(r.OriginalJobId));
    number(VORN_PROXYDICTATORSITE, static_cast<uint32_t>(r.ProxyDictatorSite));
    text(VORN_PROXYDICTATORID, FieldText(r.ProxyDictatorId, 26));
    number(VORN_PROXYTRANSCRIPTIONISTSITE, static_cast<uint32_t>(r.ProxyTranscriptionistSite));
    text(VORN_PROXYTRANSCRIPTIONISTID, FieldText(r.ProxyTranscriptionistId, 26));
    text(VORN_DICTATORID, FieldText(r.DictatorId, 26));
    number(VORN_DICTATORTRUETZ, r.DictatorTrueTZ);
    number(VORN_DICTATEDAUDIOBEGINS, m_dictatedAudioBegins);
    number(VORN_DICTATEDAUDIOENDS, m_dictatedAudioEnds);
    number(VORN_IN_XMITREPLACEAUDIO, In_XmitReplaceAudio);
    number(VORN_IN_XMITFROMVR, In_XmitFromVR);
    number(VORN_IN_XMITFROMBRIDGE, In_XmitFromBridge);
    CString marks;
    // The list ends at the first zero position, so 120, 450, 0, 900 is written as "120,450". With
    // a zero in the first position the text stays empty and the key is not written.
    for (int i = 0; i < 10 && m_bookmarks.*kBookmarks[i] != 0; ++i)
        marks.AppendFormat(i ? ",%d" : "%d", static_cast<int>(m_bookmarks.*kBookmarks[i]));
    text(VORN_BOOKMARKS, marks);
    number(VORN_VOICEARCHIVEDVERSION, In_VoiceArchivedVersion);
    number(VORN_ZASCURRENTSTATE, r.ZASCurrentState);
    number(VORN_ZASCORRECTEDTEXTLEN, r.ZASCorrectedTextLen);
    text(VORN_ZASRECOGNITIONMACHINE, FieldText(r.ZASRecognitionMachine, 21));
    number(VORN_FLAGS2, static_cast<int32_t>(r.Flags2));
    number(VORN_INPUTTYPE, r.InputType);
    text(VORN_DICTATORFIRSTNAME, CString(m_dictatorFirstName).Trim(' '));
    text(VORN_DICTATORLASTNAME, CString(m_dictatorLastName).Trim(' '));
    number(VORN_ISSPECIALASSIGNED, m_specialAssigned);
}
