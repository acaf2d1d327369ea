// The test server's main-interface handlers for job transfer, library
// transfer, the sibling family, provider roles and profile items, answering
// from sample state kept in memory for the server process's life.
//
// Sample answers:
//   DJTValidateJob    87 for an empty job text; else 0 and a validation
//                     entry numbered 1, 2, ... in order: {number, length of
//                     job, length of server, 0, 0, 0}
//   GetDJTValidationEntry  the entry, its fourth long the caller's first
//                     long as sent; 2 for an unknown number
//   RemoveDJTValidationFixedRecord  0, or 2 for an unknown number
//   DisconnectDJTChannel  0 for channels below 16, else 87
//   SendSourceTargetsJobId  remembers targetJob for sourceJob;
//                     ValidateTransferredJobIdOurs 0 when targetJob is
//                     sourceJob's target, else 2; DJTTransferedToReady 0 for
//                     a remembered target, else 2
//   SignalSourceServerConnected  0
//   PrepareSourceFileForDJT  every byte sent comes back one higher, the
//                     handle 0x7000 + job; CompleteDJTFileUsage 0 for an
//                     open handle (once), else 2
//   InsertJTResult    0 for bytes beginning "JT:", else 13
//   FRUploadLogFile   0 for a non-empty log, else 87
//   Libraries         library L (1 to 98) holds 1000 + L bytes, byte i =
//                     (7 i + L) & 0xFF; PrepareLibraryTransfer opens a
//                     session (2 for another library), TransferLibraryBlock
//                     delivers the next bytes and -317 when none remain;
//                     library 99 reports 50 bytes more than the block;
//                     CompleteLibraryTransfer ends the session (87 unknown)
//   FR jobs           jobs 501, 502, 503, ready and unlocked: FRGetNextJob
//                     the first ready unlocked one (18 when none);
//                     FRLockJob (action 1) 32 when another user holds it;
//                     FRUnlockAudioJobAndClearECD, FRMoveJobToXFR,
//                     FRSignoff and FRReject need the caller's lock (5) and
//                     the last three take the job out of the ready ones;
//                     an unknown job answers 2
//   FR download       job j's audio is 3000 + (j - 500) bytes, byte i =
//                     (i + j) & 0xFF; a block is read from the position
//                     sent, the position comes back past it, -317 at the
//                     end; the close answers the bytes delivered
//   FRSetSelfAssignMask  remembers what arrived: 1 no block, 2 a block
//                     whose first text is "use pool in user profile", 3 any
//                     other block, and the user
//   FRGetSettings     {what FRSetSelfAssignMask remembered, its user, 102,
//                     103, ...}
//   Provider roles    11 "Attending Physician", 12 "Resident", 13 a name of
//                     exactly 40 characters; the flag adds 14 "Retired
//                     Reviewer", which the count (3) leaves out; too small a
//                     count answers -41 with the roles needed.  Profile item
//                     (9000, 1) switches faults: "grow" answers -41 with one
//                     role more than asked, every time; "needs-all" -41
//                     with 0xFFFFFFFF; "empty" has no roles; "huge" makes
//                     the count 0x7FFFFFFF; "fail" answers 87
//   Profile items     (1, 1) "Dictation Pool A", (1, 2) a text of 100
//                     characters; an unknown item answers 2; an empty text
//                     removes an item
//   Procedure 113     the sum of its three arrays (procedure 0 has no
//                     answer: it stays out of range)
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "common/records.h"
#include "platform/wintypes.h"
#include "rpc/main_interface_args.h"
#include "rpc/server_main_procedures.h"
#include "testserver/main_handlers.h"
#include "testserver/typed_handler.h"

