// The client log.  Every call computes the folder, opens the file, appends
// one line and closes it again, so that the file is never held open between
// lines.
//
// Several processes write the same file.  Each line reaches it as one write
// on a descriptor opened with O_APPEND, which the kernel places at the end of
// the file whole.  Plain appends hold a shared flock; emptying an oversized
// file takes the exclusive one and looks at the size again, so that no two
// writers both empty the file and no line lands in the middle of an emptying.
//
// The file keeps the bytes of a Windows text-mode file: every line feed
// reaches the disk as CR LF, so the line end "\r\n" is written as CR CR LF.
#include "common/client_log.h"

#include "common/directories.h"
#include "platform/file_api.h"
#include "platform/registry_api.h"
#include "platform/replace_file.h"
#include "platform/runtime_dir.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kMessageLimit = 750;

std::mutex g_stateLock; // guards the two names below
CString g_applicationName;
CString g_logFileName;

// The folder of the log, ending in '/'.  Without any APPDATA folder the log
// lies beside the program.
std::string LogFolder()
{
    // Folders from the environment and the system arrive as UTF-8 and are
    // the system's 8-bit text from here on.
    const std::string appData = SystemTextFromNative(GetAppDataFolder().c_str());
    if (appData.empty())
        return SystemTextFromNative(GetProgramFolder().c_str());
    return appData + "/Orvanta/ZAVClientLog/";
}

// A text-mode write: every LF becomes CR LF.
std::string ToTextMode(const std::string& line)
{
    std::string out;
    out.reserve(line.size() + 8);
    for (char ch : line) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

bool WriteWhole(int fd, const std::string& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

int LockFile(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

off_t FileSize(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

void AppendLine(const std::string& path, const std::string& line)
{
    const int fd = OpenNative(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd < 0)
        return;
    if (LockFile(fd, LOCK_SH) == 0) {
        if (FileSize(fd) > kClientLogMaxSize) {
            // Emptying needs the file to itself; whoever gets there first
            // empties it, the others find it small again.
            LockFile(fd, LOCK_UN);
            if (LockFile(fd, LOCK_EX) == 0 && FileSize(fd) > kClientLogMaxSize &&
                ::ftruncate(fd, 0) == 0) {
                WriteWhole(fd, kClientLogTruncatedNotice + line);
                ::close(fd); // closing releases the lock
                return;
            }
        }
        WriteWhole(fd, line);
    }
    ::close(fd);
}

} // namespace

void SetGlobalApplicatioName(const char* name)
{
    std::lock_guard<std::mutex> hold(g_stateLock);
    g_applicationName = name ? name : "";
}

CString GetGlobalLogFileName()
{
    std::lock_guard<std::mutex> hold(g_stateLock);
    return g_logFileName;
}

void ClientLog(const char* format, ...)
{
    try {
        char message[kMessageLimit + 1];
        message[0] = '\0';
        if (format) {
            va_list args;
            va_start(args, format);
            std::vsnprintf(message, sizeof message, format, args);
            va_end(args);
        }

        const std::string folder = LogFolder();
        if (!folder.empty())
            CreateDirectoryTree(folder.c_str()); // a failure shows when opening
        const std::string path = folder + "GeneralLog.txt";

        CString name;
        {
            std::lock_guard<std::mutex> hold(g_stateLock);
            g_logFileName = path.c_str();
            name = g_applicationName;
        }

        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char stamp[64];
        if (std::strftime(stamp, sizeof stamp, "%m/%d/%Y %H:%M:%S", &local) == 0)
            stamp[0] = '\0';
        char thread[32];
        std::snprintf(thread, sizeof thread, "<tid:%x> ",
                      static_cast<unsigned>(::syscall(SYS_gettid)));

        std::string line;
        line.reserve(static_cast<size_t>(name.GetLength()) + 800);
        line.append(name.str()).append(": ").append(stamp).append(" ");
        line.append(thread).append(" ").append(message).append("\r\n");
        AppendLine(path, ToTextMode(line));
    } catch (...) {
        // The log never disturbs its caller.
    }
}

namespace {

void LogRegistryNotice(const char* line) { ClientLog("%s", line); }

// The registry layer lies below the log: its notices (a machine hive it did
// not take) reach the log through the sink set here at load time.
[[maybe_unused]] const bool g_registryNotices = (RegSetNoticeSink(&LogRegistryNotice), true);

}  // namespace
