// The debug sink over a local datagram socket or UDP.
#include "common/debug_sink.h"

#include "common/file_names.h"
#include "platform/cstring.h"
#include "platform/runtime_dir.h"
#include "platform/socket.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/un.h>

// Sends diagnostic records over one datagram socket shared by the whole process. Opening compares
// the machine with this host to pick the transport, connects, and stores the names that later
// records begin with. A send then numbers the record within its category and joins the fields into
// one datagram. Opening, sending, closing and setting the port take the same lock, so a send
// cannot see a half-finished opening. Without a successful opening first, a send answers 0.
int gbDebugOn = 0;

namespace {

constexpr size_t kSourceField = 80;       // at most 79 characters kept
constexpr size_t kApplicationField = 255; // at most 254
constexpr size_t kCategoryField = 20;     // at most 19
constexpr int kSendTimeoutMs = 2000;

struct SinkState {
    std::mutex lock;
    int fd = -1;
    std::string source;
    std::string application;
    std::string lastCategory;
    int counter = 0;
    int udpPort = kDebugSinkUdpPort;
};

SinkState& Sink()
{
    // Built on first use, so a call made during static initialisation finds it ready.
    static SinkState state;
    return state;
}

std::string Field(const char* text, size_t field)
{
    std::string value = text ? text : "";
    if (value.size() > field - 1)
        value.resize(field - 1);
    return value;
}

bool IsLocalMachine(const char* machine)
{
    if (std::strcmp(machine, ".") == 0)
        return true;
    const std::string host = SocketLocalHostName();
    if (host.empty())
        return false;
    if (CompareNoCase1252(machine, host.c_str()) == 0)
        return true;
    // A fully qualified host also answers to its first label: pc1.lan matches pc1. Without a
    // point, find gives npos and the whole name is compared again.
    const std::string shortName = host.substr(0, host.find('.'));
    return CompareNoCase1252(machine, shortName.c_str()) == 0;
}

// The caller must already hold s.lock. The mutex is not recursive, so opening and sending call
// this instead of KPXDN_CloseDebugSink, which would lock it a second time.
bool CloseLocked(SinkState& s)
{
    if (s.fd < 0)
        return false;
    SocketClose(s.fd);
    gbDebugOn = 0;
    return true;
}

} // namespace

std::string KPXDN_GetLocalMailslotPath(const char* application)
{
    if (!application || !*application || std::strcmp(application, ".") == 0 ||
        std::strcmp(application, "..") == 0 || std::strpbrk(application, "/\\"))
        return {};
    const std::string folder = GetRuntimeFolder();
    if (folder.empty())
        return {};
    std::string path = folder + "/mailslot/" + application + "/KPXSVMailSlot";
    // Equality is refused too, because the terminating zero needs a place: a sun_path of 108 bytes
    // takes at most 107 characters.
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return {};
    return path;
}

void KPXDN_SetDebugSinkUdpPort(int port)
{
    SinkState& s = Sink();
    std::lock_guard<std::mutex> hold(s.lock);
    // A socket that is already connected keeps its port.
    s.udpPort = port;
}

int KPXDN_OpenDebugSink(const char* machine, const char* sourceName, const char* application)
{
    SinkState& s = Sink();
    std::lock_guard<std::mutex> hold(s.lock);
    s.counter = 0;
    s.lastCategory.clear();
    // A sink opened again replaces the one open before.
    CloseLocked(s);
    if (!machine || !*machine || !application)
        return 0;
    // Cut before the path is built, so that the mailslot folder and the records carry the same
    // application name.
    const std::string app = Field(application, kApplicationField);
    int fd = -1;
    if (IsLocalMachine(machine)) {
        const std::string path = KPXDN_GetLocalMailslotPath(app.c_str());
        if (path.empty() || SocketConnectLocalDatagram(path.c_str(), kSendTimeoutMs, fd) != 0)
            return 0;
    } else if (SocketConnectUdp(machine, s.udpPort, kSendTimeoutMs, fd) != 0) {
        return 0;
    }
    s.fd = fd;
    s.source = Field(sourceName, kSourceField);
    s.application = app;
    // Raised only once the connection stands; the failed openings above return before this.
    gbDebugOn = 1;
    return 1;
}

int KPXDN_SendMessageToSink(const char* text, const char* category, const char* sourceFilePath,
                            int number, const char* message)
{
    SinkState& s = Sink();
    std::lock_guard<std::mutex> hold(s.lock);
    // The sink may have closed since the caller tested gbDebugOn, so the test under the lock
    // decides.
    if (s.fd < 0)
        return 0;
    // Categories are told apart by what their field keeps.
    const std::string cat = Field(category, kCategoryField);
    // Categories A, A, B, A are numbered 0, 1, 0, 0. An empty category leaves lastCategory empty,
    // so its records all carry 0.
    if (s.lastCategory.empty() || cat != s.lastCategory) {
        s.counter = 0;
        s.lastCategory = cat;
    } else if (s.counter < 0x7FFFFFFF) {
        // The counter stays at the largest int, since signed overflow is undefined.
        ++s.counter;
    }
    CString path(sourceFilePath ? sourceFilePath : "");
    const CString fileName = KPXDN_GetFileNameFromFullPath(path);

    CString record;
    // The category goes out uncut, though the numbering compares only its first 19 characters.
    record.Format("%s,%s,%d,%s,%s,%s,%d,%s", s.source.c_str(), s.application.c_str(), s.counter,
                  text ? text : "", category ? category : "", fileName.GetString(), number,
                  message ? message : "");
    // The record travels with its terminating zero, as the listeners expect.
    if (SocketSendDatagram(s.fd, record.GetString(), static_cast<size_t>(record.GetLength()) + 1) != 0) {
        std::fputs("Write to sink failed.  Closing.\n", stdout);
        std::fflush(stdout);
        CloseLocked(s);
        return 0;
    }
    return 1;
}

int KPXDN_CloseDebugSink()
{
    SinkState& s = Sink();
    std::lock_guard<std::mutex> hold(s.lock);
    return CloseLocked(s) ? 1 : 0;
}
