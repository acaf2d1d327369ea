// The fixed records of the system's database rows, as the server and the
// database library exchange them: packed, little-endian, with every size
// and field offset asserted here, where the layout is stated once.  Every
// user of a record includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One prompt library (table PromptLibrary): name, type, the folders of the
// voice library and of its books, build numbers, the id field and value it
// matches, the next sectional trail number and a grammar file.
struct _PromptLibraryFixedRecord {
    int32_t UniqueId;
    // A 21-byte slot holds 20 characters and the closing zero. Text needs no alignment, so Type
    // follows directly at 4 + 21 = 25.
    char Name[21];
    // QuietBuildVoiceLibrary tests for exactly 1, so 0 and 2 both choose 500 entries. The value
    // also decides the prompt file names: prompt 7 is read from 7.vox for type 1 and from
    // 00000007.vox otherwise.
    uint8_t Type;               // 1: a library of 2048 prompts; others: 500
    // QuietBuildVoiceLibrary reads this slot and BooksPath through FieldText, with the slot's size
    // as the limit. Up to 90 characters and a zero fit; a slot with no zero in its 91 bytes reads
    // as an empty name.
    char VoiceLibraryPath[91];  // the library file's name
    char BooksPath[91];         // the name of the prompt book's folder
    int32_t BuildNumber;
    uint8_t MatchFieldNumber;
    char MatchFieldValue[26];
    // Byte 239 is written out because pack(1) stops the compiler from padding: the text before it
    // covers 213 to 238, and NextBuildNumber has to start at 240. Removing the byte would shift
    // every later column by one.
    uint8_t pad1[1];
    int32_t NextBuildNumber;
    int32_t SectionalTrailNumber;
    char TCLGrammarFile[65];
    // The grammar file name covers 248 to 312, so three bytes bring P_Site to 316, a multiple of
    // 4.
    uint8_t pad2[3];
    int32_t P_Site;
    uint8_t reserved[4];        // the record is 324 bytes, 4 beyond its last column
};

#pragma pack(pop)

// The size is checked as well as the offsets, because a field added behind P_Site would move no
// asserted member. Here 316 + 4 + 4 reserved bytes make 324.
static_assert(sizeof(_PromptLibraryFixedRecord) == 324);
static_assert(offsetof(_PromptLibraryFixedRecord, UniqueId) == 0);
static_assert(offsetof(_PromptLibraryFixedRecord, Name) == 4);
static_assert(offsetof(_PromptLibraryFixedRecord, Type) == 25);
static_assert(offsetof(_PromptLibraryFixedRecord, VoiceLibraryPath) == 26);
static_assert(offsetof(_PromptLibraryFixedRecord, BooksPath) == 117);
static_assert(offsetof(_PromptLibraryFixedRecord, BuildNumber) == 208);
static_assert(offsetof(_PromptLibraryFixedRecord, MatchFieldNumber) == 212);
static_assert(offsetof(_PromptLibraryFixedRecord, MatchFieldValue) == 213);
static_assert(offsetof(_PromptLibraryFixedRecord, NextBuildNumber) == 240);
static_assert(offsetof(_PromptLibraryFixedRecord, SectionalTrailNumber) == 244);
static_assert(offsetof(_PromptLibraryFixedRecord, TCLGrammarFile) == 248);
static_assert(offsetof(_PromptLibraryFixedRecord, P_Site) == 316);

// ---------------------------------------------------------------------------
// Job records: the job row of the audio tables, its bookmarks, the list of
// its accession numbers and the age-critical rule that dates it.
// ---------------------------------------------------------------------------

#include "common/timestamp.h"

#pragma pack(push, 1)

// One job (tables Aud_Online and Aud_Purged).  Dates are GMT; the all-zero
// stamp means "not set".  Ids and user fields are right-aligned in 25
// characters with blanks in front; LZFieldN counts the leading zeros that
// were taken off FieldN.  Biases are minutes, GMT = local + bias.  The gaps
// carry no data and are kept as they arrive.
struct _AudioFixedRecord {
    uint32_t JobId;
    // 25 characters and a zero. By the right-alignment rule the id 42 is stored as 23 blanks
    // followed by 42, so the blanks have to come off before it is compared with an unpadded text.
    char DictatorId[26];
    char Field1[26];
    char Field2[26];
    char Field3[26];
    char Field4[26];
    char Field5[26];
    char Field6[26];
    // The number in a gap's name is its offset: Field6 starts at 160 and takes 26 bytes, so the
    // gap starts at 186 and brings the first stamp to 188.
    uint8_t gap186[2];
    // A stamp takes 16 bytes, as the steps from 188 to 204 to 220 show. common/timestamp.h is
    // included between the packed regions, so pack(1) does not reach into it, and the offset
    // asserts check that its type still has this size.
    _qdTIMESTAMP_STRUCT DateDictCreated;
    _qdTIMESTAMP_STRUCT DateDictClosed;
    _qdTIMESTAMP_STRUCT DateTransBegin;
    _qdTIMESTAMP_STRUCT DateTransCompleted;
    _qdTIMESTAMP_STRUCT DateAudioPurged;
    int32_t Length; // seconds
    char AudioFilePath[81];
    char TranscriptionistId[26];
    uint8_t gap379[1];
    // Spans DateTransBegin to DateTransCompleted: begun at 10:00:00 and completed at 10:02:30
    // gives 150.
    int32_t RunningTAT; // seconds, transcription begun to completed
    char DictatedMachine[21];
    char TranscribedMachine[21];
    uint16_t Priority;
    uint8_t CurrentAudioTableIndex; // 0 to 9
    uint8_t ChannelDictated;
    uint8_t gap430[2];
    int32_t DictatorSite;
    int32_t PlayTAT;
    _qdTIMESTAMP_STRUCT DateAgeCriticalDue;
    int32_t BackRefJobId;
    uint8_t RecordingMethod;
    // RecordingMethod is a single byte at 460, so three bytes are needed before the four-byte
    // Flags at 464.
    uint8_t gap461[3];
    uint32_t Flags;
    int32_t TranscriptionistSite;
    // Both ends are GMT stamps, so the biases DateDictTZ and DateTransTZ play no part in the
    // subtraction: closed at 09:00 and completed at 10:30 gives 5400.
    int32_t TotalTAT; // seconds, dictation closed to transcription completed
    int32_t DictationConnectionTime;
    _qdTIMESTAMP_STRUCT DateSourceClosed;
    int32_t ProfilePointer;
    // A text 00042 is kept as 42 in Field1 with 2 here; two zeros put in front of the digits give
    // the text back. Without the count, 42 and 00042 could not be told apart.
    int8_t LZField1;
    int8_t LZField2;
    int8_t LZField3;
    int8_t LZField4;
    int8_t LZField5;
    int8_t LZField6;
    // The bias is subtracted to get local time: with 300, a DateSourceClosed of 13:00 GMT is 08:00
    // local. The biases are signed, so a zone ahead of GMT has a negative one, and -60 turns 13:00
    // into 14:00.
    int16_t DateSourceClosedTZ;
    int16_t DateDictTZ;   // DateDictCreated, DateDictClosed, DateAgeCriticalDue
    int16_t DateTransTZ;  // DateTransBegin, DateTransCompleted
    int16_t DatePurgedTZ; // DateAudioPurged
    uint8_t gap514[2];
    int32_t OriginalJobId;
    int32_t ProxyDictatorSite;
    char ProxyDictatorId[26];
    uint8_t gap550[2];
    int32_t ProxyTranscriptionistSite;
    char ProxyTranscriptionistId[26];
    int16_t DictatorTrueTZ;
    int16_t ReadLock;
    uint8_t WriteLock;
    uint8_t ExclusiveLock;
    uint8_t ZASCurrentState;
    uint8_t gap589[3];
    int32_t ZASCorrectedTextLen;
    char ZASRecognitionMachine[21];
    uint8_t gap617[3];
    uint32_t Flags2;
    uint8_t InputType;
    // Code that sums the row has to stop behind InputType, at 625 bytes. A sum over sizeof would
    // take in these seven bytes, which are kept as they arrived, and give another result.
    uint8_t gap625[7]; // outside the checksum
};

// Up to ten audio positions of one job (table Bookmarks); the list ends at
// the first 0.
struct _BookmarksFixedRecord {
    uint32_t JobId;
    // The positions are longs without gaps, so number n lies at 4 * n: Bookmark3 at 12, Bookmark10
    // at 40. A 0 here means an empty list, and a 0 in Bookmark3 hides whatever Bookmark4 to
    // Bookmark10 hold, so removing a position means moving the later ones up.
    uint32_t Bookmark1;
    uint32_t Bookmark2;
    uint32_t Bookmark3;
    uint32_t Bookmark4;
    uint32_t Bookmark5;
    uint32_t Bookmark6;
    uint32_t Bookmark7;
    uint32_t Bookmark8;
    uint32_t Bookmark9;
    uint32_t Bookmark10;
};

