// CAudioFixedRecord: construction, copying, checksum, validation, the id and
// user-field conventions, date stamps and the companions of a job record.
#include "audio/job_record.h"

#include "common/fixed_width_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The MFC macro lets the class be created by its run-time class, which relies on the default
// constructor.
IMPLEMENT_DYNCREATE(CAudioFixedRecord, CMsgOut)

namespace {
// A field of `width` + 1 bytes made sure to end inside itself, so that a raw
// record from outside can never lead a string function past the field.
void Terminate(char* field, size_t width) { field[width] = '\0'; }

bool IsPlainFileName(const CString& name)
{
    // ResolveWriteTarget joins the name to the job folder, so a separator or ".." would lead out
    // of that folder. The empty test comes first because name[0] is read after it.
    return !name.IsEmpty() && name != "." && name != ".." && name[0] != '-' && name.Find('/') < 0 &&
           name.Find('\\') < 0;
}

CString WithoutTrailingSeparators(CString path)
{
    // Stops at one character so that the root "/" survives; "/jobs//" becomes "/jobs".
    while (path.GetLength() > 1 && (path[path.GetLength() - 1] == '/' || path[path.GetLength() - 1] == '\\'))
        path.Truncate(path.GetLength() - 1);
    return path;
}
} // namespace

int ParseCSFStringToArray(const char* text, CStringArray& out)
{
    const CString all(text ? text : "");
    int count = 0;
    int start = 0;
    // start may equal the length, which makes one last pass over an empty item; the next start
    // lies past the end and finishes the loop.
    while (start <= all.GetLength()) {
        int comma = all.Find(',', start);
        if (comma < 0)
            comma = all.GetLength();
        const CString item = all.Mid(start, comma - start);
        // Empty items are skipped and take no index: "a,,b" stores a at 0 and b at 1 and returns
        // 2. Storing starts at index 0 without clearing out, so the returned count, not the array
        // size, tells how many items came from this text.
        if (!item.IsEmpty())
            out.SetAtGrow(count++, item);
        start = comma + 1;
    }
    return count;
}

// ---- construction and copying ---------------------------------------------

void CAudioFixedRecord::ResetCompanions()
{
    // Leaves m_record alone; the constructors zero that themselves before calling this.
    m_fileName.Empty();
    m_dictatedAudioBegins = m_dictatedAudioEnds = 0;
    In_XmitReplaceAudio = In_XmitFromVR = In_XmitFromBridge = 0;
    In_HackedImportAccount.Empty();
    m_accessionNumbers.RemoveAll();
    // A fresh record has one empty accession number, not an empty list.
    m_accessionNumbers.Add(CString());
    std::memset(&m_bookmarks, 0, sizeof m_bookmarks);
    In_VoiceArchivedVersion = 0;
    m_dictatorLastName.Empty();
    m_dictatorFirstName.Empty();
    m_specialAssigned = 0;
    m_checksum = 0;
    m_recordType = AUDIO_RECORD_TYPE;
    m_revision = AUDIO_RECORD_REVISION;
    // -1 means not checked yet; ValidateChecksum turns it into 0 for a match or 1 for a mismatch.
    m_checksumState = -1;
    m_fileKindState = -1;
    m_originalVorn.Empty();
    m_unreadableDates = 0;
}

CAudioFixedRecord::CAudioFixedRecord()
{
    std::memset(&m_record, 0, sizeof m_record);
    ResetCompanions();
}

CAudioFixedRecord::CAudioFixedRecord(const _AudioFixedRecord* record)
{
    std::memset(&m_record, 0, sizeof m_record);
    ResetCompanions();
    // A null record leaves the zeroed one. The bytes are taken as they are, so text fields may
    // lack a terminator until a method such as PadJob or ValidateRecordStructure sets it.
    if (record)
        std::memcpy(&m_record, record, sizeof m_record);
}

// The CMsgOut base is default-constructed instead of copied. The companions are reset first
// because the assignment does not cover all of them.
CAudioFixedRecord::CAudioFixedRecord(const CAudioFixedRecord& other) : CMsgOut()
{
    std::memset(&m_record, 0, sizeof m_record);
    ResetCompanions();
    *this = other;
}

CAudioFixedRecord::CAudioFixedRecord(const char* text)
{
    std::memset(&m_record, 0, sizeof m_record);
    ResetCompanions();
    const CVORNData data(text ? text : "");
    const CAudioFixedRecord built(data);
    // The assignment below carries neither the original text nor the unreadable dates, so this
    // constructor sets both itself.
    m_originalVorn = text ? text : "";
    *this = built;
    m_unreadableDates = built.m_unreadableDates;
}

