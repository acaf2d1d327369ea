// The event log over syslog's local datagram socket, written as a syslog
// client does (RFC 3164 form: "<priority>Mmm dd hh:mm:ss tag[pid]: text").
#include "platform/event_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/handles.h"
#include "platform/last_error.h"

namespace {

// A message longer than this is cut: the system log takes one datagram.
constexpr size_t kMaxMessage = 8192;
// A syslog priority is the facility times 8 plus the severity, so the low three bits stay free for
// Severity: an error gives 8 | 3, written as "<11>".
constexpr int kFacilityUser = 1 << 3;

// Takes ownership of the socket and closes it when the object is destroyed. tag has already been
// cleaned by TagOf.
class EventSource : public HandleObject {
public:
    EventSource(int fd, std::string tag) : fd(fd), tag(std::move(tag)) {}
    ~EventSource() override { ::close(fd); }
    int fd;
    std::string tag;
};

// Lower numbers are more severe. Successful audits and unknown types take the default, 5, which is
// notice.
int Severity(WORD type)
{
    switch (type) {
    case EVENTLOG_ERROR_TYPE: return 3;
    case EVENTLOG_WARNING_TYPE:
    case EVENTLOG_AUDIT_FAILURE: return 4;
    case EVENTLOG_INFORMATION_TYPE:
    case EVENTLOG_SUCCESS: return 6;
    default: return 5;
    }
}

// Looked up for each report, so a changed variable also affects sources that are already
// registered.
std::string SocketPath()
{
    const char* path = std::getenv("ORVANTA_SYSLOG_SOCKET");
    return path && *path ? path : "/dev/log";
}

// The tag is one word: blanks and separators of the source's name become
// "_".
std::string TagOf(const char* source)
{
    std::string tag = source ? source : "";
    // The cast matters where char is signed: bytes of 0x80 and above would be negative and count
    // as control characters. "My App: x" becomes "My_App__x".
    for (char& c : tag)
        if (c == ' ' || c == ':' || c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20) c = '_';
    // The cut leaves room for the other parts of the header in its 160-byte buffer.
    return tag.substr(0, 48);
}

}  // namespace

HANDLE RegisterEventSourceA(const char* server, const char* source)
{
    if (server && *server) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (!source || !*source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The socket is not connected here; each report names its destination. Registering therefore
    // succeeds even when nothing listens, and the failure shows up in ReportEventA.
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    return RegisterHandle(std::make_shared<EventSource>(fd, TagOf(source)));
}

// Builds the header with the priority, local time, tag and process id, appends the strings, and
// sends it all as one datagram to the path found at that moment.
BOOL ReportEventA(HANDLE source, WORD type, WORD category, DWORD eventId, void*, WORD stringCount, DWORD,
                  const char** strings, void*)
{
    auto s = LookupHandleAs<EventSource>(source);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    char head[160];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
    std::snprintf(head, sizeof head, "<%d>%s %s[%d]: event %u category %u:", kFacilityUser | Severity(type), stamp,
                  s->tag.c_str(), int(getpid()), unsigned(eventId), unsigned(category));
    std::string message = head;
    for (WORD i = 0; i < stringCount && strings; ++i) {
        // Strings "a" and "b" give " a | b"; a null entry adds no text but keeps its separator, so
        // later strings hold their position. They are appended, not formatted, so percent signs in
        // them have no effect.
        message += i == 0 ? " " : " | ";
        message += strings[i] ? strings[i] : "";
    }
    if (message.size() > kMaxMessage) message.resize(kMaxMessage);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = SocketPath();
    // The path must fit together with its terminator, which the copy below includes in its size +
    // 1 bytes.
    if (path.size() >= sizeof address.sun_path) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ssize_t sent = ::sendto(s->fd, message.data(), message.size(), MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent < 0) {
        SetLastErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}