// The accession numbers of one job: up to 18 texts of 25 characters and the
// count in use.
constexpr int ZAV_MAX_ACCESSION_NUMBERS = 18;
// The texts come first and the count last, so the capacity decides where the count lies: 18 * 26 =
// 468. Changing ZAV_MAX_ACCESSION_NUMBERS moves Count and fails both asserts for this type.
struct _AccessionNumberList {
    char AccessionNumber[ZAV_MAX_ACCESSION_NUMBERS][26];
    // Slots 0 to Count - 1 are in use, so the value has to lie between 0 and 18. At 18 the array
    // is full and a further number has no slot.
    int32_t Count;
};

// One age-critical rule (table AgeCritical): masks on site, dictator, the
// six user fields and priority, and the target time (Type: 0 minutes,
// 1 hours, 2 days, 3 weeks, 4 months of 31 days; Value: the count).
struct _AgeCriticalFixedRecord {
    int32_t UniqueId;
    char Description[61];
    // Nine masks of equal width start here, 61 bytes apart: Site at 65, UserId at 126, Field1 at
    // 187 and so on to Priority at 65 + 8 * 61 = 553.
    char Site[61];
    char UserId[61];
    char Field1[61];
    char Field2[61];
    char Field3[61];
    char Field4[61];
    char Field5[61];
    char Field6[61];
    char Priority[61];
    // Priority ends at 613, so two bytes are needed to bring SortOrder to 616.
    uint8_t gap614[2];
    int32_t SortOrder;
    // Read together with Value: Type 3 with Value 2 is two weeks, 14 * 1440 = 20160 minutes, and
    // Type 4 with Value 1 is 44640 minutes whatever the calendar month. The field has two bytes,
    // so gap622 follows before the long at 624.
    int16_t Type;
    uint8_t gap622[2];
    int32_t Value;
    int16_t PriorityFilter;
    uint8_t EnableTargetTime;
    uint8_t EnablePriority;
    char QMRDiscipline[51];
    uint8_t EnableQMRDiscipline;
    uint8_t EnableSpeechRecRouting;
    uint8_t gap685[3];
    // 688 is a multiple of 8, but pack(1) gives the record type an alignment of 1, so the double
    // is aligned only when the record itself starts on such a multiple. Read it by value and not
    // through a pointer to double.
    double TargetThreshold;
    char TargetPath[61];
    uint8_t gap757[3];
    int32_t TransCodeMethod;
    uint8_t TransCodeFlag;
    uint8_t AudioExportFlag;
    uint8_t MarkAsTransfered;
    uint8_t CreateDemographics;
    int32_t P_Site;
    int32_t CAS_SenderSite;
    int32_t CAS_Sender;
    _qdTIMESTAMP_STRUCT CAS_InitialTime;
    _qdTIMESTAMP_STRUCT CAS_ExpirationTime;
    int32_t CAS_Duration;
    uint8_t CAS_TimeIncr;
    uint8_t gap817[3];
    int32_t CAS_TzFactor;
    uint8_t CAS_Enable;
    // 825 + 7 = 832 is a multiple of 8. In an array whose first record is aligned, TargetThreshold
    // therefore stays aligned in the following ones.
    uint8_t gap825[7];
};

#pragma pack(pop)

// These checks stop the build when a field is added, widened or moved. The gaps have no assert of
// their own and are held by their neighbours: TranscriptionistId at 353 plus 26 bytes leaves one
// byte, 379, before RunningTAT at 380.
static_assert(sizeof(_AudioFixedRecord) == 632);
static_assert(offsetof(_AudioFixedRecord, JobId) == 0);
static_assert(offsetof(_AudioFixedRecord, DictatorId) == 4);
static_assert(offsetof(_AudioFixedRecord, Field1) == 30);
static_assert(offsetof(_AudioFixedRecord, Field2) == 56);
static_assert(offsetof(_AudioFixedRecord, Field3) == 82);
static_assert(offsetof(_AudioFixedRecord, Field4) == 108);
static_assert(offsetof(_AudioFixedRecord, Field5) == 134);
static_assert(offsetof(_AudioFixedRecord, Field6) == 160);
static_assert(offsetof(_AudioFixedRecord, DateDictCreated) == 188);
static_assert(offsetof(_AudioFixedRecord, DateDictClosed) == 204);
static_assert(offsetof(_AudioFixedRecord, DateTransBegin) == 220);
static_assert(offsetof(_AudioFixedRecord, DateTransCompleted) == 236);
static_assert(offsetof(_AudioFixedRecord, DateAudioPurged) == 252);
static_assert(offsetof(_AudioFixedRecord, Length) == 268);
static_assert(offsetof(_AudioFixedRecord, AudioFilePath) == 272);
static_assert(offsetof(_AudioFixedRecord, TranscriptionistId) == 353);
static_assert(offsetof(_AudioFixedRecord, RunningTAT) == 380);
static_assert(offsetof(_AudioFixedRecord, DictatedMachine) == 384);
static_assert(offsetof(_AudioFixedRecord, TranscribedMachine) == 405);
static_assert(offsetof(_AudioFixedRecord, Priority) == 426);
static_assert(offsetof(_AudioFixedRecord, CurrentAudioTableIndex) == 428);
static_assert(offsetof(_AudioFixedRecord, ChannelDictated) == 429);
static_assert(offsetof(_AudioFixedRecord, DictatorSite) == 432);
static_assert(offsetof(_AudioFixedRecord, PlayTAT) == 436);
static_assert(offsetof(_AudioFixedRecord, DateAgeCriticalDue) == 440);
static_assert(offsetof(_AudioFixedRecord, BackRefJobId) == 456);
static_assert(offsetof(_AudioFixedRecord, RecordingMethod) == 460);
static_assert(offsetof(_AudioFixedRecord, Flags) == 464);
static_assert(offsetof(_AudioFixedRecord, TranscriptionistSite) == 468);
static_assert(offsetof(_AudioFixedRecord, TotalTAT) == 472);
static_assert(offsetof(_AudioFixedRecord, DictationConnectionTime) == 476);
static_assert(offsetof(_AudioFixedRecord, DateSourceClosed) == 480);
static_assert(offsetof(_AudioFixedRecord, ProfilePointer) == 496);
static_assert(offsetof(_AudioFixedRecord, LZField1) == 500);
static_assert(offsetof(_AudioFixedRecord, LZField2) == 501);
static_assert(offsetof(_AudioFixedRecord, LZField3) == 502);
static_assert(offsetof(_AudioFixedRecord, LZField4) == 503);
static_assert(offsetof(_AudioFixedRecord, LZField5) == 504);
static_assert(offsetof(_AudioFixedRecord, LZField6) == 505);
// The six one-byte counts end at 505, so the four two-byte biases start on an even offset without
// a gap.
static_assert(offsetof(_AudioFixedRecord, DateSourceClosedTZ) == 506);
static_assert(offsetof(_AudioFixedRecord, DateDictTZ) == 508);
static_assert(offsetof(_AudioFixedRecord, DateTransTZ) == 510);
static_assert(offsetof(_AudioFixedRecord, DatePurgedTZ) == 512);
static_assert(offsetof(_AudioFixedRecord, OriginalJobId) == 516);
static_assert(offsetof(_AudioFixedRecord, ProxyDictatorSite) == 520);
static_assert(offsetof(_AudioFixedRecord, ProxyDictatorId) == 524);
static_assert(offsetof(_AudioFixedRecord, ProxyTranscriptionistSite) == 552);
static_assert(offsetof(_AudioFixedRecord, ProxyTranscriptionistId) == 556);
static_assert(offsetof(_AudioFixedRecord, DictatorTrueTZ) == 582);
static_assert(offsetof(_AudioFixedRecord, ReadLock) == 584);
static_assert(offsetof(_AudioFixedRecord, WriteLock) == 586);
static_assert(offsetof(_AudioFixedRecord, ExclusiveLock) == 587);
static_assert(offsetof(_AudioFixedRecord, ZASCurrentState) == 588);
static_assert(offsetof(_AudioFixedRecord, ZASCorrectedTextLen) == 592);
static_assert(offsetof(_AudioFixedRecord, ZASRecognitionMachine) == 596);
static_assert(offsetof(_AudioFixedRecord, Flags2) == 620);
static_assert(offsetof(_AudioFixedRecord, InputType) == 624);

