// Test equipment: what the job procedures on the seeded database share
// (jobs_db.cpp, jobs_db_records.cpp): the one SQL session on the server's
// files, guarded by one mutex, and the small helpers that read a job's
// row, check its locks and write audit entries.  Every helper expects the
// store's mutex to be held by the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testserver/tsql/tsql_session.h"

namespace jobs_server::store {

struct Store {
    std::mutex mutex;
    std::unique_ptr<tsql::Catalog> catalog;
    std::unique_ptr<tsql::Session> session;
    std::string audioFolder;
    uint32_t lastJobNumber = 0;
};

Store& TheStore();

// Audit events of the job procedures (AuditEntries.Event).
constexpr int kEventStatusChange = 1;
constexpr int kEventLock = 2;
constexpr int kEventUnlock = 3;
constexpr int kEventDownload = 4;
constexpr int kEventDelete = 5;
constexpr int kEventEdit = 6;
constexpr int kEventAccessionNumber = 7;

constexpr uint8_t kPurgedIndex = 5;
constexpr uint32_t kRisFlag = 0x200;
constexpr int32_t kInvalidParameter = 87;

// A text as a T-SQL literal: quotes doubled, so that no outside text can
// end the literal; the text ends at its first zero byte.
std::string Quoted(const std::string& text);
// The characters of a fixed text field up to its first zero byte.
std::string Field(const char* chars, size_t size);
// A text without its leading and trailing blanks.
std::string Trimmed(const std::string& text);

tsql::Outcome Run(Store& s, const std::string& sql);
// The single integer of a one-row select, or nullopt.
std::optional<int64_t> Scalar(Store& s, const std::string& sql);
// The status of a failed statement as the procedures answer it.
int32_t Failure(const tsql::Outcome& o);

struct JobRow {
    uint8_t index = 0;
    uint32_t flags = 0;
    std::string audioPath;
};
// The on-line job id, or nullopt.
std::optional<JobRow> ReadJob(Store& s, uint32_t id);
// The token of another session than `token` that holds job id, or 0.
uint32_t OtherHolder(Store& s, uint32_t token, uint32_t id);
bool HoldsLock(Store& s, uint32_t token, uint32_t id);
void Audit(Store& s, int event, const std::string& who, uint32_t jobId, const std::string& what);

bool Listed(const std::vector<uint32_t>& jobs, uint32_t id);

}  // namespace jobs_server::store
