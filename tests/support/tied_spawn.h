// What a test starts dies with it: every program a test process starts is
// started here, and the kernel kills it (SIGKILL) as soon as the test
// process ends, however it ends (kill -9, ctest's time-out, an interrupted
// run).  The child asks for that signal (PR_SET_PDEATHSIG) between fork and
// exec.  The kernel sends it when the *thread* that forked ends, so every
// fork is made by one thread of the process's whole life, never by the
// caller's own thread (a test's worker thread may end long before the
// program it started should).  A child whose parent is already gone when
// it asks ends at once.  A program the child starts in turn (a grandchild)
// is its own concern.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tied_spawn_detail {

// The thread that makes every fork; made at the first start and never
// ended (the object is never freed, the thread ends with the process).  A
// forked test process (a case run in a child of its own) has no copy of
// the thread: its first start makes one of its own.
class Spawner {
public:
    static Spawner& Instance()
    {
        static std::atomic<Spawner*> spawner{nullptr};
        static std::atomic<pid_t> owner{0};
        static std::mutex making;
        const pid_t self = ::getpid();
        if (owner.load() != self) {
            std::lock_guard<std::mutex> guard(making);
            if (owner.load() != self) {
                spawner.store(new Spawner);
                owner.store(self);
            }
        }
        return *spawner.load();
    }
    // Runs `job` on the spawner thread and waits for it.
    void Run(const std::function<void()>& job)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const unsigned long ticket = ++m_posted;
        m_jobs.push_back(&job);
        m_wake.notify_all();
        m_done.wait(lock, [&] { return m_finished >= ticket; });
    }

private:
    Spawner()
    {
        std::thread([this] { Loop(); }).detach();
    }
    void Loop()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_jobs.empty(); });
            const std::function<void()>* job = m_jobs.front();
            m_jobs.erase(m_jobs.begin());
            lock.unlock();
            (*job)();
            lock.lock();
            ++m_finished;
            m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::vector<const std::function<void()>*> m_jobs;
    unsigned long m_posted = 0, m_finished = 0;
};

// The program file for argv[0]: itself when it holds a '/', else the first
// executable of that name on PATH (searched before the fork: the child
// only calls what is safe after a fork of a threaded process).
inline std::string ProgramFile(const std::string& name)
{
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t colon = dirs.find(':', at);
        if (colon == std::string::npos) colon = dirs.size();
        const std::string dir = colon > at ? dirs.substr(at, colon - at) : ".";
        const std::string file = dir + "/" + name;
        if (::access(file.c_str(), X_OK) == 0) return file;
        at = colon + 1;
    }
    return name;
}

}  // namespace tied_spawn_detail

// Starts argv (argv[0] a path, or a name looked up on PATH) with the
// descriptors `in`, `out` and `err` as its standard input, output and error
// (-1: the test process's own); all others of the test process that are
// close-on-exec stay closed.  The child's pid, or -1 when it cannot start
// (then nothing runs).
inline pid_t SpawnTied(const std::vector<std::string>& argv, int in = -1, int out = -1, int err = -1)
{
    if (argv.empty()) return -1;
    const std::string file = tied_spawn_detail::ProgramFile(argv[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Closed by a successful exec; the child writes its errno there when
    // the exec fails.
    int failed[2];
    if (::pipe2(failed, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    pid_t pid = -1;
    tied_spawn_detail::Spawner::Instance().Run([&] {
        char** const env = environ;
        pid = ::fork();
        if (pid != 0) return;
        // The child: only calls that are safe after a fork of a threaded
        // process, until exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        const int from[3] = {in, out, err};
        for (int target = 0; target < 3; ++target) {
            if (from[target] < 0) continue;
            if (from[target] == target)
                ::fcntl(target, F_SETFD, 0);
            else if (::dup2(from[target], target) < 0)
                ::_exit(127);
        }
        ::execve(file.c_str(), args.data(), env);
        const int error = errno;
        [[maybe_unused]] ssize_t said = ::write(failed[1], &error, sizeof error);
        ::_exit(127);
    });
    ::close(failed[1]);
    int error = 0;
    ssize_t n;
    do {
        n = ::read(failed[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(failed[0]);
    if (pid > 0 && n > 0) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// For a test that forks itself: fork(), the child killed when the test
// process ends (or ended at once when it already has).  The thread that
// forks waits for its child: the signal comes when that thread ends.
inline pid_t ForkTied()
{
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
    }
    return child;
}