CAudioFixedRecord::~CAudioFixedRecord() = default;

CAudioFixedRecord& CAudioFixedRecord::operator=(const CAudioFixedRecord& other)
{
    // The file name, the original job-data text and the unreadable dates are not assigned: the
    // target keeps its own.
    if (this == &other)
        return *this;
    std::memcpy(&m_record, &other.m_record, sizeof m_record);
    m_recordType = other.m_recordType;
    m_revision = other.m_revision;
    m_fileKindState = other.m_fileKindState;
    m_dictatedAudioBegins = other.m_dictatedAudioBegins;
    m_dictatedAudioEnds = other.m_dictatedAudioEnds;
    In_XmitReplaceAudio = other.In_XmitReplaceAudio;
    In_XmitFromVR = other.In_XmitFromVR;
    In_XmitFromBridge = other.In_XmitFromBridge;
    In_HackedImportAccount = other.In_HackedImportAccount;
    m_dictatorLastName = other.m_dictatorLastName;
    m_dictatorFirstName = other.m_dictatorFirstName;
    m_specialAssigned = other.m_specialAssigned;
    SetAccessionNumbers(other.m_accessionNumbers);
    In_VoiceArchivedVersion = other.In_VoiceArchivedVersion;
    m_bookmarks = other.m_bookmarks;
    m_checksumState = -1;
    // Computed afresh instead of copied, and last, since the sum includes the record type and
    // revision assigned above.
    m_checksum = CalculateChecksum();
    return *this;
}

CAudioFixedRecord::operator CString() const
{
    CVORNData data;
    CreateVornData(data);
    return data.CreateVORNChunkString();
}

// ---- checksum and validation ------------------------------------------------

uint32_t CAudioFixedRecord::CalculateChecksum() const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m_record);
    uint32_t sum = 0;
    // Sums the first 628 bytes of the record as 157 words, wrapping at 32 bits. Each word is put
    // together low byte first, so the sum is the same on any machine: bytes 1, 2, 0, 0 count as
    // 513.
    for (size_t word = 0; word < 157; ++word) {
        const unsigned char* p = bytes + word * 4;
        sum += static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    // Type and revision are part of the sum, so changing either one changes the checksum.
    return sum + m_recordType + m_revision;
}

int CAudioFixedRecord::ValidateChecksum(unsigned long* computed)
{
    const uint32_t value = CalculateChecksum();
    if (computed)
        *computed = value;
    // The state and the result run opposite ways: a match sets the state to 0 and returns 1.
    m_checksumState = value == m_checksum ? 0 : 1;
    return value == m_checksum ? 1 : 0;
}

int CAudioFixedRecord::ValidateIdString(const char* text)
{
    if (!text)
        return 1;
    // Only blanks in front are skipped; a later character, padding included, must be in the valid
    // set. Null, empty and all-blank texts pass.
    while (*text == ' ')
        ++text;
    for (; *text; ++text)
        if (!std::strchr(pszValidIdFieldCharacters, *text))
            return 0;
    return 1;
}

int CAudioFixedRecord::ValidateFieldString(const char* text) { return ValidateIdString(text); }

int CAudioFixedRecord::ValidateRecordStructure(CString& errors, int)
{
    int valid = 1;
    CString message;
    // The tests and messages below read up to a zero byte, so each id is ended first. This changes
    // the record, which is why WriteToWaveFile validates a copy.
    Terminate(m_record.DictatorId, 25);
    Terminate(m_record.TranscriptionistId, 25);
    Terminate(m_record.ProxyDictatorId, 25);
    Terminate(m_record.ProxyTranscriptionistId, 25);
    // Job id 0 is an error unless the record's flag permits it.
    if (m_record.JobId == 0 && !(m_record.Flags & JOB_FLAG_JOBID_ZERO_ALLOWED)) {
        message.Format("Invalid JobId <%d>", static_cast<int>(m_record.JobId));
        errors += message;
        valid = 0;
    }
    if (!ValidateIdString(m_record.DictatorId)) {
        message.Format("Invalid DictatorId <%s>", m_record.DictatorId);
        errors += message;
        valid = 0;
    }
    // The stored text is tested, but the message shows the field with its leading zeros restored.
    // A failure does not stop the checks, so errors collects a message for each one.
    for (int n = 1; n <= 6; ++n) {
        if (!ValidateFieldString(GetFieldRaw(n))) {
            CString name;
            name.Format("Id Field %d", n);
            message.Format("Invalid %s <%s>", name.GetString(), GetField(n, 1));
            errors += message;
            valid = 0;
        }
    }
    if (!ValidateIdString(m_record.TranscriptionistId)) {
        message.Format("Invalid Transcriptionist Id <%s>", m_record.TranscriptionistId);
        errors += message;
        valid = 0;
    }
    // The index is unsigned, so 0 to 9 is the whole valid range.
    if (m_record.CurrentAudioTableIndex > 9) {
        message.Format("Invalid Current Audio Table Index <%d>", m_record.CurrentAudioTableIndex);
        errors += message;
        valid = 0;
    }
    if (!ValidateIdString(m_record.ProxyDictatorId)) {
        message.Format("Invalid Proxy Dictator Id <%s>", m_record.ProxyDictatorId);
        errors += message;
        valid = 0;
    }
    if (!ValidateIdString(m_record.ProxyTranscriptionistId)) {
        message.Format("Invalid Proxy Transcriptionist Id <%s>", m_record.ProxyTranscriptionistId);
        errors += message;
        valid = 0;
    }
    return valid;
}

