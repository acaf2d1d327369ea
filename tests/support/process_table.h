// The processes of the machine as /proc shows them now: each one's id, its
// parent's and the file it runs ("" when it cannot be read: an ended
// process waiting to be collected, or another user's).  A process that ends
// while it is read is left out.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    std::string program;
};

inline std::vector<ProcessEntry> ProcessTable()
{
    std::vector<ProcessEntry> table;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Read through the stream buffer: a read that fails (the process
        // ended) gives no text instead of an exception.
        std::ifstream in(entry.path() / "stat");
        std::stringstream text;
        text << in.rdbuf();
        const std::string stat = text.str();
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 > stat.size()) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        long parent = 0;
        if (!(rest >> state >> parent)) continue;
        std::error_code linkError;
        table.push_back({pid_t(std::stol(name)), pid_t(parent),
                         std::filesystem::read_symlink(entry.path() / "exe", linkError).string()});
    }
    return table;
}
