// The watcher tests' fixture: a client folder with its holding folder in a
// fresh temporary folder, a run-time folder of its own (so the named
// mutexes of parallel tests never meet), a registry of its own whose
// machine setting trusts a signing key made here with minisign, downloads
// signed with it, and the watcher run as a program.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/registry_folder.h"
#include "support/temp_folder.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/wait.h"
#include "support/upgrade_signing.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

class WatcherFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = TempFolderPattern("vigilo-test-");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        client = root + "/client";
        fs::create_directories(client + "/UPD_TEMP");
        fs::create_directories(root + "/run");
        ::chmod((root + "/run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        ASSERT_TRUE(registry.Create("vigilo-registry-"));
        ASSERT_TRUE(signer.Create(root + "/key"));
        ASSERT_TRUE(signer.TrustThisKey());
        // The program runs without a display here: its boxes are answered
        // by rule (the window has its own tests).
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override
    {
        registry.Remove();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ::chmod(path.c_str(), mode);
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A download as the auto-upgrade client leaves it: the file in the
    // holding folder and its signature beside it.
    void WriteDownload(const std::string& name, const std::string& text, mode_t mode = 0600,
                       const std::string& version = "1.0.0.0") const
    {
        WriteFile(Holding(name), text, mode);
        ASSERT_TRUE(signer.Sign(Holding(name), name, version)) << name;
    }
    std::string Journal() const { return client + "/.vigilo-journal"; }
    std::string Holding(const std::string& name = "") const
    {
        return client + "/UPD_TEMP" + (name.empty() ? "" : "/" + name);
    }

    // Runs a watcher build in the client folder; its exit code (128 plus
    // the signal when one ended it).
    DWORD Run(const std::vector<std::string>& arguments, const char* program = ZAV_VIGILO_PATH,
              DWORD limitMs = 60000)
    {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        DWORD exitCode = 0;
        EXPECT_EQ(RunProcess(argv, client, 0, limitMs, &exitCode), 0u);
        return exitCode;
    }

    // Every file of the client folder (sub-folders too) and its bytes,
    // without the holding folder and the installed state.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (auto it = fs::recursive_directory_iterator(client); it != fs::recursive_directory_iterator(); ++it) {
            const std::string rel = fs::relative(it->path(), client).string();
            if (rel.rfind("UPD_TEMP", 0) == 0) {
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            // The watcher's record of installed versions is its bookkeeping,
            // as its journal is; tests that look at it read it themselves.
            if (rel == ".vigilo-installed") continue;
            if (it->is_regular_file()) files[rel] = ReadFile(it->path().string());
        }
        return files;
    }

    // The run-time folder the watcher and the helpers keep their mutexes in.
    std::string RuntimeFolder() const { return root + "/run/orvanta"; }
    // Waits until a live process holds the mutex `name`.
    static bool WaitForMutex(const char* name, int timeoutMs)
    {
        return WaitUntil(
            [name] {
                HANDLE h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
                if (h) CloseHandle(h);
                return h != nullptr;
            },
            timeoutMs);
    }

    std::string root, client;
    TempRegistryFolder registry;
    UpgradeSigner signer;
};