int CAudioFixedRecord::ResolveWriteTarget(const char* explicitPath, const char* jobFolder, CString& target) const
{
    // An explicit path is taken as given; the folder rules below apply only to the record's own
    // path.
    if (explicitPath && *explicitPath) {
        target = explicitPath;
        return 1;
    }
    if (!jobFolder || !*jobFolder)
        return 0;
    const CString path(m_record.AudioFilePath, static_cast<int>(strnlen(m_record.AudioFilePath, 81)));
    // Either kind of slash may separate the folder. Without one the result is -1, so name becomes
    // the whole path and folder stays empty.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    const CString name = path.Mid(slash + 1);
    // The slash itself is kept for the trim, so "/a.wav" yields the folder "/" and is compared
    // with the job folder instead of passing as a bare name.
    const CString folder = slash >= 0 ? WithoutTrailingSeparators(path.Left(slash + 1)) : CString();
    const CString jobDir = WithoutTrailingSeparators(CString(jobFolder));
    // With the job folder "/jobs/7/", both "a.wav" and "/jobs/7/a.wav" resolve to "/jobs/7/a.wav",
    // while "/jobs/8/a.wav" is refused. The folders are compared as text.
    if (!IsPlainFileName(name) || (!folder.IsEmpty() && folder != jobDir))
        return 0;
    target = jobDir + "/" + name;
    return 1;
}

// ---- ids and user fields ----------------------------------------------------

namespace {
void SetPaddedId(char* field, const char* text)
{
    // Ids are cut to 25 characters and then padded to that width, the form PadJob also produces.
    Safestrncpy(field, text ? text : "", 25);
    PadString(field, 25);
}
} // namespace

void CAudioFixedRecord::SetDictatorId(const char* text) { SetPaddedId(m_record.DictatorId, text); }
void CAudioFixedRecord::SetTranscriptionistId(const char* text) { SetPaddedId(m_record.TranscriptionistId, text); }
void CAudioFixedRecord::SetProxyDictatorId(const char* text) { SetPaddedId(m_record.ProxyDictatorId, text); }
void CAudioFixedRecord::SetProxyTranscriptionistId(const char* text)
{
    SetPaddedId(m_record.ProxyTranscriptionistId, text);
}
// Machine names and the audio path are stored with a length limit but, unlike ids, without
// padding.
void CAudioFixedRecord::SetDictatedMachine(const char* text) { Safestrncpy(m_record.DictatedMachine, text ? text : "", 20); }
void CAudioFixedRecord::SetTranscribedMachine(const char* text)
{
    Safestrncpy(m_record.TranscribedMachine, text ? text : "", 20);
}
void CAudioFixedRecord::SetZASRecognitionMachine(const char* text)
{
    Safestrncpy(m_record.ZASRecognitionMachine, text ? text : "", 20);
}
void CAudioFixedRecord::SetAudioFilePath(const char* text) { Safestrncpy(m_record.AudioFilePath, text ? text : "", 80); }

char* CAudioFixedRecord::FieldBuffer(int n)
{
    // Fields are numbered from 1. Another number gives null, which the callers that take n from
    // outside must test for.
    switch (n) {
    case 1: return m_record.Field1;
    case 2: return m_record.Field2;
    case 3: return m_record.Field3;
    case 4: return m_record.Field4;
    case 5: return m_record.Field5;
    case 6: return m_record.Field6;
    default: return nullptr;
    }
}