static_assert(sizeof(_BookmarksFixedRecord) == 44);
// The first and the last bookmark are enough: ten longs in a row put Bookmark10 at 4 + 9 * 4 = 40,
// so one dropped between them would show there.
static_assert(offsetof(_BookmarksFixedRecord, Bookmark1) == 4);
static_assert(offsetof(_BookmarksFixedRecord, Bookmark10) == 40);

static_assert(sizeof(_AccessionNumberList) == 472);
static_assert(offsetof(_AccessionNumberList, Count) == 468);

static_assert(sizeof(_AgeCriticalFixedRecord) == 832);
static_assert(offsetof(_AgeCriticalFixedRecord, Site) == 65);
static_assert(offsetof(_AgeCriticalFixedRecord, UserId) == 126);
// Together with the next line this fixes the masks between them: 187 + 5 * 61 = 492.
static_assert(offsetof(_AgeCriticalFixedRecord, Field1) == 187);
static_assert(offsetof(_AgeCriticalFixedRecord, Field6) == 492);
static_assert(offsetof(_AgeCriticalFixedRecord, Priority) == 553);
static_assert(offsetof(_AgeCriticalFixedRecord, SortOrder) == 616);
static_assert(offsetof(_AgeCriticalFixedRecord, Type) == 620);
static_assert(offsetof(_AgeCriticalFixedRecord, Value) == 624);
static_assert(offsetof(_AgeCriticalFixedRecord, QMRDiscipline) == 632);
static_assert(offsetof(_AgeCriticalFixedRecord, TargetThreshold) == 688);
static_assert(offsetof(_AgeCriticalFixedRecord, TargetPath) == 696);
static_assert(offsetof(_AgeCriticalFixedRecord, TransCodeMethod) == 760);
static_assert(offsetof(_AgeCriticalFixedRecord, P_Site) == 768);
static_assert(offsetof(_AgeCriticalFixedRecord, CAS_InitialTime) == 780);
static_assert(offsetof(_AgeCriticalFixedRecord, CAS_TzFactor) == 820);
static_assert(offsetof(_AgeCriticalFixedRecord, CAS_Enable) == 824);

// ---------------------------------------------------------------------------
// Job transfer
// ---------------------------------------------------------------------------

// One job-transfer definition: a row of the server's job-transfer table.
struct _JobTransferFixedRecord {
    // This struct stands outside the packed regions, so the compiler aligns its members itself and
    // the holes have no names. They lie at 87, 171, 350 to 351, 514 to 515, 599, 915 and 947, with
    // three more bytes at the end. Under pack(1) they would close and the members from AnswerDelay
    // on would shift.
    int32_t UniqueId;
    char Name[31];
    uint8_t Type;
    char Phone[51];
    // Phone ends at 86, and a two-byte member needs an even offset, so the compiler skips byte 87.
    int16_t AnswerDelay;
    char LogonString[26];
    char IdFieldString[26];
    char RecordString[26];
    uint8_t LogonDelay;
    uint8_t IdFieldDelay;
    uint8_t RecordDelay;
    int16_t OnMaxRecord;
    // Keeps bytes 174 and 175 occupied. NextJobString is text and needs no alignment, so without
    // this member it would move up to 174 and take the members behind it along.
    int16_t Unused1;
    char NextJobString[26];
    int16_t JobsSessionTotal;
    int16_t JobsSessionWhat;
    uint8_t HandshakeTimeout;
    uint8_t HandshakeRetries;
    uint8_t HandshakeResetRetries;
    uint8_t JobsPerTape;
    int16_t SecondsPerTape;
    char TapeChangeString[26];
    int16_t RedialDelay;
    uint8_t RedialRetries;
    char DisconnectString[26];
    char ExternalLeechFilename[81];
    uint8_t LineNeeds;
    uint8_t MarkTransMask;
    // MarkTransMask ends at 349 and a four-byte member needs a multiple of 4, so 350 and 351 stay
    // empty.
    int32_t UseSystemPointer;
    int16_t UseSystemChannel;
    // Six texts of 26 bytes: number n starts at 358 + 26 * (n - 1), which puts LeechField6 at 488.
    // They end at 513, and a two-byte hole follows before VoiceUserBioPointer at 516.
    char LeechField1[26];
    char LeechField2[26];
    char LeechField3[26];
    char LeechField4[26];
    char LeechField5[26];
    char LeechField6[26];
    int32_t VoiceUserBioPointer;
    uint8_t Unused2;
    uint8_t Transcode;
    // Four tone texts of 11 bytes, ten characters and a zero, lie at 522, 533, 544 and 555.
    // Together they take 44 bytes, an even number, so the two-byte member behind them starts at
    // 566 without a hole.
    char LogonResponseTones[11];
    char IdResponseTones[11];
    char RecordResponseTones[11];
    char NextJobResponseTones[11];
    int16_t DJTConnectionRequirements;
    char DJTRASConnectionName[31];
    // The connection name covers 568 to 598, so the compiler skips byte 599 to reach a multiple of
    // 4.
    int32_t DJTBlockSize;
    int32_t DJTBlockDelay;
    char TargetDJTNetworkAddress[31];
    // Takes the byte at 639 behind the 31-byte address, so the long that follows starts at 640
    // with no hole.
    uint8_t TargetDJTProtocol;
    int32_t Unused3;
    char TargetDJTAccountId[26];
    char TargetDJTOSLogin[26];
    char TargetDJTOSPassword[26];
    char TargetDJTOSDomain[26];
    uint8_t DJTAutoStatusUpdates;
    uint8_t DJTStayConnectedForHowMany;
    uint8_t DJTStayConnectedForWhat;
    uint8_t DJTStayConnectedForever;
    // Map n lies at 751 + n, and the static text with the same number at 758 + 26 * (n - 1):
    // number 6 gives 757 and 888. Single bytes and texts need no alignment, so the run from 748 to
    // 914 has no hole.
    uint8_t FieldMap1;
    uint8_t FieldMap2;
    uint8_t FieldMap3;
    uint8_t FieldMap4;
    uint8_t FieldMap5;
    uint8_t FieldMap6;
    char FieldStatic1[26];
    char FieldStatic2[26];
    char FieldStatic3[26];
    char FieldStatic4[26];
    char FieldStatic5[26];
    char FieldStatic6[26];
    uint8_t MaintainOriginalTargetTime;
    int16_t HeaderSilenceTimeout;
    int16_t HeaderPlayTimeout;
    uint8_t OverwriteSourceDateClosed;
    char TargetDJTAccountSiteString[26];
    int32_t P_Site;
    // Ends at 952, and the compiler rounds the size up to 956 because the longs give the struct an
    // alignment of 4. Setting the members one by one leaves this tail and the inner holes unset,
    // so clear the whole record first when its bytes are sent or compared.
    uint8_t UserTypeToSync;
};
// Checks the compiler's alignment along with the members: they add up to 944 bytes and the holes
// to 12.
static_assert(sizeof(_JobTransferFixedRecord) == 956);
static_assert(offsetof(_JobTransferFixedRecord, Type) == 35);
// An offset of 87 here would mean that the struct had been compiled packed.
static_assert(offsetof(_JobTransferFixedRecord, AnswerDelay) == 88);
static_assert(offsetof(_JobTransferFixedRecord, LogonString) == 90);
static_assert(offsetof(_JobTransferFixedRecord, IdFieldString) == 116);
static_assert(offsetof(_JobTransferFixedRecord, RecordString) == 142);
static_assert(offsetof(_JobTransferFixedRecord, LogonDelay) == 168);
static_assert(offsetof(_JobTransferFixedRecord, RecordDelay) == 170);
static_assert(offsetof(_JobTransferFixedRecord, OnMaxRecord) == 172);
static_assert(offsetof(_JobTransferFixedRecord, NextJobString) == 176);
static_assert(offsetof(_JobTransferFixedRecord, JobsSessionTotal) == 202);
static_assert(offsetof(_JobTransferFixedRecord, JobsSessionWhat) == 204);
static_assert(offsetof(_JobTransferFixedRecord, HandshakeTimeout) == 206);
static_assert(offsetof(_JobTransferFixedRecord, JobsPerTape) == 209);
static_assert(offsetof(_JobTransferFixedRecord, SecondsPerTape) == 210);
static_assert(offsetof(_JobTransferFixedRecord, TapeChangeString) == 212);
static_assert(offsetof(_JobTransferFixedRecord, RedialDelay) == 238);
static_assert(offsetof(_JobTransferFixedRecord, RedialRetries) == 240);
static_assert(offsetof(_JobTransferFixedRecord, DisconnectString) == 241);
static_assert(offsetof(_JobTransferFixedRecord, ExternalLeechFilename) == 267);
static_assert(offsetof(_JobTransferFixedRecord, LineNeeds) == 348);
static_assert(offsetof(_JobTransferFixedRecord, MarkTransMask) == 349);
static_assert(offsetof(_JobTransferFixedRecord, UseSystemPointer) == 352);
static_assert(offsetof(_JobTransferFixedRecord, UseSystemChannel) == 356);
static_assert(offsetof(_JobTransferFixedRecord, LeechField1) == 358);
static_assert(offsetof(_JobTransferFixedRecord, LeechField6) == 488);
static_assert(offsetof(_JobTransferFixedRecord, VoiceUserBioPointer) == 516);
static_assert(offsetof(_JobTransferFixedRecord, Unused2) == 520);
static_assert(offsetof(_JobTransferFixedRecord, LogonResponseTones) == 522);
static_assert(offsetof(_JobTransferFixedRecord, IdResponseTones) == 533);
static_assert(offsetof(_JobTransferFixedRecord, RecordResponseTones) == 544);
static_assert(offsetof(_JobTransferFixedRecord, NextJobResponseTones) == 555);
static_assert(offsetof(_JobTransferFixedRecord, DJTConnectionRequirements) == 566);
static_assert(offsetof(_JobTransferFixedRecord, DJTRASConnectionName) == 568);
static_assert(offsetof(_JobTransferFixedRecord, DJTBlockSize) == 600);
static_assert(offsetof(_JobTransferFixedRecord, DJTBlockDelay) == 604);
static_assert(offsetof(_JobTransferFixedRecord, TargetDJTNetworkAddress) == 608);
static_assert(offsetof(_JobTransferFixedRecord, TargetDJTProtocol) == 639);
static_assert(offsetof(_JobTransferFixedRecord, Unused3) == 640);
static_assert(offsetof(_JobTransferFixedRecord, TargetDJTAccountId) == 644);
static_assert(offsetof(_JobTransferFixedRecord, TargetDJTOSLogin) == 670);
static_assert(offsetof(_JobTransferFixedRecord, TargetDJTOSPassword) == 696);
static_assert(offsetof(_JobTransferFixedRecord, TargetDJTOSDomain) == 722);
static_assert(offsetof(_JobTransferFixedRecord, DJTAutoStatusUpdates) == 748);
static_assert(offsetof(_JobTransferFixedRecord, DJTStayConnectedForever) == 751);
static_assert(offsetof(_JobTransferFixedRecord, FieldMap1) == 752);
static_assert(offsetof(_JobTransferFixedRecord, FieldMap6) == 757);
static_assert(offsetof(_JobTransferFixedRecord, FieldStatic1) == 758);
static_assert(offsetof(_JobTransferFixedRecord, FieldStatic6) == 888);
static_assert(offsetof(_JobTransferFixedRecord, MaintainOriginalTargetTime) == 914);
static_assert(offsetof(_JobTransferFixedRecord, HeaderSilenceTimeout) == 916);
static_assert(offsetof(_JobTransferFixedRecord, HeaderPlayTimeout) == 918);
static_assert(offsetof(_JobTransferFixedRecord, OverwriteSourceDateClosed) == 920);
static_assert(offsetof(_JobTransferFixedRecord, TargetDJTAccountSiteString) == 921);
static_assert(offsetof(_JobTransferFixedRecord, P_Site) == 948);
static_assert(offsetof(_JobTransferFixedRecord, UserTypeToSync) == 952);

