// Child processes over posix_spawn (platform/process.h).  A process handle
// keeps a pidfd, so a wait with a time limit blocks in poll() instead of
// polling, and the child is reaped by waitpid only under the object's lock,
// once.  Until it is reaped its pid cannot be reused, so signals sent
// before then always reach our own child.
#include "platform/process.h"

#include "platform/last_error.h"
#include "platform/wait.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <thread>

// Starts child programs and lets callers wait for them, end them and read their exit codes through
// handles. StartProcess checks its input, spawns the child and wraps the pid in a ProcessObject,
// which the handle functions look up again. Waiting, reading the exit code and terminating all go
// through ReapLocked, which records the child's end under the object's mutex. RunProcess chains
// these calls into start, wait, terminate on timeout, read the code and close.
extern char** environ;

namespace {

// Gives -1 when the system call is not available or fails; WaitUntil then uses the base class's
// wait.
int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
#else
    (void)pid;
    return -1;
#endif
}

class ProcessObject : public WaitableObject {
public:
    ProcessObject(pid_t pid) : pid_(pid), pidfd_(OpenPidFd(pid)) {}
    ~ProcessObject() override
    {
        if (pidfd_ >= 0) close(pidfd_);
        if (!ended_) {
            // Nobody waits for it any more: a thread of its own reaps it
            // when it ends, so it never stays a zombie.
            pid_t pid = pid_;
            // The lambda copies the pid because the object is gone by the time the thread runs.
            std::thread([pid] {
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            }).detach();
        }
    }

    bool TryWait() override
    {
        std::lock_guard<std::mutex> lock(m_);
        return ReapLocked(false);
    }

    // Tries to reap before looking at the clock, so a child that has already ended counts as
    // success even when the deadline has passed. The mutex is not held during poll(), so other
    // threads can query or terminate the child meanwhile.
    bool WaitUntil(Clock::time_point deadline, bool forever) override
    {
        if (pidfd_ < 0) return WaitableObject::WaitUntil(deadline, forever);
        for (;;) {
            if (TryWait()) return true;
            int timeout = -1;
            if (!forever) {
                // Rounds up: with 0.4 ms left, poll() gets 1 and sleeps, where rounding down would
                // give 0 and report a timeout too early.
                auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) return false;
                // A longer wait is cut to INT_MAX milliseconds, about 24 days, and the loop then
                // polls again for the rest.
                timeout = int(std::min<long long>(left, INT_MAX));
            }
            pollfd p{pidfd_, POLLIN, 0};
            int r = poll(&p, 1, timeout);
            // An interrupted poll() goes round again with the remaining time worked out afresh.
            if (r < 0 && errno != EINTR) return WaitableObject::WaitUntil(deadline, forever);
        }
    }

    DWORD ExitCode()
    {
        std::lock_guard<std::mutex> lock(m_);
        // ReapLocked runs first and fills code_. An exit status lies in 0..255 and so cannot be
        // mistaken for STILL_ACTIVE (259).
        return ReapLocked(false) ? code_ : STILL_ACTIVE;
    }

    // The lock is dropped between the steps because WaitUntil takes the same non-recursive mutex
    // through TryWait; holding it here would deadlock.
    BOOL Terminate(UINT exitCode)
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            // Checking and signalling under one lock keeps another thread from reaping the child
            // in between. A child that has already ended keeps its own exit code.
            if (ReapLocked(false)) return TRUE;
            terminateCode_ = exitCode;
            // Set before the signal goes out, so whichever thread reaps the child sees the
            // requested code.
            terminating_ = true;
            Signal(SIGTERM);
        }
        const auto grace = Clock::now() + std::chrono::milliseconds(PROCESS_TERMINATE_GRACE_MS);
        if (WaitUntil(grace, false)) return TRUE;
        {
            std::lock_guard<std::mutex> lock(m_);
            // The child may have ended since the grace wait gave up, so it is checked again before
            // SIGKILL.
            if (!ReapLocked(false)) Signal(SIGKILL);
        }
        WaitUntil(Clock::now(), true);
        return TRUE;
    }

    pid_t pid() const { return pid_; }

