// The web session registry, the forced-disconnect list and the
// disconnections with the clean-up of a session's temporary files.
#include "framework/web/web_sessions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "common/client_log.h"
#include "framework/web/thin_client.h"
#include "framework/web/web_text.h"
#include "platform/file_api.h"
#include "rpc/server_rpc_connection.h"

namespace {

// This one lock guards both tables. It is not recursive, so a function that holds it must not call
// another that takes it.
std::mutex g_lock;
std::map<std::string, CThinClient*> g_sessions;
std::list<std::string> g_forced;

// A null id and an empty id share the key "", so a null pointer never reaches the std::string
// constructor.
std::string Key(const char* sessionId) { return sessionId ? sessionId : ""; }

// Deletes the regular files of `dir` whose names begin with `prefix`.
// Names are taken from the folder's own listing and removed relative to it,
// so no pattern is expanded and no link is followed: a link, a folder or a
// file replaced meanwhile by a folder stays.
void DeleteSessionFiles(const std::string& dir, const std::string& prefix)
{
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    // The listing gets a duplicate descriptor because closedir closes the one it was given, while
    // dirFd must stay open for fstatat and unlinkat.
    DIR* listing = fdopendir(dup(dirFd));
    if (!listing) {
        ::close(dirFd);
        return;
    }
    while (dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        unlinkat(dirFd, name, 0);
    }
    closedir(listing);
    ::close(dirFd);
}

void Disconnect(CThinClient* client, const char* sessionId, const CString& folder)
{
    if (client) {
        // No entry may keep the object once it is deleted.
        std::lock_guard<std::mutex> lock(g_lock);
        // Entries are matched by the pointer and not by the id, so a client added under two ids
        // loses both. The lock ends with this block, and the destructor below runs without it.
        std::erase_if(g_sessions, [client](const auto& entry) { return entry.second == client; });
    }
    delete client;
    // This test comes after the delete, so a refused id still ends its client and only the files
    // stay. A plain id holds no slash and cannot lead out of the folder.
    if (!IsPlainSessionId(sessionId)) {
        ClientLog("Session files of a session id that is not a plain token were not deleted.");
        return;
    }
    // The folder text and the id are joined as they stand: the text's last
    // part (after its last separator) begins the file names.
    std::string joined = NativeFileName(folder) + sessionId;
    // With "/tmp/web/rep_" as the converted folder and "A1" as the id, dir is "/tmp/web/" and
    // prefix "rep_A1". The prefix holds at least the id, so it is never empty; an empty one would
    // match every file.
    size_t slash = joined.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : joined.substr(0, slash + 1);
    std::string prefix = slash == std::string::npos ? joined : joined.substr(slash + 1);
    DeleteSessionFiles(dir, prefix);
}

}  // namespace

bool IsPlainSessionId(const char* sessionId)
{
    if (!sessionId) return false;
    // Counting stops at 129 bytes: an id of 128 characters gives 128 and passes, and a longer one
    // gives 129 and is refused without being read to its end.
    size_t n = strnlen(sessionId, ZAV_WEB_SESSION_ID_MAX + 1);
    if (n == 0 || n > size_t(ZAV_WEB_SESSION_ID_MAX)) return false;
    return std::all_of(sessionId, sessionId + n, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

void AddClient(const char* sessionId, CThinClient* client)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // An id already present gets the new pointer; the earlier client is neither deleted nor
    // reported.
    g_sessions[Key(sessionId)] = client;
}

void RemoveClient(const char* sessionId)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_sessions.erase(Key(sessionId));
}

void RemoveAllClients()
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Only the entries go: the clients are not deleted, and the forced list stays as it is.
    g_sessions.clear();
}

CWebSessionPosition GetStartClientPosition()
{
    std::lock_guard<std::mutex> lock(g_lock);
    CWebSessionPosition position;
    if (!g_sessions.empty()) {
        // The position keeps a copy of the id instead of an iterator, so it survives removals
        // between two calls.
        position.key = g_sessions.begin()->first.c_str();
        position.atEnd = false;
    }
    return position;
}

void GetNextClient(CWebSessionPosition& position, CString& sessionId, CThinClient*& client)
{
    std::lock_guard<std::mutex> lock(g_lock);
    client = nullptr;
    sessionId.Empty();
    if (position.atEnd) return;
    // With A, B and D registered and the position on B, removing B makes this find D.
    auto it = g_sessions.lower_bound(std::string(position.key));
    if (it == g_sessions.end()) {
        position.atEnd = true;
        return;
    }
    sessionId = it->first.c_str();
    client = it->second;
    // The position moves on before the client is handed out, so the caller may disconnect that
    // client and continue. The last client comes back together with an ended position.
    if (++it == g_sessions.end()) {
        position.atEnd = true;
        position.key.Empty();
    } else {
        position.key = it->first.c_str();
    }
}

long GetClient(const char* sessionId, CThinClient*& client)
{
    std::lock_guard<std::mutex> lock(g_lock);
    std::string key = Key(sessionId);
    auto it = g_sessions.find(key);
    // The registry is asked first, so a session registered again is found even while its id is
    // still on the forced list.
    if (it != g_sessions.end()) {
        client = it->second;
        return 0;
    }
    client = nullptr;
    return std::find(g_forced.begin(), g_forced.end(), key) != g_forced.end() ? ZAV_WEB_SESSION_FORCED_OFF
                                                                               : ZAV_WEB_UNKNOWN_SESSION;
}

long GetClient(JNIEnv* env, jstring sessionId, CThinClient*& client)
{
    return GetClient(JavaStringText(env, sessionId), client);
}

long GetValidClient(JNIEnv* env, jstring sessionId, CThinClient*& client)
{
    long result = GetClient(env, sessionId, client);
    if (result) return result;
    DWORD status = 0;
    // The server is asked after GetClient has released the lock. Only the call's return code
    // counts, not the status it fills in, and client may be set although the result is -469.
    if (!client || !client->GetRpc() || client->GetRpc()->GetClientStatus(client->GetRegistraionName(), &status) != 0)
        return ZAV_WEB_SESSION_DISCONNECTED;
    return 0;
}

int DisconnectClient(CThinClient* client, const char* sessionId, const char* folder)
{
    Disconnect(client, sessionId, folder ? folder : "");
    return 0;
}

int DisconnectClient(JNIEnv* env, CThinClient* client, const char* sessionId, jstring folder)
{
    Disconnect(client, sessionId, JavaStringText(env, folder));
    return 0;
}

int DisconnectClientByForce(JNIEnv* env, CThinClient* client, const char* sessionId, jstring folder)
{
    Disconnect(client, sessionId, JavaStringText(env, folder));
    // The lock is taken only now because Disconnect takes it itself; holding it across that call
    // would deadlock.
    std::lock_guard<std::mutex> lock(g_lock);
    g_forced.push_front(Key(sessionId));
    return 0;
}

int WasSessionDisconnectedByForce(const char* sessionId)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return std::find(g_forced.begin(), g_forced.end(), Key(sessionId)) != g_forced.end() ? 1 : 0;
}

void ClearSessionDisconnectedByForceStatus(const char* sessionId)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Ids are pushed without a test for duplicates: one forced off twice stands here twice and
    // still counts as forced off after one clearing.
    auto it = std::find(g_forced.begin(), g_forced.end(), Key(sessionId));
    if (it != g_forced.end()) g_forced.erase(it);
}
