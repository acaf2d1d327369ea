// CAudioFixedRecord: one job record with its companions (the job-data text
// it came from, accession numbers, bookmarks, dictator names, transfer
// flags, checksum and revision).  It builds the record from a raw record or
// from job-data text and turns it back into text, keeps the id conventions
// (padded ids, leading zeros of the user fields apart), validates the record
// and computes its checksum, and applies the job move operations.
#pragma once

#include "audio/vorn_data.h"
#include "common/id_characters.h"
#include "common/msg_out.h"
#include "common/records.h"
#include "common/timestamp.h"
#include "platform/ctimespan.h"
#include "platform/cstring.h"
#include "platform/cstringarray.h"
#include "platform/export.h"

#include <cstdint>

// Which record date a parsed date goes to.
enum DATETIME_TYPE : int {
    DATETIME_DICT_CREATED = 0,
    DATETIME_DICT_CLOSED = 1,
    DATETIME_TRANS_BEGIN = 2,
    DATETIME_TRANS_COMPLETED = 3,
    DATETIME_AUDIO_PURGED = 4,
    DATETIME_AGE_CRITICAL_DUE = 5,
    DATETIME_SOURCE_CLOSED = 6,
};

// The job move operations, 0 to 45 (29 to 32 and 35 are not supported).
enum VOICEFILE_MOVE_OP_CODE : int {
    VOICEFILE_MOVE_OP_FIRST = 0,
    VOICEFILE_MOVE_OP_LAST = 45,
};

constexpr uint32_t AUDIO_RECORD_TYPE = 9496;
constexpr uint32_t AUDIO_RECORD_REVISION = 4;

// Bits of Flags that the record's operations act on.
constexpr uint32_t JOB_FLAG_CLEARED_ON_RESET = 0x8000;
constexpr uint32_t JOB_FLAG_KEEP_DICT_CLOSED = 0x10000;
constexpr uint32_t JOB_FLAG_KEEP_DATES = 0x20000;
constexpr uint32_t JOB_FLAG_JOBID_ZERO_ALLOWED = 0x8000000;

// The ten positions of a bookmarks record, in order.
inline constexpr uint32_t _BookmarksFixedRecord::*kBookmarks[10] = {
    &_BookmarksFixedRecord::Bookmark1, &_BookmarksFixedRecord::Bookmark2, &_BookmarksFixedRecord::Bookmark3,
    &_BookmarksFixedRecord::Bookmark4, &_BookmarksFixedRecord::Bookmark5, &_BookmarksFixedRecord::Bookmark6,
    &_BookmarksFixedRecord::Bookmark7, &_BookmarksFixedRecord::Bookmark8, &_BookmarksFixedRecord::Bookmark9,
    &_BookmarksFixedRecord::Bookmark10};

// Splits a text at "," (empty items skipped, items not trimmed) into the
// array, item k at index k; returns the number of items stored.
ZAV_API int ParseCSFStringToArray(const char* text, CStringArray& out);

class ZAV_API CAudioFixedRecord : public CMsgOut {
    DECLARE_DYNCREATE(CAudioFixedRecord)
public:
    CAudioFixedRecord();
    explicit CAudioFixedRecord(const _AudioFixedRecord* record);
    CAudioFixedRecord(const CAudioFixedRecord& other);
    explicit CAudioFixedRecord(const CVORNData& data);
    explicit CAudioFixedRecord(const char* text);
    ~CAudioFixedRecord() override;

    CAudioFixedRecord& operator=(const CAudioFixedRecord& other);
    operator CString() const;
    void CreateVornData(CVORNData& data) const;
    void SetOriginalVornString(const char* text) { m_originalVorn = text ? text : ""; }
    void GetOriginalVornString(CString& text) const { text = m_originalVorn; }

    // The 632 bytes.
    const _AudioFixedRecord& GetRecord() const { return m_record; }
    _AudioFixedRecord& GetRecord() { return m_record; }

    // The job's wave file, whose "VORN" chunk holds the record's job-data
    // text (job_file.cpp).  After a read the record holds the file kind
    // state (0 for a RIFF file, else 1), checksum state 0 and the file name.
    // A null path for Write and the path of VerifyAndUpdateLength is the
    // record's AudioFilePath: a server path ("\\server\share\...") is
    // reached through the mount table of the file layer.
    long Read(const char* path, CString* error);
    long ReadFromWaveFile(const char* path, CString& error);
    unsigned int Write(CString& error, const char* path = nullptr);
    int WriteToWaveFile(const char* path, CString& error);
    long VerifyAndUpdateLength(CString& error);

