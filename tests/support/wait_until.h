// The tests' one way to wait: a condition asked again and again until it
// holds or its deadline has passed, never a fixed time; and the condition
// that another thread of the test is blocked in its wait.
#pragma once

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// Asks `done` until it answers true or `timeoutMs` has passed, pausing
// `pollMs` between two questions; true once it held.  At the deadline it is
// asked one last time, so a slow machine never loses a condition that held.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return done();
}

// The calling thread's id, to be given to ThreadBlocked by another thread.
inline int CurrentThreadId() { return int(::gettid()); }

// Whether the thread `tid` of this process sleeps in the kernel (a blocking
// wait, a lock, a poll), as read from /proc.  A thread that announced that
// it is about to wait and then blocks is waiting.
inline bool ThreadBlocked(int tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}
