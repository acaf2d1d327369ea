// Fuzz target: the upgrade watcher's command line.  The input is split at
// zero bytes into arguments; every argument is either the client type
// switch or exactly one file name, in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "watcher/vigilo_command_line.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536) return 0;
    std::vector<std::string> args{"vigilo"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    vigilo::CVigiloCommandLineInfo info;
    info.ParseCommandLine(int(argv.size()), argv.data());
    if (info.m_nClientType < 0) std::abort();
    if (info.m_fileNames.size() > args.size() - 1) std::abort();
    return 0;
}