// Records of the server connection's client, user and administration
// procedures.  Gaps are alignment bytes that carry no value (senders zero
// them).
#pragma pack(push, 1)

// One row of a client list.
struct _ClientInfoBlock {
    char RegistrationName[101];
    // The name ends at 100, and three bytes lead to the long at 104. In this packed region the
    // gaps are members, so a member-wise clear reaches them, unlike the holes of
    // _JobTransferFixedRecord.
    char gap101[3];
    int32_t Token;
    int32_t ClientType;
    int16_t Status;
    char gap114[2];
    _qdTIMESTAMP_STRUCT Registered;
    // This slot and LoginName have 16 bytes each, 15 characters when a zero closes the text. They
    // are narrower than the 26-byte id texts of the job records, so a copy between them needs this
    // width as its limit.
    char ComputerName[16];
    char LoginName[16];
    // A number at the end of a Text, Value, Flag or Time name in the records from here on is the
    // member's byte offset and tells nothing of the content. Moving such a member makes its name
    // wrong as well as its assert.
    char Text164[41];
    char gap205[3];
    int32_t Value208;
};
static_assert(sizeof(_ClientInfoBlock) == 212);
static_assert(offsetof(_ClientInfoBlock, Token) == 104);
static_assert(offsetof(_ClientInfoBlock, ClientType) == 108);
static_assert(offsetof(_ClientInfoBlock, Status) == 112);
static_assert(offsetof(_ClientInfoBlock, Registered) == 116);
static_assert(offsetof(_ClientInfoBlock, ComputerName) == 132);
static_assert(offsetof(_ClientInfoBlock, LoginName) == 148);
static_assert(offsetof(_ClientInfoBlock, Text164) == 164);
static_assert(offsetof(_ClientInfoBlock, Value208) == 208);

// The database login the server hands out.
struct _SQLLoginBlock {
    // Five texts without a gap, each starting where the one before ends: 0, 21, 42, 73 and 134.
    // The last ends at 194, so a single byte brings the long to 196.
    char Text0[21];
    char Text21[21];
    char Text42[31];
    char Text73[61];
    char Text134[61];
    char gap195[1];
    int32_t Value196;
};
static_assert(sizeof(_SQLLoginBlock) == 200);
static_assert(offsetof(_SQLLoginBlock, Text21) == 21);
static_assert(offsetof(_SQLLoginBlock, Text42) == 42);
static_assert(offsetof(_SQLLoginBlock, Text73) == 73);
static_assert(offsetof(_SQLLoginBlock, Text134) == 134);
static_assert(offsetof(_SQLLoginBlock, Value196) == 196);

// One row of the server's thread list.
struct _ExportableThreadInfo {
    int32_t Value0;
    int32_t Value4;
    int32_t Value8;
    _qdTIMESTAMP_STRUCT Started;
    // 50 bytes from 28 end at 77, and the two gap bytes round the row up to 80. In an array the
    // longs of the next row then start on a multiple of 4 again.
    char Name[50];
    char gap78[2];
};
static_assert(sizeof(_ExportableThreadInfo) == 80);
static_assert(offsetof(_ExportableThreadInfo, Started) == 12);
static_assert(offsetof(_ExportableThreadInfo, Name) == 28);

// One row of the server's synchronisation-object list.
struct _ExportableSyncObjectInfo {
    int32_t Value0;
    int32_t Value4;
    uint8_t Flag8;
    // One flag byte at 8 and these three put the stamp at 12, the same offset as Started in
    // _ExportableThreadInfo.
    char gap9[3];
    _qdTIMESTAMP_STRUCT Created;
    char Text28[120];
    char Text148[120];
    int32_t Value268;
    // The long before it ends at 271 and this text at 371. The row's 372 bytes are already a
    // multiple of 4, so it needs no closing gap.
    char Text272[100];
};
static_assert(sizeof(_ExportableSyncObjectInfo) == 372);
static_assert(offsetof(_ExportableSyncObjectInfo, Created) == 12);
static_assert(offsetof(_ExportableSyncObjectInfo, Text28) == 28);
static_assert(offsetof(_ExportableSyncObjectInfo, Text148) == 148);
static_assert(offsetof(_ExportableSyncObjectInfo, Value268) == 268);
static_assert(offsetof(_ExportableSyncObjectInfo, Text272) == 272);

// A removable database to load or unload.
struct _LoadRemovableDatabaseData {
    int32_t Value0;
    // The same shape comes twice: a 106-byte text with a two-byte gap, 108 bytes together, and
    // then a long. So 4 + 108 = 112 and 116 + 108 = 224. The third text is 61 bytes wide and needs
    // three gap bytes instead, 228 + 61 + 3 = 292.
    char Text4[106];
    char gap110[2];
    int32_t Value112;
    char Text116[106];
    char gap222[2];
    int32_t Value224;
    char Text228[61];
    char gap289[3];
    int32_t Value292;
};
static_assert(sizeof(_LoadRemovableDatabaseData) == 296);
static_assert(offsetof(_LoadRemovableDatabaseData, Value112) == 112);
static_assert(offsetof(_LoadRemovableDatabaseData, Text116) == 116);
static_assert(offsetof(_LoadRemovableDatabaseData, Value224) == 224);
static_assert(offsetof(_LoadRemovableDatabaseData, Text228) == 228);
static_assert(offsetof(_LoadRemovableDatabaseData, Value292) == 292);

