// Test equipment: the job procedures' store when the server was started on
// a seeded database.  The procedures then act on the rows of the same
// SQLite files that the remote database channel reads: a job is its
// SonvOnline.dbo.Aud_Online row (its status the CurrentAudioTableIndex),
// locks are SonvOnline.dbo.LockList rows, the reviewed check reads
// SonvOnline.dbo.ReviewAccesses, accession numbers are
// SonvOnline.dbo.AccessionNumber rows, and every change writes an entry to
// SonvAudit.dbo.AuditEntries.  A job's audio is the file its AudioFilePath
// names in the audio folder.  The job searches and the edit read and write
// whole job records column by column; locks of other objects (reports)
// are no job's and stay in the server's memory (jobs_state.h), as the
// lock table holds only job locks.
//
// Status changes (procedures 130/131): each action code moves a job from
// one status index to another (table in jobs_db.cpp); a job in any other
// status answers -122 and stays as it was.  Action 29 releases the
// caller's lock of the job.  Actions 26 and 36 create the job of a number
// handed out by the job-number request (the external job): Ready, and
// Signed Off with its transcriptionist.
//
// Fault switches (--job-fault KIND=VALUE):
//   ris-override=JOB  a RIS status change of JOB answers -86 (and the RIS
//                     status 86) unless the caller's override is 1
//   fail=JOB          every status change, lock and download of JOB answers -1
//   stall=MS          every job procedure waits MS milliseconds first
//   time-zone=S       the time-zone bias request answers S
//   job-number=S      the job-number request answers S
//   feature=N:0|1     feature N is answered as disabled (0) or enabled (1)
//   lost-reply=S      the first job created by status change 26 or 36 is
//                     made, then its answer is lost: the call ends with
//                     the RPC fault S (the client cannot tell whether it ran)
// ris-override and fail act on the database only; the others also on the
// in-memory jobs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _AudioFixedRecord;