const char* CAudioFixedRecord::FieldBuffer(int n) const { return const_cast<CAudioFixedRecord*>(this)->FieldBuffer(n); }

int8_t* CAudioFixedRecord::LZByte(int n)
{
    switch (n) {
    case 1: return &m_record.LZField1;
    case 2: return &m_record.LZField2;
    case 3: return &m_record.LZField3;
    case 4: return &m_record.LZField4;
    case 5: return &m_record.LZField5;
    case 6: return &m_record.LZField6;
    default: return nullptr;
    }
}

void CAudioFixedRecord::SetField(int n, const char* text)
{
    char* field = FieldBuffer(n);
    if (!field)
        return;
    // The text is cut to 25 characters in a copy first. That bounds the zero count, and it lets
    // text point into the very field being set.
    char copy[26];
    Safestrncpy(copy, text ? text : "", 25);
    const char* p = copy;
    // Blanks go before zeros are counted: " 00123" stores "123" with a count of 2, and "000"
    // stores an empty field with a count of 3.
    while (*p == ' ')
        ++p;
    int zeros = 0;
    while (*p == '0') {
        ++p;
        ++zeros;
    }
    Safestrncpy(field, p, 25);
    PadString(field, 25);
    *LZByte(n) = static_cast<int8_t>(zeros);
}

CString CAudioFixedRecord::RestoredFieldText(int n) const
{
    const char* field = FieldBuffer(n);
    if (!field)
        return CString();
    CString text(field, static_cast<int>(strnlen(field, 26)));
    // The padding must go before the zeros are put in front. "123" with a count of 2 comes back as
    // "00123", undoing SetField.
    text.Trim(' ');
    const int zeros = GetLZField(n);
    return zeros > 0 ? CString('0', zeros) + text : text;
}

const char* CAudioFixedRecord::GetField(int n, int restore)
{
    char* field = FieldBuffer(n);
    if (!field)
        return "";
    Terminate(field, 25);
    if (!restore)
        return field;
    // The restored text lives in one member shared by the six fields, so the returned pointer
    // holds only until the next restoring call. Without restore the pointer leads into the record
    // itself.
    m_restoredField = RestoredFieldText(n);
    return m_restoredField;
}

const char* CAudioFixedRecord::GetFieldRaw(int n) const
{
    const char* field = FieldBuffer(n);
    if (!field)
        return "";
    // Ends the field at its last byte even though the method is const, so a raw record cannot run
    // a reader into the next field.
    const_cast<char*>(field)[25] = '\0';
    return field;
}

int CAudioFixedRecord::GetLZField(int n) const
{
    int8_t* lz = const_cast<CAudioFixedRecord*>(this)->LZByte(n);
    return lz ? *lz : 0;
}

void CAudioFixedRecord::SetLZField(int n, int count)
{
    // Only the count changes, narrowed to eight bits; the field's text stays as it is.
    if (int8_t* lz = LZByte(n))
        *lz = static_cast<int8_t>(count);
}

void CAudioFixedRecord::DropFieldLeadingZeros(int i)
{
    // i counts from 0 here, unlike the field numbers of the other methods. The dropped zeros are
    // not added to the LZ count.
    char* field = FieldBuffer(i + 1);
    if (!field)
        return;
    Terminate(field, 25);
    size_t zeros = 0;
    while (field[zeros] == '0')
        ++zeros;
    // Source and destination overlap, hence memmove; the extra byte moves the terminator along.
    if (zeros)
        std::memmove(field, field + zeros, std::strlen(field + zeros) + 1);
}

void CAudioFixedRecord::PadFields()
{
    for (int n = 1; n <= 6; ++n) {
        // The terminator is set first so that PadString meets a text that ends inside its field.
        Terminate(FieldBuffer(n), 25);
        PadString(FieldBuffer(n), 25);
    }
    Terminate(m_record.DictatorId, 25);
    PadString(m_record.DictatorId, 25);
    Terminate(m_record.TranscriptionistId, 25);
    PadString(m_record.TranscriptionistId, 25);
}

void CAudioFixedRecord::PadJob()
{
    // PadFields covers the six fields and the two main ids; the proxy ids are added here.
    PadFields();
    Terminate(m_record.ProxyTranscriptionistId, 25);
    PadString(m_record.ProxyTranscriptionistId, 25);
    Terminate(m_record.ProxyDictatorId, 25);
    PadString(m_record.ProxyDictatorId, 25);
}

