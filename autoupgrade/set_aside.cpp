// Setting a file aside under a name that takes no earlier one's place.
#include "autoupgrade/set_aside.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace patchwell {

std::string SetAside(const std::string& path)
{
    const time_t now = ::time(nullptr);
    struct tm fields = {};
    ::gmtime_r(&now, &fields);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &fields);
    for (int n = 0; n < 100; ++n) {
        std::string aside = path + ".set-aside-" + stamp;
        if (n) aside += "-" + std::to_string(n);
        // link() refuses an existing name, so no earlier one is lost.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno != EEXIST) break;
    }
    return "";
}

}  // namespace patchwell
