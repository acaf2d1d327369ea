// Records that the vocabulary functions read or fill: the recording-method
// row, the server's job-transfer row and the voice-path statistics.  The
// layouts are those of the server and its wire format (32-bit, naturally
// aligned, little-endian).
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstddef>

// One recording method and the wave format it records in.
struct _AlgData {
    int32_t method;          // equal to the row's index
    int32_t nameId;          // string id of the display name
    uint16_t formatTag;      // WAVEFORMATEX format tag
    uint16_t channels;
    uint32_t samplesPerSec;
    uint16_t bitsPerSample;
    uint16_t reserved;       // no meaning; kept for the layout
    uint32_t avgBytesPerSec;
    uint32_t flag;           // 0 or 1; carried for other programs
};
static_assert(sizeof(_AlgData) == 28);
static_assert(offsetof(_AlgData, formatTag) == 8);
static_assert(offsetof(_AlgData, channels) == 10);
static_assert(offsetof(_AlgData, samplesPerSec) == 12);
static_assert(offsetof(_AlgData, bitsPerSample) == 16);
static_assert(offsetof(_AlgData, avgBytesPerSec) == 20);
static_assert(offsetof(_AlgData, flag) == 24);

// One job-transfer definition: a row of the server's job-transfer table.
struct _JobTransferFixedRecord {
    int32_t UniqueId;
    char Name[31];
    uint8_t Type;
    char Phone[51];
    int16_t AnswerDelay;
    char LogonString[26];
    char IdFieldString[26];
    char RecordString[26];
    uint8_t LogonDelay;
    uint8_t IdFieldDelay;
    uint8_t RecordDelay;
    int16_t OnMaxRecord;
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
    int32_t UseSystemPointer;
    int16_t UseSystemChannel;
    char LeechField1[26];
    char LeechField2[26];
    char LeechField3[26];
    char LeechField4[26];
    char LeechField5[26];
    char LeechField6[26];
    int32_t VoiceUserBioPointer;
    uint8_t Unused2;
    uint8_t Transcode;
    char LogonResponseTones[11];
    char IdResponseTones[11];
    char RecordResponseTones[11];
    char NextJobResponseTones[11];
    int16_t DJTConnectionRequirements;
    char DJTRASConnectionName[31];
    int32_t DJTBlockSize;
    int32_t DJTBlockDelay;
    char TargetDJTNetworkAddress[31];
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
    uint8_t UserTypeToSync;
};
static_assert(sizeof(_JobTransferFixedRecord) == 956);
static_assert(offsetof(_JobTransferFixedRecord, Type) == 35);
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

// Voice-path statistics as the server computes them.
struct _VoicePathStats {
    double first;
    double second;
    double third;
    double fourth;
    int32_t flag;
    int32_t gap;
};
static_assert(sizeof(_VoicePathStats) == 40);
static_assert(alignof(_VoicePathStats) == 8);
static_assert(offsetof(_VoicePathStats, fourth) == 24);
static_assert(offsetof(_VoicePathStats, flag) == 32);
