// Rows of the main interface's procedure table: jobs, audio download, locks and accession numbers.
#pragma once

#include "rpc/main_procedure_row.h"

namespace zav_main_rows {
// This family's helpers stay in a namespace of their own.
namespace jobs_rows {

// Record and row sizes of this family's procedures.
inline constexpr uint32_t kSearchBlockSize = 328;
inline constexpr uint32_t kLockedJobRowSize = 164;
inline constexpr uint32_t kLockedObjectRowSize = 92;
inline constexpr uint32_t kRISReportSize = 328;
inline constexpr uint32_t kAccessionListSize = 472;
inline constexpr uint32_t kRISJobIdRowSize = 8;
inline constexpr uint32_t kRemoteDictationSize = 232;
inline constexpr uint32_t kNormalMapRowSize = 16;
inline constexpr uint32_t kRelatedDocumentSize = 2;

// 8: a long in, the job number out.
inline constexpr NdrParam kJobNumberParams[] = {kToken, kInU32, kOutU32};
inline constexpr ZavTunnelDescriptor kJobNumberTunnel[] = {In(1, 4), Out(2, 4)};

// 9: a long, the search block, a switch.
inline constexpr NdrParam kJobSearchParams[] = {
    kToken, kInU32, {NDR_RECORD, NDR_IN, kSearchBlockSize, 4, -1, -1}, kInU8};
inline constexpr ZavTunnelDescriptor kJobSearchTunnel[] = {In(1, 4), In(2, int32_t(kSearchBlockSize)), In(3, 1)};

// 10: a long, p3 bytes both ways, their count, a switch (the count travels
// first over the tunnel).
inline constexpr NdrParam kNextJobParams[] = {
    kToken, kInU32, {NDR_ARRAY, NDR_IN_OUT, 1, 1, 3, -1}, kInU32, kInU8};
inline constexpr ZavTunnelDescriptor kNextJobTunnel[] = {In(3, 4),          In(1, 4), InArray(2, 1, 3),
                                                         OutArray(2, 1, 3), In(4, 1)};

// 18: as 10 without the switch.
inline constexpr NdrParam kInterruptedParams[] = {kToken, kInU32, {NDR_ARRAY, NDR_IN_OUT, 1, 1, 3, -1}, kInU32};
inline constexpr ZavTunnelDescriptor kInterruptedTunnel[] = {In(3, 4), In(1, 4), InArray(2, 1, 3), OutArray(2, 1, 3)};

// 15, 16, 30: a long and a text.
inline constexpr NdrParam kU32TextParams[] = {kToken, kInU32, kInText};
inline constexpr ZavTunnelDescriptor kU32TextTunnel[] = {In(1, 4), InText(2)};

// 20: the job-data text and two numbers.
inline constexpr NdrParam kRecordEditParams[] = {kToken, kInText, kInU32, kInU32};
inline constexpr ZavTunnelDescriptor kRecordEditTunnel[] = {InText(1), In(2, 4), In(3, 4)};

// 37: kind, id, operation, the holder's name (p5 bytes), its size.
inline constexpr NdrParam kLockObjectParams[] = {
    kToken, kInU32, kInU32, kInU8, {NDR_ARRAY, NDR_OUT, 1, 1, 5, -1}, kInU32};
inline constexpr ZavTunnelDescriptor kLockObjectTunnel[] = {In(1, 4), In(2, 4), In(3, 1), OutArray(4, 1, 5), In(5, 4)};

// 40, 41: the rows (capacity p2), the capacity, the row count both ways.
inline constexpr NdrParam kLockedJobsParams[] = {
    kToken, {NDR_ARRAY, NDR_OUT, kLockedJobRowSize, 4, 2, -1}, kInU32, kInOutU32};
inline constexpr ZavTunnelDescriptor kLockedJobsTunnel[] = {
    OutArray(1, int32_t(kLockedJobRowSize), 2), In(2, 4), In(3, 4), Out(3, 4)};
inline constexpr NdrParam kLockedObjectsParams[] = {
    kToken, {NDR_ARRAY, NDR_OUT, kLockedObjectRowSize, 4, 2, -1}, kInU32, kInOutU32};
inline constexpr ZavTunnelDescriptor kLockedObjectsTunnel[] = {
    OutArray(1, int32_t(kLockedObjectRowSize), 2), In(2, 4), In(3, 4), Out(3, 4)};

// 43: a job id and its audio table index.
inline constexpr NdrParam kDeleteParams[] = {kToken, kInU32, kInU8};
inline constexpr ZavTunnelDescriptor kDeleteTunnel[] = {In(1, 4), In(2, 1)};

// 45, 93: a short and a job id.
inline constexpr NdrParam kUnlockJobParams[] = {kToken, kInU16, kInU32};
inline constexpr ZavTunnelDescriptor kUnlockJobTunnel[] = {In(1, 2), In(2, 4)};

// 46, 70: one long.
inline constexpr NdrParam kOneU32Params[] = {kToken, kInU32};
inline constexpr ZavTunnelDescriptor kOneU32Tunnel[] = {In(1, 4)};

// 49: a long, two texts, a short.
inline constexpr NdrParam kDeleteOpenParams[] = {kToken, kInU32, kInText, kInText, kInU16};
inline constexpr ZavTunnelDescriptor kDeleteOpenTunnel[] = {In(1, 4), InText(2), InText(3), In(4, 2)};

// 52, 92: the caller's value, a job id, a switch.
inline constexpr NdrParam kLockJobParams[] = {kToken, kInU32, kInU32, kInU8};
inline constexpr ZavTunnelDescriptor kLockJobTunnel[] = {In(1, 4), In(2, 4), In(3, 1)};

// 71: a long, an accession number, the report both ways, a long out.
inline constexpr NdrParam kAddAccessionParams[] = {
    kToken, kInU32, kInText, {NDR_RECORD, NDR_IN_OUT, kRISReportSize, 4, -1, -1}, kOutU32};
inline constexpr ZavTunnelDescriptor kAddAccessionTunnel[] = {
    In(1, 4), InText(2), In(3, int32_t(kRISReportSize)), Out(3, int32_t(kRISReportSize)), Out(4, 4)};

// 72: two longs, the list both ways, a status both ways.
inline constexpr NdrParam kGetAccessionParams[] = {
    kToken, kInU32, kInU32, {NDR_RECORD, NDR_IN_OUT, kAccessionListSize, 4, -1, -1}, kInOutU32};
inline constexpr ZavTunnelDescriptor kGetAccessionTunnel[] = {
    In(1, 4), In(2, 4), In(3, int32_t(kAccessionListSize)), Out(3, int32_t(kAccessionListSize)), In(4, 4),
    Out(4, 4)};

// 73: the job id, the list both ways, the RIS status both ways.
inline constexpr NdrParam kMgtAccessionParams[] = {
    kToken, kInU32, {NDR_RECORD, NDR_IN_OUT, kAccessionListSize, 4, -1, -1}, kInOutU32};
inline constexpr ZavTunnelDescriptor kMgtAccessionTunnel[] = {
    In(1, 4), In(2, int32_t(kAccessionListSize)), Out(2, int32_t(kAccessionListSize)), In(3, 4), Out(3, 4)};

// 74: an accession number, the capacity, the rows, the found count and a
// status both ways.
inline constexpr NdrParam kRISJobNumberParams[] = {
    kToken, kInText, kInU32, {NDR_ARRAY, NDR_OUT, kRISJobIdRowSize, 4, 2, -1}, kInOutU32, kInOutU32};
inline constexpr ZavTunnelDescriptor kRISJobNumberTunnel[] = {
    InText(1), In(2, 4), OutArray(3, int32_t(kRISJobIdRowSize), 2), In(4, 4), Out(4, 4), In(5, 4), Out(5, 4)};

// 77: two texts, a short, the remote dictation block out.
inline constexpr NdrParam kGetRemoteParams[] = {
    kToken, kInText, kInText, kInU16, {NDR_RECORD, NDR_OUT, kRemoteDictationSize, 4, -1, -1}};
inline constexpr ZavTunnelDescriptor kGetRemoteTunnel[] = {InText(1), InText(2), In(3, 2),
                                                           Out(4, int32_t(kRemoteDictationSize))};

// 78, 87: two texts and a short.
inline constexpr NdrParam kRemoteParams[] = {kToken, kInText, kInText, kInU16};
inline constexpr ZavTunnelDescriptor kRemoteTunnel[] = {InText(1), InText(2), In(3, 2)};

// 79: three longs (p3 the row count), the rows both ways, a count both ways,
// a long (the row count travels first over the tunnel).
inline constexpr NdrParam kNormalsParams[] = {
    kToken, kInU32, kInU32, kInU32, {NDR_ARRAY, NDR_IN_OUT, kNormalMapRowSize, 4, 3, -1}, kInOutU32, kInU32};
inline constexpr ZavTunnelDescriptor kNormalsTunnel[] = {
    In(3, 4), In(1, 4), In(2, 4), InArray(4, int32_t(kNormalMapRowSize), 3), OutArray(4, int32_t(kNormalMapRowSize), 3),
    In(5, 4), Out(5, 4), In(6, 4)};

// 80: two longs, the list both ways, a long.
inline constexpr NdrParam kAccessionNumbersParams[] = {
    kToken, kInU32, kInU32, {NDR_RECORD, NDR_IN_OUT, kAccessionListSize, 4, -1, -1}, kInU32};
inline constexpr ZavTunnelDescriptor kAccessionNumbersTunnel[] = {
    In(1, 4), In(2, 4), In(3, int32_t(kAccessionListSize)), Out(3, int32_t(kAccessionListSize)), In(4, 4)};

// 82: a job id, the related-document block both ways.
inline constexpr NdrParam kRelatedDocParams[] = {
    kToken, kInU32, {NDR_RECORD, NDR_IN_OUT, kRelatedDocumentSize, 1, -1, -1}};
inline constexpr ZavTunnelDescriptor kRelatedDocTunnel[] = {
    In(1, 4), In(2, int32_t(kRelatedDocumentSize)), Out(2, int32_t(kRelatedDocumentSize))};

// 83: the caller's value, a long out.
inline constexpr NdrParam kCloseDownloadParams[] = {kToken, kInU32, kOutU32};
inline constexpr ZavTunnelDescriptor kCloseDownloadTunnel[] = {In(1, 4), Out(2, 4)};

// 84: the token only.
inline constexpr NdrParam kJobsTokenOnly[] = {kToken};

// 86: a long, an accession number, a status both ways.
inline constexpr NdrParam kRescindParams[] = {kToken, kInU32, kInText, kInOutU32};
inline constexpr ZavTunnelDescriptor kRescindTunnel[] = {In(1, 4), InText(2), In(3, 4), Out(3, 4)};

// 91: a long, a text, a short, the count out.
inline constexpr NdrParam kCheckoutsParams[] = {kToken, kInU32, kInText, kInU16, kOutU32};
inline constexpr ZavTunnelDescriptor kCheckoutsTunnel[] = {In(1, 4), InText(2), In(3, 2), Out(4, 4)};

// 94: the caller's value, the job id, the encoding, a long out, a long both
// ways, a long.
inline constexpr NdrParam kInitDownloadParams[] = {kToken, kInU32, kInU32, kInU8, kOutU32, kInOutU32, kInU32};
inline constexpr ZavTunnelDescriptor kInitDownloadTunnel[] = {
    In(1, 4), In(2, 4), In(3, 1), Out(4, 4), In(5, 4), Out(5, 4), In(6, 4)};

// 98: the caller's value, the bytes asked for, the block (that many bytes),
// the bytes delivered.
inline constexpr NdrParam kAudioBlockParams[] = {kToken, kInU32, kInU32, {NDR_ARRAY, NDR_OUT, 1, 1, 2, -1}, kOutU32};
inline constexpr ZavTunnelDescriptor kAudioBlockTunnel[] = {In(1, 4), In(2, 4), OutArray(3, 1, 2), Out(4, 4)};

// 130: the action, the caller's value, the job-data text, a text, flags.
inline constexpr NdrParam kJobStatusParams[] = {kToken, kInU16, kInU32, kInText, kInText, kInU16};
inline constexpr ZavTunnelDescriptor kJobStatusTunnel[] = {In(1, 2), In(2, 4), InText(3), InText(4), In(5, 2)};

// 131: as 130, a RIS status out and a long.
inline constexpr NdrParam kJobStatusRISParams[] = {kToken, kInU16, kInU32, kInText, kInText, kInU16, kOutU32, kInU32};
inline constexpr ZavTunnelDescriptor kJobStatusRISTunnel[] = {
    In(1, 2), In(2, 4), InText(3), InText(4), In(5, 2), Out(6, 4), In(7, 4)};

#define ZAV_JOB_ROW(op, name, params, tunnel)                                                      \
    Row { op, #name, params, Count(params), true, "_CS_" #name, tunnel, Count(tunnel) }

inline constexpr Row kJobsRowArray[] = {
    ZAV_JOB_ROW(kOpGetJobNumber, GetJobNumber, kJobNumberParams, kJobNumberTunnel),
    ZAV_JOB_ROW(kOpInitiateJobSearch, InitiateJobSearch, kJobSearchParams, kJobSearchTunnel),
    ZAV_JOB_ROW(kOpGetNextJob, GetNextJob, kNextJobParams, kNextJobTunnel),
    ZAV_JOB_ROW(kOpCheckForOpen, CheckForOpen, kU32TextParams, kU32TextTunnel),
    ZAV_JOB_ROW(kOpCheckForInterrupted, CheckForInterrupted, kU32TextParams, kU32TextTunnel),
    ZAV_JOB_ROW(kOpGetInterrupted, GetInterrupted, kInterruptedParams, kInterruptedTunnel),
    ZAV_JOB_ROW(kOpManagementAudioRecordEdit, ManagementAudioRecordEdit, kRecordEditParams, kRecordEditTunnel),
    ZAV_JOB_ROW(kOpSetAudioFilePath, SetAudioFilePath, kU32TextParams, kU32TextTunnel),
    // Procedure 37 bears the name the tunnel knows it by: that of the
    // method that reaches it.
    Row{kOpLockGenericObjectRPC, "LockGenericObject", kLockObjectParams, Count(kLockObjectParams), true,
        "_CS_LockGenericObject", kLockObjectTunnel, Count(kLockObjectTunnel)},
    Counted(ZAV_JOB_ROW(kOpRetrieveLockedJobsList, RetrieveLockedJobsList, kLockedJobsParams, kLockedJobsTunnel),
            3, 2, kGrowingList),
    Counted(ZAV_JOB_ROW(kOpRetrieveLockedObjectList, RetrieveLockedObjectList, kLockedObjectsParams,
                        kLockedObjectsTunnel),
            3, 2, kGrowingList),
    ZAV_JOB_ROW(kOpManagementDelete, ManagementDelete, kDeleteParams, kDeleteTunnel),
    ZAV_JOB_ROW(kOpUnlockAudioJobOnly, UnlockAudioJobOnly, kUnlockJobParams, kUnlockJobTunnel),
    ZAV_JOB_ROW(kOpHasJobBeenReviewed, HasJobBeenReviewed, kOneU32Params, kOneU32Tunnel),
    ZAV_JOB_ROW(kOpDeleteOpen, DeleteOpen, kDeleteOpenParams, kDeleteOpenTunnel),
    ZAV_JOB_ROW(kOpLockAudioJobOnly, LockAudioJobOnly, kLockJobParams, kLockJobTunnel),
    ZAV_JOB_ROW(kOpRISIClearRDSManager, RISIClearRDSManager, kOneU32Params, kOneU32Tunnel),
    ZAV_JOB_ROW(kOpRISIAddAccessionNumber, RISIAddAccessionNumber, kAddAccessionParams, kAddAccessionTunnel),
    ZAV_JOB_ROW(kOpRISIGetAccessionNumbers, RISIGetAccessionNumbers, kGetAccessionParams, kGetAccessionTunnel),
    ZAV_JOB_ROW(kOpRISIMgtGetAccessionNumbers, RISIMgtGetAccessionNumbers, kMgtAccessionParams,
                kMgtAccessionTunnel),
    Counted(ZAV_JOB_ROW(kOpRISIGetJobNumber, RISIGetJobNumber, kRISJobNumberParams, kRISJobNumberTunnel),
            4, 2, kGrowingList),
    ZAV_JOB_ROW(kOpGetRemoteDictation, GetRemoteDictation, kGetRemoteParams, kGetRemoteTunnel),
    ZAV_JOB_ROW(kOpCheckForRemoteDictation, CheckForRemoteDictation, kRemoteParams, kRemoteTunnel),
    Counted(ZAV_JOB_ROW(kOpNormals, Normals, kNormalsParams, kNormalsTunnel), 5, 3),
    ZAV_JOB_ROW(kOpAccessionNumbers, AccessionNumbers, kAccessionNumbersParams, kAccessionNumbersTunnel),
    ZAV_JOB_ROW(kOpGetRelatedDocumentInfo, GetRelatedDocumentInfo, kRelatedDocParams, kRelatedDocTunnel),
    ZAV_JOB_ROW(kOpCloseAudioFileDownloadSession, CloseAudioFileDownloadSession, kCloseDownloadParams,
                kCloseDownloadTunnel),
    Row{kOpRefreshAudioExportList, "RefreshAudioExportList", kJobsTokenOnly, Count(kJobsTokenOnly), true,
        "_CS_RefreshAudioExportList", nullptr, 0},
    ZAV_JOB_ROW(kOpRISIRescindAccessionNumber, RISIRescindAccessionNumber, kRescindParams, kRescindTunnel),
    ZAV_JOB_ROW(kOpClearRemoteDictation, ClearRemoteDictation, kRemoteParams, kRemoteTunnel),
    ZAV_JOB_ROW(kOpCountCurrentCheckouts, CountCurrentCheckouts, kCheckoutsParams, kCheckoutsTunnel),
    ZAV_JOB_ROW(kOpLockAudioJobAndUpdateECD, LockAudioJobAndUpdateECD, kLockJobParams, kLockJobTunnel),
    ZAV_JOB_ROW(kOpUnlockAudioJobAndClearECD, UnlockAudioJobAndClearECD, kUnlockJobParams, kUnlockJobTunnel),
    ZAV_JOB_ROW(kOpInitiateAudioFileDownloadSessionSpecifyingEncoding,
                InitiateAudioFileDownloadSessionSpecifyingEncoding, kInitDownloadParams, kInitDownloadTunnel),
    Counted(ZAV_JOB_ROW(kOpGetVariableSizeAudioFileBlock, GetVariableSizeAudioFileBlock, kAudioBlockParams,
                kAudioBlockTunnel), 4, 2, kCountAboveRoomIsBroken),
    ZAV_JOB_ROW(kOpChangeJobStatus, ChangeJobStatus, kJobStatusParams, kJobStatusTunnel),
    ZAV_JOB_ROW(kOpChangeJobStatusRISI, ChangeJobStatusRISI, kJobStatusRISParams, kJobStatusRISTunnel),
};

#undef ZAV_JOB_ROW

}  // namespace jobs_rows

inline constexpr std::span<const Row> kJobsRows{jobs_rows::kJobsRowArray};

}  // namespace zav_main_rows
