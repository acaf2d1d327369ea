// Program file names through the platform's table of our programs.
#include "autoupgrade/au_names.h"

#include "common/program_names.h"

namespace patchwell {

std::string ProgramFile(const char* windowsName)
{
    const char* file = ProgramFileName(windowsName);
    return file ? file : windowsName;
}

}  // namespace patchwell
