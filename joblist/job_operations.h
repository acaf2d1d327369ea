// The job operations' shared definitions: the status indexes and their
// bits, the operations' ids, the table of status-change codes by present
// status (job_action_codes.tsv), and the results the operations answer.
// The operations themselves are members of CJobListManager
// (job_operations.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Status indexes of a job (CurrentAudioTableIndex).
enum JobStatusIndex : int {
    JOB_STATUS_READY = 0,
    JOB_STATUS_OPEN = 1,
    JOB_STATUS_INTERRUPTED = 2,
    JOB_STATUS_SIGNED_OFF = 3,
    JOB_STATUS_TRANSFERRED = 4,
    JOB_STATUS_PURGED = 5,
    JOB_STATUS_SPECIAL_ASSIGNED = 6,
    JOB_STATUS_VALIDATE = 7,
};
// The bit of a status in a set of statuses.
constexpr uint32_t JobStatusBit(int index) { return index >= 0 && index < 32 ? 1u << index : 0u; }

// The operations that choose a status-change code.
enum JobOperation : int {
    JOP_MARK_READY = 0,
    JOP_MARK_SIGNED_OFF,
    JOP_MARK_TRANSFERRED,
    JOP_MARK_OPEN,
    JOP_MARK_VALIDATE,
    JOP_MARK_INTERRUPTED,
    JOP_ASSIGN,
};

struct JobActionCode {
    int32_t operation;    // JobOperation
    int32_t fromIndex;    // the job's present status index
    int32_t code;         // the server's status-change code
    int32_t risCapable;   // 1: the RIS variant for a RIS job
};
extern const JobActionCode g_jobActionCodes[];
extern const std::size_t g_jobActionCodes_count;

// The row of an operation and a present status, null when the operation
// does not serve that status.
const JobActionCode* FindJobActionCode(int operation, int statusIndex);

// Results of the operations besides the server's own.
constexpr int JOB_OP_ILLEGAL_TABLE_OPERATION = -122;
constexpr int JOB_OP_JOB_REVIEWED = -275;
constexpr int JOB_OP_NO_MORE_JOBS = -308;
// The job record's flag of a job dictated through the RIS interface.
constexpr uint32_t JOB_FLAG_RIS = 0x200;
// The change source of a status change, and the client type that sends 3.
constexpr int32_t JOB_CHANGE_SOURCE = 1;
constexpr int32_t JOB_CHANGE_SOURCE_ALTERNATE = 3;
constexpr int JOB_ALTERNATE_SOURCE_CLIENT_TYPE = 104;
// The last word of a status change.
constexpr uint16_t JOB_CHANGE_TRAILER = 65535;
// The width of a stored id (right-justified).
constexpr int JOB_ID_WIDTH = 25;