private:
    // The child leads its own process group (or session), so the group's
    // number is its pid; what it started goes with it.
    void Signal(int sig)
    {
        // A negative pid addresses the group: for child 4321, kill(-4321). If that fails, the
        // child alone is signalled.
        if (kill(-pid_, sig) != 0) kill(pid_, sig);
    }

    // The caller must hold m_. Returns true once the child has ended, with code_ settled.
    bool ReapLocked(bool block)
    {
        if (ended_) return true;
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid_, &status, block ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0) return false;
        if (r < 0) {
            // ECHILD: someone else reaped it (SIGCHLD ignored); it has ended.
            ended_ = true;
            code_ = 0;
            return true;
        }
        ended_ = true;
        // exit(3) gives 3; death by SIGSEGV (11) gives 128 + 11 = 139, unless Terminate had begun,
        // when its code is reported.
        if (WIFEXITED(status)) code_ = DWORD(WEXITSTATUS(status));
        else if (WIFSIGNALED(status)) code_ = terminating_ ? terminateCode_ : DWORD(128 + WTERMSIG(status));
        return true;
    }

    std::mutex m_;
    pid_t pid_;
    int pidfd_;
    // Never goes back to false; it stops a second waitpid on a pid the system may have reused.
    bool ended_ = false;
    // A separate flag, since 0 is a valid terminateCode_.
    bool terminating_ = false;
    DWORD terminateCode_ = 0;
    DWORD code_ = 0;
};

DWORD Fail(DWORD code)
{
    SetLastError(code);
    return code;
}

DWORD CheckProgram(const std::string& path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return WinErrorFromErrno(errno);
    // Directories often carry the execute bit too, so access() alone would let them through.
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (access(path.c_str(), X_OK) != 0) return WinErrorFromErrno(errno);
    return 0;
}

} // namespace

DWORD StartProcess(const std::vector<std::string>& argv, const std::string& folder, DWORD flags, HANDLE* process)
{
    if (process) *process = nullptr;
    if (argv.empty() || argv[0].empty()) return Fail(ERROR_INVALID_PARAMETER);
    // The child receives C strings, so an argument would be cut at an embedded zero byte.
    for (const std::string& a : argv)
        if (a.find('\0') != std::string::npos) return Fail(ERROR_INVALID_PARAMETER);
    if (argv[0][0] != '/') return Fail(ERROR_BAD_PATHNAME);
    if (folder.find('\0') != std::string::npos) return Fail(ERROR_INVALID_PARAMETER);

    std::string dir = folder;
    if (dir.empty()) {
        char* cwd = getcwd(nullptr, 0);
        if (!cwd) return Fail(WinErrorFromErrno(errno));
        dir = cwd;
        std::free(cwd);
    }
    struct stat st{};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    if (DWORD bad = CheckProgram(argv[0])) return Fail(bad);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    // The child starts with no blocked signals and the usual dispositions,
    // whatever this process changed for itself.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals stay ignored across exec, so they must be reset explicitly.
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short attrFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (flags & PROCESS_DETACHED) {
        // A new session also makes the child a group leader, so Signal reaches its group in both
        // branches.
        attrFlags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    } else {
        attrFlags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group numbered by the child's own pid.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, attrFlags);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end with a null pointer.
    args.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns its error number instead of setting errno.
    if (rc != 0) return Fail(rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT : WinErrorFromErrno(rc));

    auto object = std::make_shared<ProcessObject>(pid);
    // Without a handle, the object dies on return and its destructor hands the child to a reaping
    // thread.
    if (process) *process = RegisterHandle(object);
    SetLastError(0);
    return 0;
}

DWORD RunProcess(const std::vector<std::string>& argv, const std::string& folder, DWORD flags, DWORD limitMs,
                 DWORD* exitCode)
{
    if (exitCode) *exitCode = 0;
    HANDLE h = nullptr;
    if (DWORD rc = StartProcess(argv, folder, flags, &h)) return rc;
    DWORD result = 0;
    // A failed wait is treated like a timeout, so the child is not left running.
    if (WaitForSingleObject(h, limitMs) != WAIT_OBJECT_0) {
        TerminateProcess(h, ERROR_TIMEOUT);
        result = ERROR_TIMEOUT;
    }
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    if (exitCode) *exitCode = code;
    CloseHandle(h);
    // Set last, since the calls before it may change the last error.
    SetLastError(result);
    return result;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    auto object = LookupHandleAs<ProcessObject>(process);
    if (!object || !exitCode) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    auto object = LookupHandleAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return object->Terminate(exitCode);
}

DWORD GetProcessId(HANDLE process)
{
    auto object = LookupHandleAs<ProcessObject>(process);
    return object ? DWORD(object->pid()) : 0;
}

std::string FindProgramOnPath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '-') return "";
    const char* path = std::getenv("PATH");
    std::string list = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // With "/a:/b" (size 5), start goes 0, 3, 6 and the loop ends after the last entry.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/') continue;  // a relative entry would depend on the current folder
        std::string candidate = dir + "/" + name;
        if (CheckProgram(candidate) == 0) return candidate;
    }
    return "";
}