    // Checksum and validation.
    uint32_t CalculateChecksum() const;
    int ValidateChecksum(unsigned long* computed);
    int GetChecksumState() const { return m_checksumState; }
    int GetFileKindState() const { return m_fileKindState; }
    uint32_t GetRecordType() const { return m_recordType; }
    int ValidateRecordStructure(CString& errors, int unused = 0);
    static int ValidateIdString(const char* text);
    static int ValidateFieldString(const char* text);

    // Dates of the last build from job-data text that could not be read,
    // one bit per DATETIME_TYPE; such a date is left unset.
    unsigned GetUnreadableDates() const { return m_unreadableDates; }

    // The file a record may be written to: the caller's explicit path, else
    // AudioFilePath only when it names a file directly inside `jobFolder`.
    // The path inside the record comes from the server or an imported text,
    // so it is never taken on its own.  1 with the target, else 0.
    int ResolveWriteTarget(const char* explicitPath, const char* jobFolder, CString& target) const;

    // Ids and user fields.
    void SetDictatorId(const char* text);
    void SetTranscriptionistId(const char* text);
    void SetProxyDictatorId(const char* text);
    void SetProxyTranscriptionistId(const char* text);
    const char* GetDictatorId() const { return m_record.DictatorId; }
    const char* GetTranscriptionistId() const { return m_record.TranscriptionistId; }
    const char* GetProxyDictatorId() const { return m_record.ProxyDictatorId; }
    const char* GetProxyTranscriptionistId() const { return m_record.ProxyTranscriptionistId; }
    void SetDictatedMachine(const char* text);
    void SetTranscribedMachine(const char* text);
    void SetZASRecognitionMachine(const char* text);
    void SetAudioFilePath(const char* text);
    const char* GetAudioFilePath() const { return m_record.AudioFilePath; }
    void SetField(int n, const char* text);
    const char* GetField(int n, int restore);
    const char* GetFieldRaw(int n) const;
    int GetLZField(int n) const;
    void SetLZField(int n, int count);
    void DropFieldLeadingZeros(int i);
    void PadFields();
    void PadJob();
    void UnpadJob();

    // Dates.
    CQDTimestamp GetDateDictCreated() const { return CQDTimestamp(m_record.DateDictCreated); }
    CQDTimestamp GetDateDictClosed() const { return CQDTimestamp(m_record.DateDictClosed); }
    CQDTimestamp GetDateTransBegin() const { return CQDTimestamp(m_record.DateTransBegin); }
    CQDTimestamp GetDateTransCompleted() const { return CQDTimestamp(m_record.DateTransCompleted); }
    CQDTimestamp GetDateAudioPurged() const { return CQDTimestamp(m_record.DateAudioPurged); }
    CQDTimestamp GetDateAgeCriticalDue() const { return CQDTimestamp(m_record.DateAgeCriticalDue); }
    CQDTimestamp GetDateSourceClosed() const { return CQDTimestamp(m_record.DateSourceClosed); }
    void SetDateDictCreated(const CQDTimestamp& t) { m_record.DateDictCreated = t.m_timestamp; }
    void SetDateDictClosed(const CQDTimestamp& t) { m_record.DateDictClosed = t.m_timestamp; }
    void SetDateTransBegin(const CQDTimestamp& t) { m_record.DateTransBegin = t.m_timestamp; }
    void SetDateTransCompleted(const CQDTimestamp& t) { m_record.DateTransCompleted = t.m_timestamp; }
    void SetDateAudioPurged(const CQDTimestamp& t) { m_record.DateAudioPurged = t.m_timestamp; }
    void SetDateAgeCriticalDue(const CQDTimestamp& t) { m_record.DateAgeCriticalDue = t.m_timestamp; }
    void SetDateSourceClosed(const CQDTimestamp& t) { m_record.DateSourceClosed = t.m_timestamp; }
    void SetDateDictTZ(int16_t bias) { m_record.DateDictTZ = bias; }
    void SetDateTransTZ(int16_t bias) { m_record.DateTransTZ = bias; }
    void SetDatePurgedTZ(int16_t bias) { m_record.DatePurgedTZ = bias; }
    void SetDateSourceClosedTZ(int16_t bias) { m_record.DateSourceClosedTZ = bias; }
    int16_t GetDateDictBias() const { return m_record.DateDictTZ; }
    int16_t GetDateTransBias() const { return m_record.DateTransTZ; }
    int16_t GetDatePurgedBias() const { return m_record.DatePurgedTZ; }
    int16_t GetDateSourceClosedBias() const { return m_record.DateSourceClosedTZ; }
    void ClearDateTransTZ() { m_record.DateTransTZ = 0; }
    void UpdateDateTransBeginAndBias();
    void UpdateDateTransCompletedAndBias();
    void UpdateDateAudioPurgedAndBias();
    void UpdateDateDictClosedAndBias();
    void UpdateDateSourceClosedAndBias();

