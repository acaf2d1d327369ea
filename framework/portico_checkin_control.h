// What the check-in thread and the application share to stop it: the stop
// event (a flag with a condition variable).  Held by shared pointer, so that
// a thread left to finish on its own never reaches freed memory through it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class CheckinControl {
public:
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        cv.notify_all();
    }
    bool Stopped()
    {
        std::lock_guard<std::mutex> lock(m);
        return stop;
    }
    // Waits up to ms; true when the stop event was set.
    bool WaitStop(unsigned long ms)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop; });
    }

    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
};

// Marks the user-interface thread as no longer running hand-offs: waiting
// threads drop their work.  Called when the program's loop has ended.
void PorticoUserInterfaceGone();
