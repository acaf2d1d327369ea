// The processes running on the machine, as /proc shows them: a test that
// checks that a call started no program looks here right after the call (a
// program is started before the call returns, so it is either still running
// or has done its work).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

// The id of a live process other than this one with `text` in its command
// line (its arguments joined by NULs; a zombie's is empty), or 0.
inline pid_t ProcessIdMentioning(const std::string& text)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || name == std::to_string(getpid())) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        if (all.str().find(text) != std::string::npos) return pid_t(std::stol(name));
    }
    return 0;
}

// Whether a live process other than this one has `text` in its command line.
inline bool ProcessMentioning(const std::string& text) { return ProcessIdMentioning(text) != 0; }
