// Child processes for the peer tests.
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/tied_spawn.h"
#include "support/wait_until.h"

// Runs a child program and reads its output by lines against a steady-clock deadline. Start makes
// the descriptors and keeps the parent's ends; ReadLine does the reading, through one buffer per
// stream, and WaitFor and RunProgram loop over it with the time that is left. Wait and Stop both
// reap the child and then set pid_ to -1, so that a collected pid is not signalled again. Once the
// child runs, its descriptors are closed by Stop alone, so output can still be read after a Wait
// that saw the program end.
bool ChildProcess::Start(const std::vector<std::string>& argv, bool input)
{
    int out[2], err[2], in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    // A socket, not a pipe: a write to a program that has ended fails
    // instead of ending the test with SIGPIPE.
    if (input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        return false;
    }
    // The child's ends are closed here right after the spawn, whether it worked or not: while this
    // process held a write end, the pipes would never report end of output.
    const pid_t pid = SpawnTied(argv, in[1], out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    if (in[1] >= 0) ::close(in[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        if (in[0] >= 0) ::close(in[0]);
        return false;
    }
    pid_ = pid;
    out_ = out[0];
    err_ = err[0];
    in_ = in[0];
    return true;
}

bool ChildProcess::WriteLine(const std::string& line)
{
    if (in_ < 0) return false;
    const std::string bytes = line + "\n";
    for (size_t sent = 0; sent < bytes.size();) {
        // send may take part of the bytes, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
        // closed peer into an error return, an option that write on a pipe does not have.
        const ssize_t n = ::send(in_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

bool ChildProcess::ReadLine(std::string* line, int timeoutMs, bool fromStderr)
{
    int fd = fromStderr ? err_ : out_;
    std::string& buf = buffered_[fromStderr ? 1 : 0];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A line already buffered is returned before the clock or the descriptor is looked at, so
        // it is found even with no time left or after Stop.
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
        // A timeout or an interrupted poll goes back to the top, where the time left decides.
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
        // The deadline covers all lines together: of 1000 ms, a first line that took 300 leaves
        // about 700 for the next.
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
        // A program ended by a signal has no exit code and gives -1, as a timeout does.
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
        // SIGKILL cannot be caught or ignored, so the waitpid after it may block.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    // Done even when Wait has already reaped the child; a second Stop finds -1 everywhere and
    // returns -1.
    for (int fd : {out_, err_, in_})
        if (fd >= 0) ::close(fd);
    out_ = err_ = in_ = -1;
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
    // Both streams and the exit share one deadline; when reading has used it up, Wait gets 0, not
    // a negative time.
    return p.Wait(std::max(0, int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now()).count())));
}