// One row of the server's RPC statistics.
struct _RPCStatsData {
    char Name[120];
    // The name's 120 bytes are a multiple of 4, so the row runs on without a gap: 120, 124, 140
    // and 144, with its end at 148.
    int32_t Calls;
    _qdTIMESTAMP_STRUCT Last;
    int32_t Value140;
    int32_t Value144;
};
static_assert(sizeof(_RPCStatsData) == 148);
static_assert(offsetof(_RPCStatsData, Calls) == 120);
static_assert(offsetof(_RPCStatsData, Last) == 124);
static_assert(offsetof(_RPCStatsData, Value140) == 140);
static_assert(offsetof(_RPCStatsData, Value144) == 144);

// One user of a user synchronisation: eight texts and a flag, packed at
// 489-byte steps in arrays.
struct ZAV_USERBLOCK {
    // Text n starts at 61 * n, so the eighth ends at 487 and Flag follows at 488. The odd record
    // size puts user 1 of an array at 489 and user 2 at 978; the members are single bytes, which
    // need no alignment.
    char Text[8][61];
    uint8_t Flag;
};
// A gap that rounded the size up to 492 would put user 1 three bytes too far on, user 2 six, and
// so forth, while the offset of Flag stayed right.
static_assert(sizeof(ZAV_USERBLOCK) == 489);
static_assert(offsetof(ZAV_USERBLOCK, Flag) == 488);

// ---- Jobs, audio download, locks and accession numbers ----

// The criteria of a job search.
struct _SearchBlockDef {
    char Text0[31];
    char Text31[31];
    // Field n starts at 62 + 31 * n, the last at 217. These slots are 31 bytes wide against 26 in
    // a job row, so a text that fits here may be too long for the row's field.
    char Field[6][31];
    char Text248[31];
    char Text279[31];
    // Text279 ends at 309, and two bytes lead to the long at 312. The single flag at 316 needs
    // three more before the long at 320.
    char gap310[2];
    int32_t Value312;
    uint8_t Flag316;
    char gap317[3];
    int32_t Value320;
    int32_t Value324;
};
static_assert(sizeof(_SearchBlockDef) == 328);
static_assert(offsetof(_SearchBlockDef, Text31) == 31);
static_assert(offsetof(_SearchBlockDef, Field) == 62);
static_assert(offsetof(_SearchBlockDef, Text248) == 248);
static_assert(offsetof(_SearchBlockDef, Text279) == 279);
static_assert(offsetof(_SearchBlockDef, Value312) == 312);
static_assert(offsetof(_SearchBlockDef, Flag316) == 316);
static_assert(offsetof(_SearchBlockDef, Value320) == 320);
static_assert(offsetof(_SearchBlockDef, Value324) == 324);

// One row of the list of locked jobs; a row is keyed by its job id and
// its set number.
struct _ExportableLockedJobsInfo {
    char Holder[128];
    int16_t Value128;
    char gap130[2];
    // Signed here and unsigned in _AudioFixedRecord. An id above 2147483647 reads as negative in
    // this type, so compare the two as the same 32-bit type.
    int32_t JobId;
    _qdTIMESTAMP_STRUCT Locked;
    uint8_t Flag152;
    char gap153[3];
    // Needed beside JobId to name a row: job 7 in set 1 and job 7 in set 2 are two rows, and a
    // look-up by job id alone may return the wrong one.
    int32_t SetNumber;
    int32_t Value160;
};
static_assert(sizeof(_ExportableLockedJobsInfo) == 164);
static_assert(offsetof(_ExportableLockedJobsInfo, Value128) == 128);
static_assert(offsetof(_ExportableLockedJobsInfo, JobId) == 132);
static_assert(offsetof(_ExportableLockedJobsInfo, Locked) == 136);
static_assert(offsetof(_ExportableLockedJobsInfo, Flag152) == 152);
static_assert(offsetof(_ExportableLockedJobsInfo, SetNumber) == 156);
static_assert(offsetof(_ExportableLockedJobsInfo, Value160) == 160);

// One row of the list of locked objects.
struct _ExportableLockedObjectInfo {
    int32_t Kind;
    int32_t ObjectId;
    int32_t Value8;
    _qdTIMESTAMP_STRUCT Locked;
    // 31 bytes here against 128 in _ExportableLockedJobsInfo, so a holder that fits there may not
    // fit here.
    char Holder[31];
    char Text59[16];
    char Text75[16];
    // 28 + 31 + 16 + 16 = 91, and one more byte makes 92, which keeps the longs of the next row in
    // an array on multiples of 4.
    char gap91[1];
};
static_assert(sizeof(_ExportableLockedObjectInfo) == 92);
static_assert(offsetof(_ExportableLockedObjectInfo, ObjectId) == 4);
static_assert(offsetof(_ExportableLockedObjectInfo, Value8) == 8);
static_assert(offsetof(_ExportableLockedObjectInfo, Locked) == 12);
static_assert(offsetof(_ExportableLockedObjectInfo, Holder) == 28);
static_assert(offsetof(_ExportableLockedObjectInfo, Text59) == 59);
static_assert(offsetof(_ExportableLockedObjectInfo, Text75) == 75);

// A report of the radiology information system interface.
struct _RISReportData {
    int32_t Value0;
    // Seven texts follow without a gap, each at the sum of what lies before it: 4 + 27 = 31, 31 +
    // 17 = 48, 48 + 12 = 60, 60 + 102 = 162, 162 + 102 = 264 and 264 + 32 = 296. The last ends at
    // 322, and gap323 brings the long to 324.
    char Text4[27];
    char Text31[17];
    char Text48[12];
    char Text60[102];
    char Text162[102];
    char Text264[32];
    char Text296[27];
    char gap323[1];
    int32_t Value324;
};
static_assert(sizeof(_RISReportData) == 328);
static_assert(offsetof(_RISReportData, Text4) == 4);
static_assert(offsetof(_RISReportData, Text31) == 31);
static_assert(offsetof(_RISReportData, Text48) == 48);
static_assert(offsetof(_RISReportData, Text60) == 60);
static_assert(offsetof(_RISReportData, Text162) == 162);
static_assert(offsetof(_RISReportData, Text264) == 264);
static_assert(offsetof(_RISReportData, Text296) == 296);
static_assert(offsetof(_RISReportData, Value324) == 324);

// One job found for an accession number.
struct _RISIJobIdList {
    // Two longs and no gap, so entry n of a list starts at 8 * n. The id is signed, as in
    // _ExportableLockedJobsInfo.
    int32_t JobId;
    int32_t Value4;
};
static_assert(sizeof(_RISIJobIdList) == 8);
static_assert(offsetof(_RISIJobIdList, Value4) == 4);

// A remote dictation's block.
struct _RemoteDictationBlock {
    int16_t Value0;
    char Text2[26];
    char Text28[26];
    char Text54[9];
    // The nine bytes of Text54 put this array on the odd offset 63. Field n starts at 63 + 26 * n,
    // the last at 193, and its end at 218 is why one gap byte is enough before the two-byte value
    // at 220.
    char Field[6][26];
    char gap219[1];
    int16_t Value220;
    // Value220 has two bytes and a long follows, so two bytes are needed to reach 224.
    char gap222[2];
    int32_t Value224;
    int32_t Value228;
};
static_assert(sizeof(_RemoteDictationBlock) == 232);
static_assert(offsetof(_RemoteDictationBlock, Text2) == 2);
static_assert(offsetof(_RemoteDictationBlock, Text28) == 28);
static_assert(offsetof(_RemoteDictationBlock, Text54) == 54);
static_assert(offsetof(_RemoteDictationBlock, Field) == 63);
static_assert(offsetof(_RemoteDictationBlock, Value220) == 220);
static_assert(offsetof(_RemoteDictationBlock, Value224) == 224);
static_assert(offsetof(_RemoteDictationBlock, Value228) == 228);

// One row of a normals map.
struct _RPC_NormalMapFixedRecord {
    int32_t Value0;
    int32_t Value4;
    int32_t Value8;
    int32_t Value12;
};
static_assert(sizeof(_RPC_NormalMapFixedRecord) == 16);
// Four longs in a packed record leave no room for doubt: the last at 12 also fixes the ones at 4
// and 8.
static_assert(offsetof(_RPC_NormalMapFixedRecord, Value12) == 12);

// What the server knows of a job's related document.
struct _RelatedDocumentInfoBlock {
    uint8_t Value0;
    uint8_t Value1;
};
static_assert(sizeof(_RelatedDocumentInfoBlock) == 2);

// ---- Dictation channels, voice response and voice paths ----