namespace jobs_server {

constexpr int32_t kIllegalTableOperation = -122;
constexpr int32_t kNoMoreJobs = -308;
constexpr int32_t kHardFailure = -1;

struct JobFaults {
    std::vector<uint32_t> risOverrideJobs;
    std::vector<uint32_t> failJobs;
    unsigned stallMs = 0;
    std::optional<int32_t> timeZoneStatus;
    std::optional<int32_t> jobNumberStatus;
    std::vector<std::pair<uint32_t, bool>> features;
    std::optional<uint32_t> lostReplyFault;
};

// Parses one --job-fault value into the faults (ris-override, fail and
// feature add up when repeated); false when it is not one of the kinds above.
bool AddJobFault(const std::string& text);
const JobFaults& Faults();
// Waits the stall time, when one is set.
void StallIfAsked();
// The fault of the lost-reply switch, once: the first call after a job was
// created takes it (empty then for every later call).
std::optional<uint32_t> TakeLostReplyFault();

// Switches the job procedures onto the databases of folder (the catalog
// folder of the remote database channel) and the audio of audioFolder.
void UseDatabase(const std::string& folder, const std::string& audioFolder);
bool DatabaseInUse();

// The procedures on the database; each takes the caller's token and login
// (empty when it never logged on) and answers the procedure's status.
namespace db {

int32_t ChangeStatus(uint32_t token, const std::string& login, uint16_t action, const std::string& jobText,
                     bool ris, int32_t override, int32_t* risStatus);
int32_t Lock(uint32_t token, const std::string& login, uint32_t jobId, bool ecd);
int32_t Unlock(uint32_t token, uint32_t jobId);
// Deletes the job of status index `index` (5: the purged table); -117 when
// there is no such job, -149 when another session holds it.
int32_t Delete(uint32_t token, const std::string& login, uint32_t jobId, uint8_t index);
// The job locks: job, holder's token, 1 for a lock that updates the ECD.
struct JobLock {
    uint32_t jobId;
    uint32_t token;
    bool ecd;
};
int32_t Locks(std::vector<JobLock>* locks);
// 0 when the job has been reviewed, 1 when not, -117 when there is no job.
int32_t HasBeenReviewed(uint32_t jobId);
// 0 when transcriptionist (site, id) holds an interrupted job, else -308.
int32_t CheckForInterrupted(int32_t site, const std::string& id);
// The audio of a job the caller holds locked; status 0 with the bytes.
int32_t Audio(uint32_t token, const std::string& login, uint32_t jobId, std::vector<uint8_t>* bytes);
// A new job number: one above every job of the on-line and purged tables
// and every number handed out before.
int32_t NewJobNumber(uint32_t* number);
// The accession numbers of a job (in the order they were added).
int32_t AccessionNumbers(uint32_t jobId, std::vector<std::string>* numbers);
// The jobs that hold an accession number.
int32_t JobsOfAccessionNumber(const std::string& number, std::vector<uint32_t>* jobs);
// The site row of the voice user whose UniqueId is userUniqueId (the
// rights record's copy of it): false when the user or the site has no row.
struct UserSiteRow {
    int32_t uniqueId = 0;
    std::string id;
    std::string name;
    uint8_t visibility = 0;
};
bool UserSite(int32_t userUniqueId, UserSiteRow* site);
// A client's audit entry (AuditLog): the event, the user's name and its
// first two texts, written to the audit table so that tests can read it.
void ClientAudit(uint32_t event, const std::string& who, const std::string& first, const std::string& second);

// Job records and changes to them (jobs_db_records.cpp).
// The next on-line job whose id is at least `from`, of status index
// `status` when byStatus: its whole record; -117 when there is none.
int32_t NextJob(uint32_t from, bool byStatus, uint8_t status, _AudioFixedRecord* record);
// The record of job id when it is Interrupted; -117 otherwise.
int32_t InterruptedJob(uint32_t jobId, _AudioFixedRecord* record);
// 0 when dictator (site, id) has an Open job, else 1.
int32_t CheckForOpen(int32_t site, const std::string& id);
// Sets the columns that mask and mask2 name (the job edit's change masks)
// from `change`, on the job of the change's JobId in the status its
// CurrentAudioTableIndex gives (5: the purged table): -117 when there is
// no such job, -149 when another session holds it, 87 for a date the
// server cannot hold (nothing is changed then).
int32_t Edit(uint32_t token, const std::string& login, const _AudioFixedRecord& change, uint32_t mask,
             uint32_t mask2);
// A job that did not exist before (status changes 26 and 36, the
// external job): the record's every column as given, in status index
// `index`.  87 for a job number the server never handed out, -122 for a
// job that exists already.
int32_t CreateJob(uint32_t token, const std::string& login, uint16_t action, const _AudioFixedRecord& record,
                  uint8_t index);
// The accession numbers of a RIS job (-84 for a job not dictated through
// the RIS interface).
int32_t RisAccessionNumbers(uint32_t jobId, std::vector<std::string>* numbers);
// Adds number to RIS job jobId (at most 18, each 1-25 characters); count
// answers how many the job then holds.
int32_t AddAccessionNumber(const std::string& login, uint32_t jobId, const std::string& number, uint32_t* count);
// Removes one row of number from job jobId; -86 when the job has none.
int32_t RescindAccessionNumber(const std::string& login, uint32_t jobId, const std::string& number);
// Makes numbers the job's accession numbers.
int32_t ReplaceAccessionNumbers(const std::string& login, uint32_t jobId, const std::vector<std::string>& numbers);
// How many jobs the sessions of tokens hold locked.
int32_t CountLocks(const std::vector<uint32_t>& tokens, uint32_t* count);
// Deletes the Open jobs of dictator id that no other session holds; -117
// when there is none.
int32_t DeleteOpen(uint32_t token, const std::string& login, const std::string& id);
// Makes file name (a plain file of the audio folder) job jobId's audio;
// 87 for any other name.
int32_t SetAudioFile(const std::string& login, uint32_t jobId, const std::string& name);
// Whether job jobId has a related document, and its status index.
int32_t RelatedDocument(uint32_t jobId, bool* has, uint8_t* index);

}  // namespace db

}  // namespace jobs_server
