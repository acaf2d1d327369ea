// The watcher's command line: a switch of '/' (or '-') and the client type
// number, then the names of the downloaded files, in order.  The auto-upgrade
// client passes every name as an argument of its own (no shell splits it);
// a name that still arrives in double quotes loses them here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vigilo {

class CVigiloCommandLineInfo {
public:
    // One parameter.  A switch is '/' or '-' followed by decimal digits
    // only; it sets the client type number (a later one replaces an earlier
    // one).  Everything else, including a name that merely begins with '-',
    // is a file name, so a name can never change the client type.
    void ParseParam(std::string_view param);
    // Every argument after the program's own name.
    void ParseCommandLine(int argc, const char* const* argv);

    int m_nClientType = 0;
    bool m_bClientTypeGiven = false;
    std::vector<std::string> m_fileNames;
};

}  // namespace vigilo