namespace {

namespace main = zav_main_interface_args;

constexpr uint32_t kNotFound = 2;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidData = 13;
constexpr uint32_t kNoMoreJobs = 18;
constexpr uint32_t kLockedByOther = 32;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kExhausted = uint32_t(-317);

struct FRJob {
    uint32_t lockedBy = 0;
    bool ready = true;
};

struct Download {
    uint32_t size;
    uint8_t seed;
    uint32_t delivered;
};

struct Library {
    uint32_t id;
    uint32_t offset;
};

struct State {
    std::mutex mutex;
    uint32_t nextValidation = 1;
    std::map<uint32_t, _RPC_DJTValidationFixedRecord> validations;
    std::map<uint32_t, uint32_t> targets;  // source job -> target job
    std::set<uint32_t> openFiles;
    uint32_t nextSession = 1;
    std::map<uint32_t, Library> libraries;
    std::map<uint32_t, FRJob> jobs = {{501, {}}, {502, {}}, {503, {}}};
    std::map<uint32_t, Download> downloads;
    uint32_t maskState = 0;
    uint32_t maskUser = 0;
    std::map<std::pair<uint32_t, uint32_t>, std::string> profile = {
        {{1, 1}, "Dictation Pool A"},
        {{1, 2}, std::string(100, 'p')},
    };
};

State& S()
{
    static State s;
    return s;
}

std::string Fault()
{
    auto it = S().profile.find({9000, 1});
    return it == S().profile.end() ? std::string() : it->second;
}

uint8_t LibraryByte(uint32_t library, uint32_t i) { return uint8_t(7 * i + library); }

struct Role {
    int32_t id;
    const char* name;
};
constexpr Role kRoles[] = {
    {11, "Attending Physician"},
    {12, "Resident"},
    {13, "Consulting Radiologist (Interventional)."},  // 40 characters: fills its slot
    {14, "Retired Reviewer"},                         // only with the flag
};
static_assert(sizeof "Consulting Radiologist (Interventional)." == 41);
constexpr uint32_t kActiveRoles = 3;

// Actions on a job the caller holds locked.
uint32_t LockedAction(LONG user, DWORD job, bool takeOut)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().jobs.find(job);
    if (it == S().jobs.end()) return kNotFound;
    if (it->second.lockedBy != uint32_t(user)) return kAccessDenied;
    it->second.lockedBy = 0;
    if (takeOut) it->second.ready = false;
    return 0;
}

void AddDJTHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    Handle(h, [](const main::DJTValidateJob& a) {
        if (!a.job || !*a.job) return kInvalidParameter;
        std::lock_guard<std::mutex> lock(S().mutex);
        uint32_t n = S().nextValidation++;
        S().validations[n] = {{int32_t(n), int32_t(std::strlen(a.job)), int32_t(std::strlen(a.server)), 0, 0, 0}};
        return 0u;
    });
    Handle(h, [](const main::GetDJTValidationEntry& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().validations.find(a.number);
        if (it == S().validations.end()) return kNotFound;
        _RPC_DJTValidationFixedRecord r = it->second;
        r.Value[3] = a.entry.Value[0];  // the caller's first long as sent
        a.entry = r;
        return 0u;
    });
    Handle(h, [](const main::RemoveDJTValidationFixedRecord& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        return S().validations.erase(a.number) ? 0u : kNotFound;
    });
    Handle(h, [](const main::DisconnectDJTChannel& a) { return a.channel < 16 ? 0u : kInvalidParameter; });
    Handle(h, [](const main::SendSourceTargetsJobId& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().targets[a.sourceJob] = a.targetJob;
        return 0u;
    });
    Handle(h, [](const main::ValidateTransferredJobIdOurs& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().targets.find(a.sourceJob);
        return it != S().targets.end() && it->second == a.targetJob ? 0u : kNotFound;
    });
    Handle(h, [](const main::DJTTransferedToReady& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        for (const auto& t : S().targets)
            if (t.second == a.job) return 0u;
        return kNotFound;
    });
    Handle(h, [](const main::SignalSourceServerConnected&) { return 0u; });
    Handle(h, [](const main::PrepareSourceFileForDJT& a) {
        uint32_t n = uint32_t(a.size);
        for (uint32_t i = 0; i < n && i < a.data.size(); ++i) a.data[i] = uint8_t(a.data[i] + 1);
        uint32_t handle = 0x7000 + uint32_t(a.job);
        a.handle = handle;
        std::lock_guard<std::mutex> lock(S().mutex);
        S().openFiles.insert(handle);
        return 0u;
    });
    Handle(h, [](const main::CompleteDJTFileUsage& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        return S().openFiles.erase(a.handle) ? 0u : kNotFound;
    });
    Handle(h, [](const main::InsertJTResult& a) {
        return uint32_t(a.size) >= 3 && a.result.size() >= 3 && std::memcmp(a.result.data(), "JT:", 3) == 0
                   ? 0u
                   : kInvalidData;
    });
}

void AddLibraryHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    Handle(h, [](const main::PrepareLibraryTransfer& a) {
        uint32_t library = uint32_t(a.library);
        if (library < 1 || library > 99) return kNotFound;
        std::lock_guard<std::mutex> lock(S().mutex);
        uint32_t session = 0x5000 + S().nextSession++;
        S().libraries[session] = {library, 0};
        a.session = session;
        return 0u;
    });
    Handle(h, [](const main::TransferLibraryBlock& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().libraries.find(a.session);
        if (it == S().libraries.end()) return kInvalidParameter;
        uint32_t most = uint32_t(a.size);
        if (it->second.id == 99) {
            // A server that reports more than the block it may send.
            a.delivered = LONG(most + 50);
            return 0u;
        }
        uint32_t size = 1000 + it->second.id;
        uint32_t left = size - it->second.offset;
        if (left == 0) {
            a.delivered = 0;
            return kExhausted;
        }
        uint32_t n = left < most ? left : most;
        for (uint32_t i = 0; i < n; ++i) a.block[i] = LibraryByte(it->second.id, it->second.offset + i);
        it->second.offset += n;
        a.delivered = LONG(n);
        return 0u;
    });
    Handle(h, [](const main::CompleteLibraryTransfer& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        return S().libraries.erase(a.session) ? 0u : kInvalidParameter;
    });
}

void AddSiblingHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    Handle(h, [](const main::FRGetNextJob& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        for (const auto& j : S().jobs)
            if (j.second.ready && j.second.lockedBy == 0) {
                a.job = j.first;
                return 0u;
            }
        return kNoMoreJobs;
    });
    Handle(h, [](const main::FRLockJob& a) {
        uint32_t user = uint32_t(a.user);
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().jobs.find(a.job);
        if (it == S().jobs.end()) return kNotFound;
        if (a.action != 1) return kInvalidParameter;
        if (it->second.lockedBy != 0 && it->second.lockedBy != user) return kLockedByOther;
        it->second.lockedBy = user;
        return 0u;
    });
    Handle(h, [](const main::FRUnlockAudioJobAndClearECD& a) { return LockedAction(a.user, a.job, false); });
    auto takeOut = [](const auto& a) { return LockedAction(a.user, a.job, true); };
    Handle<main::FRMoveJobToXFR>(h, takeOut);
    Handle<main::FRSignoff>(h, takeOut);
    Handle<main::FRReject>(h, takeOut);
    Handle(h, [](const main::FRInitiateAudioFileDownloadSessionSpecifyingEncoding2& a) {
        uint32_t job = a.job;
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!S().jobs.count(job)) return kNotFound;
        uint32_t session = S().nextSession++;
        uint32_t size = 3000 + (job - 500);
        S().downloads[session] = {size, uint8_t(job), 0};
        a.session = LONG(session);
        a.size = LONG(size);
        return 0u;
    });
    Handle(h, [](const main::FRGetAudioFileBlock3& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().downloads.find(uint32_t(a.session));
        if (it == S().downloads.end()) return kInvalidParameter;
        uint32_t most = uint32_t(a.size);
        uint32_t position = uint32_t(a.position);
        if (position >= it->second.size) {
            a.delivered = 0;
            return kExhausted;
        }
        uint32_t left = it->second.size - position;
        uint32_t n = left < most ? left : most;
        for (uint32_t i = 0; i < n; ++i) a.block[i] = uint8_t(position + i + it->second.seed);
        it->second.delivered += n;
        a.delivered = LONG(n);
        a.position = LONG(position + n);
        return 0u;
    });
    Handle(h, [](const main::FRCloseAudioFileDownloadSession2& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().downloads.find(uint32_t(a.session));
        if (it == S().downloads.end()) return kInvalidParameter;
        a.total = it->second.delivered;
        S().downloads.erase(it);
        return 0u;
    });
    Handle(h, [](const main::FRUploadLogFile& a) { return a.size > 0 ? 0u : kInvalidParameter; });
    Handle(h, [](const main::FRSetSelfAssignMask& a) {
        const APISearchBlockDef* block = a.criteria;
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!block) S().maskState = 1;
        else if (std::strncmp(block->Text[0], "use pool in user profile", sizeof block->Text[0]) == 0)
            S().maskState = 2;
        else S().maskState = 3;
        S().maskUser = uint32_t(a.user);
        return 0u;
    });
    Handle(h, [](const main::FRGetSettings& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        for (uint32_t i = 0; i < a.count && i < a.settings.size(); ++i)
            a.settings[i] = i == 0 ? S().maskState : i == 1 ? S().maskUser : 100 + i;
        return 0u;
    });
}

void AddRoleAndProfileHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    Handle(h, [](const main::GetFoliantProviderRoleCount& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::string fault = Fault();
        a.count = fault == "huge" ? 0x7FFFFFFFu : fault == "empty" ? 0u : kActiveRoles;
        return 0u;
    });
    Handle(h, [](const main::GetFoliantProviderRoles& a) {
        uint32_t asked = a.count;
        uint32_t width = a.width;
        std::string fault;
        {
            std::lock_guard<std::mutex> lock(S().mutex);
            fault = Fault();
        }
        if (fault == "fail") return kInvalidParameter;
        uint32_t roles = fault == "empty" ? 0 : a.flag ? 4 : kActiveRoles;
        if (roles == 0) {
            // No roles: nothing to fill, whatever buffers came.
            a.count = 0;
            return 0u;
        }
        if (fault == "grow" || fault == "needs-all" || asked < roles) {
            a.count = fault == "grow" ? asked + 1 : fault == "needs-all" ? 0xFFFFFFFFu : roles;
            return uint32_t(kListTooSmall);
        }
        if (width == 0 || uint64_t(roles) * width > a.names.size() || roles > a.ids.size()) return kInvalidParameter;
        for (uint32_t i = 0; i < roles; ++i) {
            a.ids[i] = kRoles[i].id;
            std::span<unsigned char> slot = a.names.subspan(size_t(i) * width, width);
            size_t n = std::strlen(kRoles[i].name);
            std::memset(slot.data(), 0, slot.size());
            std::memcpy(slot.data(), kRoles[i].name, n < width ? n : width);
        }
        a.count = roles;
        return 0u;
    });
    Handle(h, [](const main::GetProfileItem& a) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().profile.find({a.section, a.item});
        if (it == S().profile.end()) return kNotFound;
        if (a.value.room == 0) return kInvalidParameter;
        a.value.Put(it->second);  // cut to the room, terminated
        return 0u;
    });
    Handle(h, [](const main::SetProfileItem& a) {
        std::pair<uint32_t, uint32_t> key{a.section, a.item};
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!a.value || !*a.value) S().profile.erase(key);
        else S().profile[key] = a.value;
        return 0u;
    });
    Handle(h, [](const main::Procedure113& a) {
        uint32_t sum = 0;
        for (std::span<const DWORD> array : {a.columns, a.types, a.lengths})
            for (uint32_t i = 0; i < a.count && i < array.size(); ++i) sum += array[i];
        return sum;
    });
}

}  // namespace

void AddTransferHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    AddDJTHandlers(h);
    AddLibraryHandlers(h);
    AddSiblingHandlers(h);
    AddRoleAndProfileHandlers(h);
}
