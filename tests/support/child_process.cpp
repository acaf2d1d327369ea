// Child processes for the peer tests.
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/wait_until.h"

extern char** environ;

bool ChildProcess::Start(const std::vector<std::string>& argv)
{
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    pid_ = pid;
    out_ = out[0];
    err_ = err[0];
    return true;
}

bool ChildProcess::ReadLine(std::string* line, int timeoutMs, bool fromStderr)
{
    int fd = fromStderr ? err_ : out_;
    std::string& buf = buffered_[fromStderr ? 1 : 0];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t nl = buf.find('\n');
        if (nl != std::string::npos) {
            *line = buf.substr(0, nl);
            buf.erase(0, nl + 1);
            return true;
        }
        if (fd < 0) return false;
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) continue;
        char chunk[512];
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buf.append(chunk, size_t(n));
    }
}

bool ChildProcess::WaitFor(const std::string& text, int timeoutMs, bool fromStderr, std::string* seen)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0 || !ReadLine(&line, left, fromStderr)) return false;
        if (seen) *seen += line + "\n";
        if (line.find(text) != std::string::npos) return true;
    }
}

int ChildProcess::Wait(int timeoutMs)
{
    int status = -1;
    if (pid_ > 0 && WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs, 20)) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    Stop(SIGKILL);
    return -1;
}

int ChildProcess::Stop(int signal)
{
    int status = -1;
    if (pid_ > 0) {
        ::kill(pid_, signal);
        if (WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 10000, 20)) pid_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
    out_ = err_ = -1;
    return status;
}

int RunProgram(const std::vector<std::string>& argv, int timeoutMs, std::string* output, std::string* errors)
{
    ChildProcess p;
    if (!p.Start(argv)) return -1;
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Read stdout to its end, then stderr (both small for our callers).
    for (bool fromStderr : {false, true}) {
        for (;;) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                               .count());
            if (left <= 0 || !p.ReadLine(&line, left, fromStderr)) break;
            *(fromStderr && errors ? errors : output) += line + "\n";
        }
    }
    return p.Wait(std::max(0, int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now()).count())));
}
