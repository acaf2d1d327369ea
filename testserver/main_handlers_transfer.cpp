// The test server's main-interface handlers for job transfer, library
// transfer, the sibling family, provider roles and profile items, answering
// from sample state kept in memory for the server process's life.
//
// Sample answers:
//   DJTValidateJob    87 for an empty job text; else 0 and a validation
//                     entry numbered 1, 2, ... in order: {number, length of
//                     p1, length of p2, 0, 0, 0}
//   GetDJTValidationEntry  the entry, its fourth long the caller's first
//                     long as sent; 2 for an unknown number
//   RemoveDJTValidationFixedRecord  0, or 2 for an unknown number
//   DisconnectDJTChannel  0 for channels below 16, else 87
//   SendSourceTargetsJobId  remembers target p2 for source job p1;
//                     ValidateTransferredJobIdOurs 0 when p2 is p1's
//                     target, else 2; DJTTransferedToReady 0 for a
//                     remembered target, else 2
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
//                     FRLockJob (p3 = 1) 32 when another user holds it;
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
//                     other block, and the user p2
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
#include <string>
#include <utility>

#include "common/records.h"
#include "platform/wintypes.h"
#include "rpc/server_main_procedures.h"
#include "testserver/main_handlers.h"

namespace {

constexpr uint32_t kNotFound = 2;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidData = 13;
constexpr uint32_t kNoMoreJobs = 18;
constexpr uint32_t kLockedByOther = 32;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kExhausted = uint32_t(-317);

uint32_t U32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void SetU32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
const char* Text(NdrServerFrame& f, size_t i) { return static_cast<const char*>(f.args()[i]); }
unsigned char* Bytes(NdrServerFrame& f, size_t i) { return static_cast<unsigned char*>(f.args()[i]); }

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
uint32_t LockedAction(NdrServerFrame& f, bool takeOut)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().jobs.find(U32(f.args()[2]));
    if (it == S().jobs.end()) return kNotFound;
    if (it->second.lockedBy != U32(f.args()[1])) return kAccessDenied;
    it->second.lockedBy = 0;
    if (takeOut) it->second.ready = false;
    return 0;
}

void AddDJTHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    h[kOpDJTValidateJob] = [](NdrServerFrame& f) {
        const char* job = Text(f, 1);
        if (!job || !*job) return kInvalidParameter;
        std::lock_guard<std::mutex> lock(S().mutex);
        uint32_t n = S().nextValidation++;
        S().validations[n] = {{int32_t(n), int32_t(std::strlen(job)), int32_t(std::strlen(Text(f, 2))), 0, 0, 0}};
        return 0u;
    };
    h[kOpGetDJTValidationEntry] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().validations.find(U32(f.args()[1]));
        if (it == S().validations.end()) return kNotFound;
        _RPC_DJTValidationFixedRecord r = it->second;
        std::memcpy(&r.Value[3], f.args()[2], 4);  // the caller's first long as sent
        std::memcpy(f.args()[2], &r, sizeof r);
        return 0u;
    };
    h[kOpRemoveDJTValidationFixedRecord] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        return S().validations.erase(U32(f.args()[1])) ? 0u : kNotFound;
    };
    h[kOpDisconnectDJTChannel] = [](NdrServerFrame& f) { return U32(f.args()[2]) < 16 ? 0u : kInvalidParameter; };
    h[kOpSendSourceTargetsJobId] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().targets[U32(f.args()[1])] = U32(f.args()[2]);
        return 0u;
    };
    h[kOpValidateTransferredJobIdOurs] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().targets.find(U32(f.args()[1]));
        return it != S().targets.end() && it->second == U32(f.args()[2]) ? 0u : kNotFound;
    };
    h[kOpDJTTransferedToReady] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        for (const auto& t : S().targets)
            if (t.second == U32(f.args()[1])) return 0u;
        return kNotFound;
    };
    h[kOpSignalSourceServerConnected] = [](NdrServerFrame&) { return 0u; };
    h[kOpPrepareSourceFileForDJT] = [](NdrServerFrame& f) {
        uint32_t n = U32(f.args()[3]);
        unsigned char* bytes = Bytes(f, 2);
        for (uint32_t i = 0; i < n && i < f.capacity(2); ++i) bytes[i] = uint8_t(bytes[i] + 1);
        uint32_t handle = 0x7000 + U32(f.args()[1]);
        SetU32(f.args()[4], handle);
        std::lock_guard<std::mutex> lock(S().mutex);
        S().openFiles.insert(handle);
        return 0u;
    };
    h[kOpCompleteDJTFileUsage] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        return S().openFiles.erase(U32(f.args()[1])) ? 0u : kNotFound;
    };
    h[kOpInsertJTResult] = [](NdrServerFrame& f) {
        uint32_t n = U32(f.args()[2]);
        return n >= 3 && std::memcmp(f.args()[1], "JT:", 3) == 0 ? 0u : kInvalidData;
    };
}

void AddLibraryHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    h[kOpPrepareLibraryTransfer] = [](NdrServerFrame& f) {
        uint32_t library = U32(f.args()[1]);
        if (library < 1 || library > 99) return kNotFound;
        std::lock_guard<std::mutex> lock(S().mutex);
        uint32_t session = 0x5000 + S().nextSession++;
        S().libraries[session] = {library, 0};
        SetU32(f.args()[2], session);
        return 0u;
    };
    h[kOpTransferLibraryBlock] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().libraries.find(U32(f.args()[1]));
        if (it == S().libraries.end()) return kInvalidParameter;
        uint32_t most = U32(f.args()[2]);
        if (it->second.id == 99) {
            // A server that reports more than the block it may send.
            SetU32(f.args()[4], most + 50);
            return 0u;
        }
        uint32_t size = 1000 + it->second.id;
        uint32_t left = size - it->second.offset;
        if (left == 0) {
            SetU32(f.args()[4], 0);
            return kExhausted;
        }
        uint32_t n = left < most ? left : most;
        unsigned char* out = Bytes(f, 3);
        for (uint32_t i = 0; i < n; ++i) out[i] = LibraryByte(it->second.id, it->second.offset + i);
        it->second.offset += n;
        SetU32(f.args()[4], n);
        return 0u;
    };
    h[kOpCompleteLibraryTransfer] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        return S().libraries.erase(U32(f.args()[1])) ? 0u : kInvalidParameter;
    };
}

void AddSiblingHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    h[kOpFRGetNextJob] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        for (const auto& j : S().jobs)
            if (j.second.ready && j.second.lockedBy == 0) {
                SetU32(f.args()[2], j.first);
                return 0u;
            }
        return kNoMoreJobs;
    };
    h[kOpFRLockJob] = [](NdrServerFrame& f) {
        uint32_t user = U32(f.args()[1]);
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().jobs.find(U32(f.args()[2]));
        if (it == S().jobs.end()) return kNotFound;
        if (*Bytes(f, 3) != 1) return kInvalidParameter;
        if (it->second.lockedBy != 0 && it->second.lockedBy != user) return kLockedByOther;
        it->second.lockedBy = user;
        return 0u;
    };
    h[kOpFRUnlockAudioJobAndClearECD] = [](NdrServerFrame& f) { return LockedAction(f, false); };
    h[kOpFRMoveJobToXFR] = [](NdrServerFrame& f) { return LockedAction(f, true); };
    h[kOpFRSignoff] = h[kOpFRMoveJobToXFR];
    h[kOpFRReject] = h[kOpFRMoveJobToXFR];
    h[kOpFRInitiateAudioFileDownloadSessionSpecifyingEncoding2] = [](NdrServerFrame& f) {
        uint32_t job = U32(f.args()[1]);
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!S().jobs.count(job)) return kNotFound;
        uint32_t session = S().nextSession++;
        uint32_t size = 3000 + (job - 500);
        S().downloads[session] = {size, uint8_t(job), 0};
        SetU32(f.args()[3], session);
        SetU32(f.args()[4], size);
        return 0u;
    };
    h[kOpFRGetAudioFileBlock3] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().downloads.find(U32(f.args()[1]));
        if (it == S().downloads.end()) return kInvalidParameter;
        uint32_t most = U32(f.args()[2]);
        uint32_t position = U32(f.args()[5]);
        if (position >= it->second.size) {
            SetU32(f.args()[4], 0);
            return kExhausted;
        }
        uint32_t left = it->second.size - position;
        uint32_t n = left < most ? left : most;
        unsigned char* out = Bytes(f, 3);
        for (uint32_t i = 0; i < n; ++i) out[i] = uint8_t(position + i + it->second.seed);
        it->second.delivered += n;
        SetU32(f.args()[4], n);
        SetU32(f.args()[5], position + n);
        return 0u;
    };
    h[kOpFRCloseAudioFileDownloadSession2] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().downloads.find(U32(f.args()[1]));
        if (it == S().downloads.end()) return kInvalidParameter;
        SetU32(f.args()[2], it->second.delivered);
        S().downloads.erase(it);
        return 0u;
    };
    h[kOpFRUploadLogFile] = [](NdrServerFrame& f) { return U32(f.args()[2]) > 0 ? 0u : kInvalidParameter; };
    h[kOpFRSetSelfAssignMask] = [](NdrServerFrame& f) {
        const auto* block = static_cast<const APISearchBlockDef*>(f.args()[1]);
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!block) S().maskState = 1;
        else if (std::strncmp(block->Text[0], "use pool in user profile", sizeof block->Text[0]) == 0)
            S().maskState = 2;
        else S().maskState = 3;
        S().maskUser = U32(f.args()[2]);
        return 0u;
    };
    h[kOpFRGetSettings] = [](NdrServerFrame& f) {
        uint32_t n = U32(f.args()[1]);
        std::lock_guard<std::mutex> lock(S().mutex);
        for (uint32_t i = 0; i < n && (i + 1) * 4 <= f.capacity(2); ++i)
            SetU32(Bytes(f, 2) + 4 * i, i == 0 ? S().maskState : i == 1 ? S().maskUser : 100 + i);
        return 0u;
    };
}

void AddRoleAndProfileHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    h[kOpGetFoliantProviderRoleCount] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        std::string fault = Fault();
        SetU32(f.args()[1], fault == "huge" ? 0x7FFFFFFFu : fault == "empty" ? 0u : kActiveRoles);
        return 0u;
    };
    h[kOpGetFoliantProviderRoles] = [](NdrServerFrame& f) {
        uint16_t flag;
        std::memcpy(&flag, f.args()[1], 2);
        uint32_t asked = U32(f.args()[2]);
        uint32_t width = U32(f.args()[3]);
        std::string fault;
        {
            std::lock_guard<std::mutex> lock(S().mutex);
            fault = Fault();
        }
        if (fault == "fail") return kInvalidParameter;
        uint32_t roles = fault == "empty" ? 0 : flag ? 4 : kActiveRoles;
        if (roles == 0) {
            // No roles: nothing to fill, whatever buffers came.
            SetU32(f.args()[2], 0);
            return 0u;
        }
        if (fault == "grow" || fault == "needs-all" || asked < roles) {
            SetU32(f.args()[2], fault == "grow" ? asked + 1 : fault == "needs-all" ? 0xFFFFFFFFu : roles);
            return uint32_t(kListTooSmall);
        }
        if (width == 0 || uint64_t(roles) * width > f.capacity(5) || uint64_t(roles) * 4 > f.capacity(4))
            return kInvalidParameter;
        unsigned char* names = Bytes(f, 5);
        for (uint32_t i = 0; i < roles; ++i) {
            SetU32(Bytes(f, 4) + 4 * i, uint32_t(kRoles[i].id));
            size_t n = std::strlen(kRoles[i].name);
            std::memset(names + size_t(i) * width, 0, width);
            std::memcpy(names + size_t(i) * width, kRoles[i].name, n < width ? n : width);
        }
        SetU32(f.args()[2], roles);
        return 0u;
    };
    h[kOpGetProfileItem] = [](NdrServerFrame& f) {
        std::lock_guard<std::mutex> lock(S().mutex);
        auto it = S().profile.find({U32(f.args()[1]), U32(f.args()[2])});
        if (it == S().profile.end()) return kNotFound;
        size_t room = f.capacity(3);
        if (room == 0) return kInvalidParameter;
        char* out = static_cast<char*>(f.args()[3]);
        size_t n = it->second.size() < room - 1 ? it->second.size() : room - 1;
        std::memcpy(out, it->second.data(), n);
        out[n] = '\0';
        return 0u;
    };
    h[kOpSetProfileItem] = [](NdrServerFrame& f) {
        std::pair<uint32_t, uint32_t> key{U32(f.args()[1]), U32(f.args()[2])};
        const char* text = Text(f, 3);
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!text || !*text) S().profile.erase(key);
        else S().profile[key] = text;
        return 0u;
    };
    h[kOpProcedure113] = [](NdrServerFrame& f) {
        uint32_t n = U32(f.args()[2]), sum = 0;
        for (size_t a = 3; a <= 5; ++a)
            for (uint32_t i = 0; i < n && (i + 1) * 4 <= f.capacity(a); ++i) sum += U32(Bytes(f, a) + 4 * i);
        return sum;
    };
}

}  // namespace

void AddTransferHandlers(std::vector<dcerpc::RpcHandler>& h)
{
    AddDJTHandlers(h);
    AddLibraryHandlers(h);
    AddSiblingHandlers(h);
    AddRoleAndProfileHandlers(h);
}