// The values a caller sets on its channel: a long, a text and the six
// id-field texts, and a closing long.
struct _FieldValueBlock {
    int32_t Value0;
    char Text4[26];
    // Field n starts at 30 + 26 * n, which gives 30, 56, 82, 108, 134 and 160, the offsets of
    // Field1 to Field6 in _AudioFixedRecord. The two layouts part at 188, where this one has a
    // long and the job row a stamp.
    char Field[6][26];
    uint8_t gap186[2];
    int32_t Value188;
};
static_assert(sizeof(_FieldValueBlock) == 192);
static_assert(offsetof(_FieldValueBlock, Text4) == 4);
static_assert(offsetof(_FieldValueBlock, Field) == 30);
// Checking the last element fixes the width of the elements too: from 30 to 160 there are 130
// bytes for five texts, 26 each.
static_assert(offsetof(_FieldValueBlock, Field[5]) == 160);
static_assert(offsetof(_FieldValueBlock, Value188) == 188);

// The data of one channel: its names, state and last command, the user's
// texts and id fields, times and counters.
struct _ExternalChannelData {
    // Eight texts run from 0 to 203 without a gap, with widths 80, 21, 21, 26, 31, 9, 9 and 7. The
    // sum of 204 is even, so the two-byte Value204 follows directly; a change to one width shifts
    // all that comes after it.
    char Text0[80];
    char Text80[21];
    char Text101[21];
    char Text122[26];
    char Text148[31];
    char Text179[9];
    char Text188[9];
    char Text197[7];
    int16_t Value204;
    uint8_t Flag206;
    char Text207[31];
    char Text238[21];
    uint8_t Flag259;
    char Text260[41];
    char Text301[26];
    // The six texts cover 327 to 482, with Field[5] at 327 + 130 = 457. One gap byte then leads to
    // the long at 484.
    char Field[6][26];
    uint8_t gap483[1];
    int32_t Value484;
    char Text488[26];
    char Text514[41];
    char Text555[26];
    // Text488, Text514 and Text555 take 26 + 41 + 26 = 93 bytes and end at 580, so three bytes
    // lead to the stamp at 584.
    uint8_t gap581[3];
    _qdTIMESTAMP_STRUCT Time584;
    _qdTIMESTAMP_STRUCT Time600;
    char Text616[61];
    uint8_t Flag677;
    // Text616 ends at 676 and the flag takes 677; two bytes put Time680 on a multiple of 4.
    uint8_t gap678[2];
    _qdTIMESTAMP_STRUCT Time680;
    char Text696[11];
    uint8_t gap707[1];
    int32_t Value708;
    // Three stamps in a row, 16 bytes apart, end at 759. The seven longs behind them fill 760 to
    // 787, so the record closes without a gap.
    _qdTIMESTAMP_STRUCT Time712;
    _qdTIMESTAMP_STRUCT Time728;
    _qdTIMESTAMP_STRUCT Time744;
    int32_t Values760[7];
};
static_assert(sizeof(_ExternalChannelData) == 788);
static_assert(offsetof(_ExternalChannelData, Text80) == 80);
static_assert(offsetof(_ExternalChannelData, Text101) == 101);
static_assert(offsetof(_ExternalChannelData, Text122) == 122);
static_assert(offsetof(_ExternalChannelData, Text148) == 148);
static_assert(offsetof(_ExternalChannelData, Text179) == 179);
static_assert(offsetof(_ExternalChannelData, Text188) == 188);
static_assert(offsetof(_ExternalChannelData, Text197) == 197);
static_assert(offsetof(_ExternalChannelData, Value204) == 204);
static_assert(offsetof(_ExternalChannelData, Flag206) == 206);
static_assert(offsetof(_ExternalChannelData, Text207) == 207);
static_assert(offsetof(_ExternalChannelData, Text238) == 238);
static_assert(offsetof(_ExternalChannelData, Flag259) == 259);
static_assert(offsetof(_ExternalChannelData, Text260) == 260);
static_assert(offsetof(_ExternalChannelData, Text301) == 301);
static_assert(offsetof(_ExternalChannelData, Field) == 327);
static_assert(offsetof(_ExternalChannelData, Field[5]) == 457);
static_assert(offsetof(_ExternalChannelData, Value484) == 484);
static_assert(offsetof(_ExternalChannelData, Text488) == 488);
static_assert(offsetof(_ExternalChannelData, Text514) == 514);
static_assert(offsetof(_ExternalChannelData, Text555) == 555);
static_assert(offsetof(_ExternalChannelData, Time584) == 584);
static_assert(offsetof(_ExternalChannelData, Time600) == 600);
static_assert(offsetof(_ExternalChannelData, Text616) == 616);
static_assert(offsetof(_ExternalChannelData, Flag677) == 677);
static_assert(offsetof(_ExternalChannelData, Time680) == 680);
static_assert(offsetof(_ExternalChannelData, Text696) == 696);
static_assert(offsetof(_ExternalChannelData, Value708) == 708);
static_assert(offsetof(_ExternalChannelData, Time712) == 712);
static_assert(offsetof(_ExternalChannelData, Time728) == 728);
static_assert(offsetof(_ExternalChannelData, Time744) == 744);
static_assert(offsetof(_ExternalChannelData, Values760) == 760);

// The server's performance counters.
struct _CounterCollectionBlock {
    // 27 longs take 108 bytes and the three stamps behind them 48, which leads to 156. One more
    // counter here would move everything behind it by 4 and make the offsets in the member names
    // wrong.
    int32_t Counts[27];
    _qdTIMESTAMP_STRUCT Times108[3];
    int32_t Values156[3];
    uint8_t Flag168;
    uint8_t gap169[3];
    // From here one shape comes three times: two longs and a stamp, 24 bytes together, at 172, 196
    // and 220. The third ends at 243.
    int32_t Values172[2];
    _qdTIMESTAMP_STRUCT Time180;
    int32_t Values196[2];
    _qdTIMESTAMP_STRUCT Time204;
    int32_t Values220[2];
    _qdTIMESTAMP_STRUCT Time228;
    char Text244[35];
    char Text279[35];
    // Two texts of 35 bytes make 70, so the second ends at 313 and two bytes lead to the stamps at
    // 316.
    uint8_t gap314[2];
    _qdTIMESTAMP_STRUCT Times316[5];
    // A pair of longs and a series of 24, 26 * 4 = 104 bytes, comes twice: at 396 and at 500. The
    // second ends where the twelve closing stamps begin, 500 + 104 = 604.
    int32_t Values396[2];
    int32_t Series404[24];
    int32_t Values500[2];
    int32_t Series508[24];
    _qdTIMESTAMP_STRUCT Times604[12];
};
static_assert(sizeof(_CounterCollectionBlock) == 796);
static_assert(offsetof(_CounterCollectionBlock, Times108) == 108);
static_assert(offsetof(_CounterCollectionBlock, Values156) == 156);
static_assert(offsetof(_CounterCollectionBlock, Flag168) == 168);
static_assert(offsetof(_CounterCollectionBlock, Values172) == 172);
static_assert(offsetof(_CounterCollectionBlock, Time180) == 180);
static_assert(offsetof(_CounterCollectionBlock, Values196) == 196);
static_assert(offsetof(_CounterCollectionBlock, Time204) == 204);
static_assert(offsetof(_CounterCollectionBlock, Values220) == 220);
static_assert(offsetof(_CounterCollectionBlock, Time228) == 228);
static_assert(offsetof(_CounterCollectionBlock, Text244) == 244);
static_assert(offsetof(_CounterCollectionBlock, Text279) == 279);
static_assert(offsetof(_CounterCollectionBlock, Times316) == 316);
static_assert(offsetof(_CounterCollectionBlock, Values396) == 396);
static_assert(offsetof(_CounterCollectionBlock, Series404) == 404);
static_assert(offsetof(_CounterCollectionBlock, Values500) == 500);
static_assert(offsetof(_CounterCollectionBlock, Series508) == 508);
static_assert(offsetof(_CounterCollectionBlock, Times604) == 604);
// The last of the twelve stamps: 604 + 11 * 16 = 780, and its 16 bytes end the block at 796.
static_assert(offsetof(_CounterCollectionBlock, Times604[11]) == 780);

// One step of a voice path: a text and a value.
struct _RPC_VoicePathStep {
    char Text[46];
    uint8_t gap46[2];
    // The offset 48 and the step size of 56 are both multiples of 8. In an array whose first step
    // is aligned, the Value of the later steps is aligned too.
    double Value;
};
static_assert(sizeof(_RPC_VoicePathStep) == 56);
static_assert(offsetof(_RPC_VoicePathStep, Value) == 48);

