// Every test program runs with a run-time folder of its own (named mutexes,
// local pipes and mailslots live there), so tests that run at the same time
// never see each other's: a test that holds the upgrade watcher's mutex
// cannot end another program's start-up.  Programs the test starts inherit
// the folder; a test may still point XDG_RUNTIME_DIR elsewhere itself.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kMarker = "ZAV_TEST_PRIVATE_RUNTIME";

class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder()
    {
        // A test program started by another one shares its parent's folder.
        if (const char* inherited = std::getenv(kMarker); inherited && *inherited)
            return;
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "zav-run-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data()))
            return;
        m_path = pattern;
        m_owner = ::getpid();
        ::setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
        ::setenv(kMarker, m_path.c_str(), 1);
    }
    ~PrivateRuntimeFolder()
    {
        if (m_path.empty() || ::getpid() != m_owner)
            return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

private:
    std::string m_path;
    pid_t m_owner = 0;
};

const PrivateRuntimeFolder g_folder;

}  // namespace
