// A program started by a test (support/tied_spawn.h: it dies with the test
// process): its stdout and stderr are read line by line with a deadline,
// lines may be written to its standard input, and it is ended (SIGTERM,
// then SIGKILL) and reaped when the object goes.
#pragma once

#include <signal.h>
#include <string>
#include <vector>

class ChildProcess {
public:
    // Starts argv[0] (an absolute path) with argv; false when it cannot
    // start.  With `input`, its standard input is a socket this object
    // writes (WriteLine); else it shares the test's.
    bool Start(const std::vector<std::string>& argv, bool input = false);
    // Writes the line (and its end) to the program's standard input; false
    // when it was started without one or no longer reads.
    bool WriteLine(const std::string& line);
    ~ChildProcess() { Stop(SIGTERM); }
    // The next line of stdout (or stderr) within timeoutMs; false at the
    // deadline or end of output.
    bool ReadLine(std::string* line, int timeoutMs, bool fromStderr = false);
    // Waits for a line containing `text`; the lines seen go to *seen.
    bool WaitFor(const std::string& text, int timeoutMs, bool fromStderr = false, std::string* seen = nullptr);
    // Waits up to timeoutMs for the end; the exit code, or -1 (then killed).
    int Wait(int timeoutMs);
    // Sends the signal, waits up to 10 s, then kills; the wait status.
    int Stop(int signal);
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int in_ = -1;
    std::string buffered_[2];
};

// Runs a program to its end (bounded by timeoutMs) and returns its exit
// status, with stdout in *output and stderr in *errors (or also in *output
// when errors is null).
int RunProgram(const std::vector<std::string>& argv, int timeoutMs, std::string* output,
               std::string* errors = nullptr);