// One voice path: an id, a name, a flag and ten steps.  The record holds
// doubles and is aligned to 8 bytes.
struct alignas(8) _RPC_VoicePathFixedRecord {
    int32_t Value0;
    char Text4[21];
    uint8_t Flag25;
    // Flag25 ends the first 26 bytes; six more lead to 32, a multiple of 8, so the doubles inside
    // Steps lie at 80, 136 and so on in steps of 56.
    uint8_t gap26[6];
    // Step n starts at 32 + 56 * n: step 1 at 88 and step 9 at 536. The array ends at 591,
    // directly before Value592.
    _RPC_VoicePathStep Steps[10];
    int32_t Value592;
    // An alignment of 8 would make the compiler round 596 up to 600 in any case. Naming the four
    // bytes makes them a member that can be cleared like the other gaps.
    uint8_t gap596[4];
};
static_assert(sizeof(_RPC_VoicePathFixedRecord) == 600);
// pack(1) lowers the alignment of the members to 1, and alignas(8) sets that of the whole record
// to 8. A lost alignas would show in this check alone, because the size and the offsets would stay
// the same.
static_assert(alignof(_RPC_VoicePathFixedRecord) == 8);
static_assert(offsetof(_RPC_VoicePathFixedRecord, Text4) == 4);
static_assert(offsetof(_RPC_VoicePathFixedRecord, Flag25) == 25);
static_assert(offsetof(_RPC_VoicePathFixedRecord, Steps) == 32);
static_assert(offsetof(_RPC_VoicePathFixedRecord, Steps[1]) == 88);
static_assert(offsetof(_RPC_VoicePathFixedRecord, Steps[9]) == 536);
static_assert(offsetof(_RPC_VoicePathFixedRecord, Steps[0].Value) == 80);
static_assert(offsetof(_RPC_VoicePathFixedRecord, Value592) == 592);

// What the server sums up for one voice-response client.
struct _VRClientSummaryBlock {
    int16_t Value0;
    uint8_t gap2[2];
    // Two blocks of 30 longs, 120 bytes each: 4 + 120 = 124 and 124 + 120 = 244. Element n of the
    // first lies at 4 + 4 * n, and the element with the same index in the second 120 bytes further
    // on.
    int32_t Values4[30];
    int32_t Values124[30];
    int32_t Value244;
};
static_assert(sizeof(_VRClientSummaryBlock) == 248);
static_assert(offsetof(_VRClientSummaryBlock, Values4) == 4);
static_assert(offsetof(_VRClientSummaryBlock, Values124) == 124);
static_assert(offsetof(_VRClientSummaryBlock, Value244) == 244);

// ---- Job-transfer, transfer-target, transcoder and voice-response services ----

// The description of one job transfer, validation or user synchronisation
// for the job-transfer service, sent whole.  The services give the fields
// their meaning; this system only carries them.  Texts are NUL-terminated
// within their width; gaps carry no data (senders zero them).
struct _DJTControlBlock {
    // The width includes the NUL, so 81 bytes hold at most 80 characters. The first five texts
    // follow without a gap, 81 + 41 + 81 + 41 + 26 = 270, and two bytes then lead to the long at
    // 272.
    char Text0[81];
    char Text81[41];
    char Text122[81];
    char Text203[41];
    char Text244[26];
    char gap270[2];
    int32_t Value272;
    char Text276[26];
    char gap302[2];
    int32_t Value304;
    int32_t Value308;
    int32_t Value312;
    char Text316[51];
    // This single byte follows the 51-byte text at 316 and fills 367, so the two shorts start at
    // 368 without a gap.
    char Char367;
    int16_t Short368;
    int16_t Short370;
    char Char372;
    char gap373[1];
    int16_t Short374;
    char Text376[81];
    char gap457[3];
    int32_t Value460;
    char Text464[26];
    char Text490[26];
    char Text516[26];
    char Text542[26];
    char Text568[26];
    // Five texts of 26 bytes end at 593, and these six bytes lead to the long at 600, so no gap is
    // needed. This is not one of the Text members, so do not count on a terminating zero in it.
    char Chars594[6];
    int32_t Value600;
    char Char604;
    char Text605[26];
    char gap631[1];
};
// The block is sent whole, so its size matters as much as its offsets. A byte added at the end
// moves no member and would be noticed only here.
static_assert(sizeof(_DJTControlBlock) == 632);
static_assert(offsetof(_DJTControlBlock, Text81) == 81);
static_assert(offsetof(_DJTControlBlock, Text122) == 122);
static_assert(offsetof(_DJTControlBlock, Text203) == 203);
static_assert(offsetof(_DJTControlBlock, Text244) == 244);
static_assert(offsetof(_DJTControlBlock, Value272) == 272);
static_assert(offsetof(_DJTControlBlock, Text276) == 276);
static_assert(offsetof(_DJTControlBlock, Value304) == 304);
static_assert(offsetof(_DJTControlBlock, Value308) == 308);
static_assert(offsetof(_DJTControlBlock, Value312) == 312);
static_assert(offsetof(_DJTControlBlock, Text316) == 316);
static_assert(offsetof(_DJTControlBlock, Char367) == 367);
static_assert(offsetof(_DJTControlBlock, Short368) == 368);
static_assert(offsetof(_DJTControlBlock, Short370) == 370);
static_assert(offsetof(_DJTControlBlock, Char372) == 372);
static_assert(offsetof(_DJTControlBlock, Short374) == 374);
static_assert(offsetof(_DJTControlBlock, Text376) == 376);
static_assert(offsetof(_DJTControlBlock, Value460) == 460);
static_assert(offsetof(_DJTControlBlock, Text464) == 464);
static_assert(offsetof(_DJTControlBlock, Text490) == 490);
static_assert(offsetof(_DJTControlBlock, Text516) == 516);
static_assert(offsetof(_DJTControlBlock, Text542) == 542);
static_assert(offsetof(_DJTControlBlock, Text568) == 568);
static_assert(offsetof(_DJTControlBlock, Chars594) == 594);
static_assert(offsetof(_DJTControlBlock, Value600) == 600);
static_assert(offsetof(_DJTControlBlock, Char604) == 604);
static_assert(offsetof(_DJTControlBlock, Text605) == 605);

// ---- Job transfer, library transfer, the sibling family, provider roles and profile items ----

// One entry of the server's job-transfer validation list: six longs whose
// meaning is the server's.
struct _RPC_DJTValidationFixedRecord {
    // Six longs without a gap: Value[n] lies at 4 * n, and entry 2 of a list starts at 48.
    int32_t Value[6];
};
static_assert(sizeof(_RPC_DJTValidationFixedRecord) == 24);
static_assert(offsetof(_RPC_DJTValidationFixedRecord, Value[5]) == 20);

// The search block of the sibling family's self-assignment: nine texts of
// 121 bytes.  A first text "use pool in user profile" stands for the pool
// of the user's profile.
struct APISearchBlockDef {
    // A slot holds 120 characters and a zero, and text n starts at 121 * n, the last at 968. The
    // special pool text counts only in Text[0].
    char Text[9][121];
};
static_assert(sizeof(APISearchBlockDef) == 1089);
static_assert(offsetof(APISearchBlockDef, Text[1]) == 121);
static_assert(offsetof(APISearchBlockDef, Text[8]) == 968);

#pragma pack(pop)

// ---------------------------------------------------------------------------
// User rights: the record that the server sends at logon, made of the
// administrative group's row, the user's row and one site row, 1184 bytes,
// text in fixed zero-terminated slots.  The first 668 bytes alone are the
// group record.  The database library asserts each part against the
// columns of AdminGroup, VoiceUserBio and Site.
// ---------------------------------------------------------------------------

constexpr int ZAV_RIGHTS_RECORD_SIZE = 1184;
// The offset of the user part as well as the size of the group row: 668 bytes of group, 400 of
// user and 116 of site make 1184. A buffer of this size takes a group row but not a whole rights
// record.
constexpr int ZAV_ADMIN_GROUP_RECORD_SIZE = 668;
// Sets the length of FieldSubst and MaskField in the group row and of Field in
// _PermissionMaskStruct. A change resizes the record exchanged with the server, not just a limit
// in this program.
constexpr int ZAV_ID_FIELDS = 6;
constexpr int ZAV_FIELD_SUBST_SIZE = 21;
// The group row writes the same width as a plain 31, so a change here has to be made there too.
constexpr int ZAV_PERMISSION_MASK_SIZE = 31;
// Four masks for sites and user ids and six for the fields.
constexpr int ZAV_PERMISSION_MASKS = 10;

#pragma pack(push, 1)

