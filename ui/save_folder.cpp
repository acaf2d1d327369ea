// The save dialogs' starting folder.
#include "ui/save_folder.h"

#include <filesystem>
#include <mutex>

namespace {

// Remembers, under a lock, the folder of the last saved file, and picks a starting folder that
// exists at the moment of asking. The choice takes its candidates as arguments and touches no
// shared state.
std::mutex g_lock;
std::string g_lastFolder;

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    // With the error code a path that cannot be examined counts as no folder instead of throwing.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

std::string ChooseSaveStartFolder(const std::string& lastUsed, const std::string& documents)
{
    if (IsFolder(lastUsed)) return lastUsed;
    if (IsFolder(documents)) return documents;
    return std::string();
}

void RememberSavedFile(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare name such as "a.txt" has no parent part; the folder noted before stays.
    if (folder.empty()) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_lastFolder = folder;
}

std::string LastSaveFolder()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_lastFolder;
}