void CAudioFixedRecord::UnpadJob()
{
    // These are the same ten fields that PadJob pads, so a field added to one belongs in the
    // other.
    char* fields[] = {m_record.Field1, m_record.Field2, m_record.Field3, m_record.Field4,
                      m_record.Field5, m_record.Field6, m_record.DictatorId, m_record.TranscriptionistId,
                      m_record.ProxyTranscriptionistId, m_record.ProxyDictatorId};
    for (char* field : fields) {
        Terminate(field, 25);
        UnpadString(field, 25);
    }
}

// ---- date stamps --------------------------------------------------------------

// Each stamp is the current GMT time with milliseconds and the local bias.
#define ZAV_STAMP(function, date, bias)              \
    void CAudioFixedRecord::function()               \
    {                                                \
        _qdTIMESTAMP_STRUCT now{};                   \
        short localBias = 0;                         \
        GetTimeAndBias(&now, &localBias);            \
        m_record.date = now;                         \
        m_record.bias = localBias;                   \
    }
// The begin and completed stamps share DateTransTZ, so the later of the two calls decides the
// stored bias.
ZAV_STAMP(UpdateDateTransBeginAndBias, DateTransBegin, DateTransTZ)
ZAV_STAMP(UpdateDateTransCompletedAndBias, DateTransCompleted, DateTransTZ)
ZAV_STAMP(UpdateDateAudioPurgedAndBias, DateAudioPurged, DatePurgedTZ)
ZAV_STAMP(UpdateDateDictClosedAndBias, DateDictClosed, DateDictTZ)
ZAV_STAMP(UpdateDateSourceClosedAndBias, DateSourceClosed, DateSourceClosedTZ)
#undef ZAV_STAMP

// ---- companions ---------------------------------------------------------------

void CAudioFixedRecord::SetAccessionNumbers(const CStringArray& numbers)
{
    // Copying the list onto itself is skipped.
    if (&numbers != &m_accessionNumbers)
        m_accessionNumbers.Copy(numbers);
}

void CAudioFixedRecord::SetAccessionNumbers(const _AccessionNumberList& list)
{
    m_accessionNumbers.RemoveAll();
    // Count comes from a raw structure, so it is held between 0 and the array size before it
    // bounds the loop. A count of 0 or less leaves the list empty.
    const int count = list.Count < 0 ? 0 : (list.Count > ZAV_MAX_ACCESSION_NUMBERS ? ZAV_MAX_ACCESSION_NUMBERS : list.Count);
    for (int i = 0; i < count; ++i)
        m_accessionNumbers.Add(CString(list.AccessionNumber[i], static_cast<int>(strnlen(list.AccessionNumber[i], 25))));
}

void CAudioFixedRecord::SetAccessionNumbers(const _AccessionNumberList* list)
{
    // Null keeps the present numbers instead of clearing them.
    if (list)
        SetAccessionNumbers(*list);
}

void CAudioFixedRecord::SetAccessionNumbers(const CVORNData& data)
{
    int count = 0;
    for (int i = 0; i < ZAV_MAX_ACCESSION_NUMBERS; ++i)
        if (!data.GetAccessionNumber(i).IsEmpty())
            ++count;
    // The old list goes even when data holds no numbers.
    m_accessionNumbers.RemoveAll();
    for (int i = 0; i < count; ++i)
        m_accessionNumbers.Add(data.GetAccessionNumber(i));
}

CString CAudioFixedRecord::GetAccessionNumber(int n) const
{
    // Numbers are asked for from 1, while the array counts from 0; anything outside gives an empty
    // string.
    if (n < 1 || n > m_accessionNumbers.GetSize())
        return CString();
    return m_accessionNumbers.GetAt(n - 1);
}

void CAudioFixedRecord::SetBookmarks(const _BookmarksFixedRecord* bookmarks)
{
    if (bookmarks)
        m_bookmarks = *bookmarks;
}

void CAudioFixedRecord::SetBookmarks(const char* text)
{
    CStringArray items;
    const int count = ParseCSFStringToArray(text, items);
    // At most ten items are used, and bookmarks past the last item keep their values. Parsing in
    // 64 bits lets a value such as 3000000000 reach the unsigned field intact; text that is no
    // number gives 0.
    for (int i = 0; i < count && i < 10; ++i)
        m_bookmarks.*kBookmarks[i] = static_cast<uint32_t>(std::strtoll(items.GetAt(i), nullptr, 10));
}