// The group's row of the AdminGroup table, as the server sends it.
struct _RPC_AdminGroupFixedRecord {
    int32_t UniqueId;
    char Name[21];
    char Description[61];
    char pad86[2];
    int32_t Administrator;
    uint32_t Docketry;          // kind 0, word kind 1
    // Kind 1 is spread over four words that do not lie together: 96, 568, 576 and 580, with
    // PermKind3 at 572 in between. Pick each by its member name; a pointer stepped on from this
    // word reaches PermKind2 next.
    uint32_t PermKind1Word1;    // kind 1, word kind 1
    uint32_t PermKind2;         // kind 2
    char FieldSubst[ZAV_ID_FIELDS][ZAV_FIELD_SUBST_SIZE];
    char PasswordType;
    // Ten masks of 31 bytes without a gap begin here: 231, 262, 293, 324 and then MaskField from
    // 355 to 540. Order and widths are those of _PermissionMaskStruct, 310 bytes in both.
    char MaskDictatorSite[31];
    char MaskDictatorUserid[31];
    char MaskTranscriptionistSite[31];
    char MaskTranscriptionistUserid[31];
    char MaskField[ZAV_ID_FIELDS][31];
    char pad541[3];
    int32_t InActivityTMO;
    // A single byte in front of a long takes three pad bytes, here at 549 and again behind Status
    // at 557.
    char IsPersonalized;
    char pad549[3];
    int32_t DerivedFrom;
    char Status;
    char pad557[3];
    uint32_t PermKind10;
    uint32_t PermOther564;
    uint32_t PermKind1Word2;
    uint32_t PermKind3;
    uint32_t PermKind1Word3;
    // One word serves two kinds, so a bit changed for kind 13 is changed for kind 1 as well.
    uint32_t PermKind1Word4;    // also kind 13
    uint32_t PermKind4;
    uint32_t PermKind8;
    uint32_t PermOther592[2];
    // The words are not in the order of their kinds: 9 lies at 600 ahead of 5 at 604, and 10 as
    // far forward as 560.
    uint32_t PermKind9;
    uint32_t PermKind5;
    uint32_t Reserved608;
    int32_t PasswordNoExpire;
    int32_t PasswordAllSame;
    int32_t PasswordMaxAge;
    int32_t PasswordMaxRetries;
    int32_t PasswordMinLength;
    uint32_t PermKind6And7;
    int32_t LoginLockoutLength;
    // Four single bytes fill 640 to 643, so P_Site follows at 644 without padding.
    char MultipleLogins;
    char DisconnectDormants;
    char LoginFailureDetails;
    char AutoReconnect;
    int32_t P_Site;
    uint32_t PermOther648[2];
    uint32_t PermKind11;
    uint32_t PermKind12;
    int32_t Reserved664;
};

// The logged-on user's row (first part of the VoiceUserBio layout).
struct _SonvaleUserPart {
    // The numbers in this part's names count from the start of the whole rights record, so pad668
    // is at offset 0 of this struct. Its four bytes move the row to 672; that and the double
    // Weighting at 816 are multiples of 8.
    char pad668[4];
    int32_t UniqueId;
    char FirstName[21];
    char LastName[21];
    char PhoneNumber[21];
    char FaxNumber[21];
    char UserId[26];
    char Password[26];
    int32_t Site;
    double Weighting;
    char PasswordRetries;
    char PasswordTimeout;
    int16_t GetProfileTimeout;
    // Two single bytes and a short fill the four bytes from 824, so these nine longs start at 828
    // and end at 863.
    int32_t Profile[9];
    char EmailAddress[51];
    char FBDSubdirectory[51];
    char UploadFerraneLog;
    char ImportAccountName[61];
    char AdminPassword[16];
    char AdminStatus;
    char pad1045[3];
    int32_t AdminGroupPointer;
    int32_t AdminPasswordAge;
    int32_t FailedAdminLogins;
    int32_t TimeLockedOut;
    int32_t Reserved1064;
};

// One site row (first part of the Site layout).
struct _SonvaleSitePart {
    // As in the user part, four bytes bring the row itself to a multiple of 8: 1068 + 4 = 1072.
    char pad1068[4];
    int32_t UniqueId;
    char Id[26];
    char Name[41];
    // Id and Name take 26 + 41 = 67 bytes from 1076 and end at 1142. This byte fills 1143, so the
    // eight settings start at 1144 without a pad.
    char VisibilityFlag;
    int32_t Setting[8];
    int32_t Reserved1176;
    char pad1180[4];
};

// Lays the three parts end to end. Each is packed, so the compiler puts nothing between them, and
// their order is fixed: with User and Site exchanged, the asserts at 668 and 1068 would fail.
struct _SonvaleSecurityRecord {
    _RPC_AdminGroupFixedRecord Group;
    _SonvaleUserPart User;
    _SonvaleSitePart Site;
};

#pragma pack(pop)

// The ten search masks of a group, in record order.
struct _PermissionMaskStruct {
    // Declared outside the packed region and still without padding, because its members are all
    // char arrays. Its size check would fail if a member of another type were added.
    char DictatorSite[ZAV_PERMISSION_MASK_SIZE];
    char DictatorUserid[ZAV_PERMISSION_MASK_SIZE];
    char TranscriptionistSite[ZAV_PERMISSION_MASK_SIZE];
    char TranscriptionistUserid[ZAV_PERMISSION_MASK_SIZE];
    char Field[ZAV_ID_FIELDS][ZAV_PERMISSION_MASK_SIZE];
};

// Takes a nested member such as User.Site as well, since it hands the name to offsetof unchanged.
// A failed check names the place in its message, as in "_SonvaleSecurityRecord.User is not at
// 668". The macro is undefined again after its last use so that it does not reach the files that
// include this header.
#define ZAV_RIGHTS_AT(type, member, offset) \
    static_assert(offsetof(type, member) == (offset), #type "." #member " is not at " #offset)

static_assert(sizeof(_RPC_AdminGroupFixedRecord) == ZAV_ADMIN_GROUP_RECORD_SIZE);
// The total alone would not do, because one slot too wide and another too narrow cancel out. The
// offsets that follow pin down the members one by one.
static_assert(sizeof(_SonvaleSecurityRecord) == ZAV_RIGHTS_RECORD_SIZE);
static_assert(sizeof(_PermissionMaskStruct) == ZAV_PERMISSION_MASKS * ZAV_PERMISSION_MASK_SIZE);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, UniqueId, 0);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Name, 4);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Description, 25);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Administrator, 88);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Docketry, 92);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind1Word1, 96);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind2, 100);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, FieldSubst, 104);
// 104 + 6 * 21 = 230, so this line fails when ZAV_ID_FIELDS or ZAV_FIELD_SUBST_SIZE changes.
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordType, 230);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskDictatorSite, 231);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskDictatorUserid, 262);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskTranscriptionistSite, 293);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskTranscriptionistUserid, 324);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskField, 355);
// 355 + 6 * 31 = 541, and the three pad bytes make 544.
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, InActivityTMO, 544);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, IsPersonalized, 548);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, DerivedFrom, 552);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Status, 556);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind10, 560);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermOther564, 564);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind1Word2, 568);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind3, 572);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind1Word3, 576);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind1Word4, 580);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind4, 584);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind8, 588);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermOther592, 592);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind9, 600);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind5, 604);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Reserved608, 608);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordNoExpire, 612);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordAllSame, 616);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordMaxAge, 620);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordMaxRetries, 624);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordMinLength, 628);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind6And7, 632);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, LoginLockoutLength, 636);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MultipleLogins, 640);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, DisconnectDormants, 641);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, LoginFailureDetails, 642);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, AutoReconnect, 643);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, P_Site, 644);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermOther648, 648);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind11, 656);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind12, 660);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Reserved664, 664);
// From here on the offsets count from the start of the whole record, so they check the parts in
// front as well: User is at 668 only while the group row has that size.
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User, 668);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.UniqueId, 672);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.FirstName, 676);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.LastName, 697);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.PhoneNumber, 718);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.FaxNumber, 739);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.UserId, 760);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Password, 786);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Site, 812);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Weighting, 816);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.PasswordRetries, 824);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.PasswordTimeout, 825);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.GetProfileTimeout, 826);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Profile, 828);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.EmailAddress, 864);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.FBDSubdirectory, 915);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.UploadFerraneLog, 966);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.ImportAccountName, 967);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.AdminPassword, 1028);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.AdminStatus, 1044);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.AdminGroupPointer, 1048);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.AdminPasswordAge, 1052);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.FailedAdminLogins, 1056);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.TimeLockedOut, 1060);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Reserved1064, 1064);
// No sizeof check names the user part; this line does that work, since 1068 - 668 leaves it
// exactly 400 bytes.
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site, 1068);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.UniqueId, 1072);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.Id, 1076);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.Name, 1102);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.VisibilityFlag, 1143);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.Setting, 1144);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.Reserved1176, 1176);
// With the record size of 1184 this fixes the closing pad at four bytes.
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.pad1180, 1180);

#undef ZAV_RIGHTS_AT
