// The program's command line, rebuilt from the arguments the kernel keeps.
#include "platform/command_line.h"

#include <cstdio>
#include <string>

namespace {

std::string ReadCommandLine()
{
    FILE* f = std::fopen("/proc/self/cmdline", "re");
    if (!f)
        return {};
    std::string raw;
    char buffer[4096];
    std::size_t n;
    // Read until nothing more comes, so a command line longer than the buffer is still taken
    // whole.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        raw.append(buffer, n);
    std::fclose(f);
    std::string line;
    std::size_t start = 0;
    while (start < raw.size()) {
        // A zero byte ends each argument, so two zeros in a row yield an empty one.
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        const std::string arg = raw.substr(start, end - start);
        if (!line.empty())
            line += ' ';
        // An empty argument is quoted too, or it would leave no trace in the line.
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
        start = end + 1;
    }
    return line;
}

} // namespace

const char* GetCommandLine()
{
    // Built at the first call and kept, so the returned pointer stays valid between calls.
    static const std::string line = ReadCommandLine();
    return line.c_str();
}
