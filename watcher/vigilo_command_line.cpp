// The watcher's command line (see vigilo_command_line.h).
#include "watcher/vigilo_command_line.h"

#include <climits>

namespace vigilo {

// Sorts the arguments into the client type number and the file names. ParseCommandLine passes them
// one by one to ParseParam, which only adds to the fields, so a second call appends names.
void CVigiloCommandLineInfo::ParseParam(std::string_view param)
{
    if (param.size() >= 2 && (param[0] == '/' || param[0] == '-')) {
        // Ten characters are the sign and nine digits, at most 999999999; a longer number is kept
        // as a file name.
        bool digits = param.size() <= 10;
        for (size_t i = 1; digits && i < param.size(); ++i) digits = param[i] >= '0' && param[i] <= '9';
        if (digits) {
            long long value = 0;
            for (size_t i = 1; i < param.size(); ++i) value = value * 10 + (param[i] - '0');
            if (value <= INT_MAX) {
                m_nClientType = int(value);
                m_bClientTypeGiven = true;
                return;
            }
        }
    }
    if (param.size() >= 2 && param.front() == '"' && param.back() == '"') param = param.substr(1, param.size() - 2);
    m_fileNames.emplace_back(param);
}

void CVigiloCommandLineInfo::ParseCommandLine(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i]) ParseParam(argv[i]);
}

}  // namespace vigilo