    // Job operations.
    long StampAndMove(VOICEFILE_MOVE_OP_CODE op);
    int ComputeTotalTAT() const;
    void UpdateTotalTAT();
    int ComputeRunningTAT() const;
    void UpdateRunningTAT();
    void SetAgeCriticalTime(const _AgeCriticalFixedRecord* rule);

    // Companions.
    void SetAccessionNumbers(const CStringArray& numbers);
    void SetAccessionNumbers(const _AccessionNumberList& list);
    void SetAccessionNumbers(const _AccessionNumberList* list);
    long GetAccessionNumberCount() const { return m_accessionNumbers.GetSize(); }
    CString GetAccessionNumber(int n) const;
    const CStringArray& GetAccessionNumbers() const { return m_accessionNumbers; }
    _BookmarksFixedRecord* GetBookmarks() { return &m_bookmarks; }
    void SetBookmarks(const _BookmarksFixedRecord* bookmarks);
    void SetBookmarks(const char* text);
    int32_t GetDictatedAudioBegins() const { return m_dictatedAudioBegins; }
    void SetDictatedAudioBegins(int32_t v) { m_dictatedAudioBegins = v; }
    int32_t GetDictatedAudioEnds() const { return m_dictatedAudioEnds; }
    void SetDictatedAudioEnds(int32_t v) { m_dictatedAudioEnds = v; }
    int GetIn_XmitReplaceAudio() const { return In_XmitReplaceAudio; }
    void SetIn_XmitReplaceAudio(int v) { In_XmitReplaceAudio = v; }
    int GetIn_XmitFromVR() const { return In_XmitFromVR; }
    void SetIn_XmitFromVR(int v) { In_XmitFromVR = v; }
    int GetIn_XmitFromBridge() const { return In_XmitFromBridge; }
    void SetIn_XmitFromBridge(int v) { In_XmitFromBridge = v; }
    int32_t GetIn_VoiceArchivedVersion() const { return In_VoiceArchivedVersion; }
    void SetIn_VoiceArchivedVersion(int32_t v) { In_VoiceArchivedVersion = v; }
    CString GetIn_HackedImportAccount() const { return In_HackedImportAccount; }
    void SetIn_HackedImportAccount(const char* v) { In_HackedImportAccount = v ? v : ""; }
    const CString& GetDictatorLastName() const { return m_dictatorLastName; }
    void SetDictatorLastName(const char* v) { m_dictatorLastName = v ? v : ""; }
    const CString& GetDictatorFirstName() const { return m_dictatorFirstName; }
    void SetDictatorFirstName(const char* v) { m_dictatorFirstName = v ? v : ""; }
    uint32_t GetRevision() const { return m_revision; }
    void SetRevision(uint32_t v) { m_revision = v; }
    void SetIsSpecialAssigned() { m_specialAssigned = 1; }
    int GetIsSpecialAssigned() const { return m_specialAssigned; }
    const CString& GetFileName() const { return m_fileName; }

