// Test equipment of the file replacement: a private folder, whole-file reads
// and writes, the part files a folder holds, and a function run in a child
// process (for limits and mounts that must not touch the test itself).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include "support/temp_folder.h"
#include "support/tied_spawn.h"

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = TempFolderPattern("zav-replace-");
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool WriteWholeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fchmod(fd, mode) == 0;
    return ::close(fd) == 0 && ok;
}

// The names in `folder` that are part files of a replacement.
inline std::vector<std::string> PartFilesIn(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (std::string(e->d_name).find(".part-") != std::string::npos) out.push_back(e->d_name);
        ::closedir(dir);
    }
    return out;
}

// Runs `body` in a child process: its answer as the exit status, or 128 +
// the signal that ended the child.
inline int InChild(const std::function<int()>& body)
{
    const pid_t pid = ForkTied();
    if (pid < 0) return -1;
    if (pid == 0) ::_exit(body());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
