// The per-user run-time, APPDATA and program folders.
#include "platform/runtime_dir.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Works out the run-time, APPDATA and program folders from environment variables and /proc. The
// run-time folder is also created and checked by EnsurePrivateFolder before its path is handed
// out, while the APPDATA path is only computed and need not exist. A variable that is set but
// empty counts as unset. An empty string is the answer when a folder cannot be found.
std::string FromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : std::string();
}

void DropTrailingSlashes(std::string& path)
{
    // The size test keeps a lone "/" from becoming an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

// The folder exists (made now when missing) as a folder of this user that
// nobody else may enter.
bool EnsurePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat reports a symbolic link as itself, so a link at this path is refused even when it
    // leads to a folder.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

std::string GetRuntimeFolder()
{
    std::string base = FromEnvironment("XDG_RUNTIME_DIR");
    std::string folder;
    if (!base.empty()) {
        DropTrailingSlashes(base);
        folder = base + "/orvanta";
    } else {
        folder = "/tmp/orvanta-" + std::to_string(::getuid());
    }
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string GetAppDataFolder()
{
    std::string folder = FromEnvironment("APPDATA");
    if (folder.empty())
        folder = FromEnvironment("XDG_DATA_HOME");
    if (folder.empty()) {
        std::string home = FromEnvironment("HOME");
        if (home.empty())
            return {};
        DropTrailingSlashes(home);
        folder = home + "/.local/share";
    }
    DropTrailingSlashes(folder);
    return folder;
}

std::string GetProgramFolder()
{
    char buffer[4096];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1);
}