    // Plain record accessors.
    uint32_t GetJobId() const { return m_record.JobId; }
    void SetJobId(uint32_t v) { m_record.JobId = v; }
    int32_t GetLength() const { return m_record.Length; }
    void SetLength(int32_t v) { m_record.Length = v; }
    int32_t GetRunningTAT() const { return m_record.RunningTAT; }
    void SetRunningTAT(int32_t v) { m_record.RunningTAT = v; }
    void ClearRunningTAT() { m_record.RunningTAT = 0; }
    uint16_t GetPriority() const { return m_record.Priority; }
    void SetPriority(uint16_t v) { m_record.Priority = v; }
    uint8_t GetCurrentAudioTableIndex() const { return m_record.CurrentAudioTableIndex; }
    int GetTableIndex() const { return m_record.CurrentAudioTableIndex; }
    void SetCurrentAudioTableIndex(uint8_t v) { m_record.CurrentAudioTableIndex = v; }
    uint8_t GetChannel() const { return m_record.ChannelDictated; }
    void SetChannel(uint8_t v) { m_record.ChannelDictated = v; }
    int32_t GetDictatorSite() const { return m_record.DictatorSite; }
    void SetDictatorSite(int32_t v) { m_record.DictatorSite = v; }
    int32_t GetPlayTAT() const { return m_record.PlayTAT; }
    void SetPlayTAT(int32_t v) { m_record.PlayTAT = v; }
    void ClearPlayTAT() { m_record.PlayTAT = 0; }
    int32_t GetBackRefJobId() const { return m_record.BackRefJobId; }
    void SetBackRefJobId(int32_t v) { m_record.BackRefJobId = v; }
    uint8_t GetRecordingMethod() const { return m_record.RecordingMethod; }
    void SetRecordingMethod(int v) { m_record.RecordingMethod = static_cast<uint8_t>(v & 0xff); }
    int32_t GetTranscriptionistSite() const { return m_record.TranscriptionistSite; }
    void SetTranscriptionistSite(int32_t v) { m_record.TranscriptionistSite = v; }
    int32_t GetTotalTAT() const { return m_record.TotalTAT; }
    void SetTotalTAT(int32_t v) { m_record.TotalTAT = v; }
    void ClearTotalTAT() { m_record.TotalTAT = 0; }
    int32_t GetDictationConnectionTime() const { return m_record.DictationConnectionTime; }
    void SetDictationConnectionTime(int32_t v) { m_record.DictationConnectionTime = v; }
    int32_t GetProfilePointer() const { return m_record.ProfilePointer; }
    void SetProfilePointer(int32_t v) { m_record.ProfilePointer = v; }
    int32_t GetOriginalJobId() const { return m_record.OriginalJobId; }
    void SetOriginalJobId(int32_t v) { m_record.OriginalJobId = v; }
    int32_t GetProxyDictatorSite() const { return m_record.ProxyDictatorSite; }
    void SetProxyDictatorSite(int32_t v) { m_record.ProxyDictatorSite = v; }
    int32_t GetProxyTranscriptionistSite() const { return m_record.ProxyTranscriptionistSite; }
    void SetProxyTranscriptionistSite(int32_t v) { m_record.ProxyTranscriptionistSite = v; }
    int16_t GetDictatorTrueTZ() const { return m_record.DictatorTrueTZ; }
    void SetDictatorTrueTZ(int16_t v) { m_record.DictatorTrueTZ = v; }
    uint8_t GetZASCurrentState() const { return m_record.ZASCurrentState; }
    void SetZASCurrentState(uint8_t v) { m_record.ZASCurrentState = v; }
    int32_t GetZASCorrectedTextLen() const { return m_record.ZASCorrectedTextLen; }
    void SetZASCorrectedTextLen(int32_t v) { m_record.ZASCorrectedTextLen = v; }
    const char* GetZASRecognitionMachine() const { return m_record.ZASRecognitionMachine; }
    uint8_t GetInputType() const { return m_record.InputType; }
    void SetInputType(uint8_t v) { m_record.InputType = v; }
    const char* GetDictatedMachine() const { return m_record.DictatedMachine; }
    const char* GetTranscribedMachine() const { return m_record.TranscribedMachine; }
    uint32_t GetFlags() const { return m_record.Flags; }
    void SetFlags(uint32_t mask) { m_record.Flags |= mask; }
    void ClearFlags(uint32_t mask) { m_record.Flags &= ~mask; }
    void SetFlags2(uint32_t mask) { m_record.Flags2 |= mask; }

private:
    void ResetCompanions();
    void SetAccessionNumbers(const CVORNData& data);
    int ParseDateTime(const CString& text, short bias, DATETIME_TYPE type);
    char* FieldBuffer(int n);
    const char* FieldBuffer(int n) const;
    int8_t* LZByte(int n);
    void ClearTranscription();
    CString RestoredFieldText(int n) const;

    _AudioFixedRecord m_record{};
    CString m_fileName;
    int32_t m_dictatedAudioBegins = 0;
    int32_t m_dictatedAudioEnds = 0;
    int In_XmitReplaceAudio = 0;
    int In_XmitFromVR = 0;
    int In_XmitFromBridge = 0;
    CString In_HackedImportAccount;
    CStringArray m_accessionNumbers;
    _BookmarksFixedRecord m_bookmarks{};
    int32_t In_VoiceArchivedVersion = 0;
    CString m_dictatorLastName;
    CString m_dictatorFirstName;
    int m_specialAssigned = 0;
    uint32_t m_checksum = 0;
    uint32_t m_recordType = AUDIO_RECORD_TYPE;
    uint32_t m_revision = AUDIO_RECORD_REVISION;
    int m_checksumState = -1;
    int m_fileKindState = -1;
    CString m_originalVorn;
    CString m_restoredField; // the text GetField gives with its zeros put back
    unsigned m_unreadableDates = 0;
};

// The span of a target-time value: unit 0 minutes, 1 hours, 2 days,
// 3 weeks, 4 months of 31 days; 1, or 0 (and a span of 0) for another unit.
ZAV_API int Get_TT_TimeSpanEx(int unit, long count, CTimeSpan* span);

// Seconds from `earlier` to `later` as instants (both GMT); 1, or 0 when
// either date is unset or no calendar date.
ZAV_API int JobDateDifference(const _qdTIMESTAMP_STRUCT& later, const _qdTIMESTAMP_STRUCT& earlier, int64_t* seconds);
