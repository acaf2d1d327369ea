// Every test program runs in a world of its own, made before anything else
// of the program runs and removed when it ends:
// - one folder under the run's temporary folder ($TMPDIR, else /tmp) holds
//   its home (HOME, the XDG folders, APPDATA: the client log, the user's
//   settings and the toolkit's files go there), its run-time folder (named
//   mutexes, local pipes and mailslots: tests that run at the same time
//   never see each other's) and its settings folder (ORVANTA_REGISTRY_DIR);
//   the system log it writes to is a socket there that nobody reads;
// - where it may mount (as root), a mount namespace of its own in which the
//   program's fixed machine folder is a view of its own: an empty file
//   system over it when the host has one, else an overlay over its nearest
//   parent that exists, whose upper layer lies in the world's folder.  So
//   the host's machine settings never count in a test, and nothing a test
//   writes there reaches the host.
// Programs the test starts, test programs among them, live in the same
// world; a test may still point any of these variables elsewhere itself.
#include "support/private_world.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <map>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderMarker = "ZAV_TEST_PRIVATE_WORLD";
// "" when the machine folder is private, else why not.
constexpr const char* kMachineMarker = "ZAV_TEST_MACHINE_FOLDER_SHARED";
// What the world sets.
constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                      "XDG_STATE_HOME", "APPDATA", "XDG_RUNTIME_DIR", "ORVANTA_REGISTRY_DIR",
                                      "ORVANTA_SYSLOG_SOCKET"};

bool MakeFolder(const std::string& path, mode_t mode)
{
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// The nearest folder of `path` (itself included) that exists.
std::string NearestExisting(std::string path)
{
    struct stat st{};
    while (::lstat(path.c_str(), &st) != 0 && path != "/") {
        const size_t slash = path.rfind('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path;
}

class World {
public:
    World()
    {
        if (const char* inherited = std::getenv(kFolderMarker); inherited && *inherited) {
            m_folder = inherited;
            const char* shared = std::getenv(kMachineMarker);
            m_notPrivate = shared ? shared : "the world's machine folder is not known";
            for (const char* name : kVariables)
                if (const char* value = std::getenv(name)) m_values[name] = value;
            return;
        }
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string pattern = (base / "zav-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            m_notPrivate = Errno("no world folder in " + base.string());
            return;
        }
        m_folder = pattern;
        m_owner = ::getpid();
        const std::string home = m_folder + "/home";
        const bool made = MakeFolder(home, 0700) && MakeFolder(home + "/.config", 0700) &&
                          MakeFolder(home + "/.local", 0700) && MakeFolder(home + "/.local/share", 0700) &&
                          MakeFolder(m_folder + "/run", 0700);
        if (!made) {
            m_notPrivate = Errno("the world's folders cannot be made");
            return;
        }
        Set("HOME", home);
        Set("XDG_CONFIG_HOME", home + "/.config");
        Set("XDG_DATA_HOME", home + "/.local/share");
        Set("XDG_CACHE_HOME", home + "/.cache");
        Set("XDG_STATE_HOME", home + "/.local/state");
        Set("APPDATA", home + "/.local/share");
        Set("XDG_RUNTIME_DIR", m_folder + "/run");
        Set("ORVANTA_REGISTRY_DIR", m_folder + "/registry");
        Set("ORVANTA_SYSLOG_SOCKET", m_folder + "/log");
        m_notPrivate = PrivateMachineFolder();
        ::setenv(kFolderMarker, m_folder.c_str(), 1);
        ::setenv(kMachineMarker, m_notPrivate.c_str(), 1);
    }
    ~World()
    {
        if (m_owner != ::getpid()) return;
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    std::string m_folder;
    std::string m_notPrivate;
    std::map<std::string, std::string> m_values;  // the world's variables
    std::string m_hostView;

private:
    void Set(const char* name, const std::string& value)
    {
        ::setenv(name, value.c_str(), 1);
        m_values[name] = value;
    }

    // Enters a mount namespace of the program's own and makes the fixed
    // machine folder a view of its own there; "" when done, else why not.
    std::string PrivateMachineFolder()
    {
        // A namespace is the calling thread's alone: other threads would
        // stay in the host's.
        std::error_code ec;
        const auto threads = std::distance(fs::directory_iterator("/proc/self/task", ec), fs::directory_iterator());
        if (ec || threads != 1) return "the program runs threads before its world is made";
        // The host's view, kept for the tests that check it is left alone.
        const std::string hostParent = NearestExisting(kFixedMachineFolder);
        const int host = ::open(hostParent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (host >= 0)
            m_hostView = "/proc/self/fd/" + std::to_string(host) + std::string(kFixedMachineFolder).substr(hostParent.size());
        if (::unshare(CLONE_NEWNS) != 0) return Errno("no mount namespace of its own");
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Errno("mounts not private");
        struct stat st{};
        if (::lstat(kFixedMachineFolder, &st) == 0) {
            // Whatever the host holds there is hidden.
            if (::mount("tmpfs", kFixedMachineFolder, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=64m") != 0)
                return Errno(std::string("no file system of its own over ") + kFixedMachineFolder);
            m_mounts.push_back(kFixedMachineFolder);
            return {};
        }
        // The folder is made only in the view: an overlay over the nearest
        // parent, so the rest of that parent stays as it is.
        const std::string parent = NearestExisting(kFixedMachineFolder);
        if (parent == "/") return "the fixed machine folder has no parent to lay a view over";
        std::string fault = Overlay(parent, m_folder + "/machine");
        if (!fault.empty()) {
            // The temporary folder's file system cannot hold an upper layer:
            // one of memory, still in the world's folder.
            const std::string layers = m_folder + "/machine-layers";
            if (!MakeFolder(layers, 0700) || ::mount("tmpfs", layers.c_str(), "tmpfs", 0, "mode=0700,size=64m") != 0)
                return fault;
            m_mounts.push_back(layers);
            fault = Overlay(parent, layers);
        }
        return fault;
    }
    std::string Overlay(const std::string& parent, const std::string& layers)
    {
        if (layers.find_first_of(",:\\") != std::string::npos || parent.find_first_of(",:\\") != std::string::npos)
            return "the overlay's paths hold a separator";
        if (!MakeFolder(layers, 0700) || !MakeFolder(layers + "/upper", 0755) || !MakeFolder(layers + "/work", 0700))
            return Errno("no overlay layers in " + layers);
        const std::string options = "lowerdir=" + parent + ",upperdir=" + layers + "/upper,workdir=" + layers + "/work";
        if (::mount("overlay", parent.c_str(), "overlay", 0, options.c_str()) != 0)
            return Errno("no overlay over " + parent);
        m_mounts.push_back(parent);
        return {};
    }

    pid_t m_owner = 0;
    std::vector<std::string> m_mounts;
};

// Made before the program's other static objects (the default priority is
// 65535), so that none of them sees the host's home.
__attribute__((init_priority(101))) World g_world;

}  // namespace

const std::string& PrivateWorldFolder() { return g_world.m_folder; }

bool MachineFolderIsPrivate() { return g_world.m_notPrivate.empty(); }

const std::string& MachineFolderNotPrivateBecause() { return g_world.m_notPrivate; }

const std::string& HostMachineFolder() { return g_world.m_hostView; }

void RestoreWorldVariable(const char* name)
{
    const auto it = g_world.m_values.find(name);
    if (it != g_world.m_values.end())
        ::setenv(name, it->second.c_str(), 1);
    else
        ::unsetenv(name);
}
