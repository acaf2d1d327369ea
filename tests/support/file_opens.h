// Counts the times processes open a file of a folder (inotify), so a
// test can wait until a program has looked at a file, for example a named
// mutex (platform/named_mutex.h keeps one as "mutex.<name>" in the run-time
// folder), a given number of times.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

class FileOpens {
public:
    // Opens of the file `name` in `folder`.
    FileOpens(const std::string& folder, const std::string& name)
        : FileOpens(folder, [name](const std::string& opened) { return opened == name; })
    {
    }
    // Opens of the files of `folder` whose name `counted` accepts.
    FileOpens(const std::string& folder, std::function<bool(const std::string&)> counted)
        : counted_(std::move(counted))
    {
        fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileOpens()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    bool Watching() const { return fd_ >= 0; }
    // Waits until the file has been opened `count` times since the watch
    // began, at most `timeoutMs`; the opens counted so far.
    int WaitFor(int count, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fd_ >= 0 && opens_ < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len && counted_(e->name)) ++opens_;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return opens_;
    }

private:
    std::function<bool(const std::string&)> counted_;
    int fd_ = -1;
    int opens_ = 0;
};
