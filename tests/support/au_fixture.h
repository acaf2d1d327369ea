// The auto-upgrade tests' fixture: a registry folder, a client folder
// (ORVANTA_CLIENT_DIR), a package store written as files and manifests, the
// testserver program serving it, a message box recorder, and connections
// bound to the server over TCP or through the HTTP tunnel.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "autoupgrade/au_connection.h"
#include "platform/message_box.h"
#include "support/testserver_process.h"
#include "support/upgrade_signing.h"

namespace fs = std::filesystem;

// Bytes of a test file: a fixed pseudo-random sequence.
inline std::string TestBytes(size_t size, unsigned seed = 7)
{
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return s;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets a file's modification time (seconds since 1970).
inline void SetMTime(const std::string& path, time_t t)
{
    struct timespec times[2] = {{t, 0}, {t, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline time_t MTime(const std::string& path)
{
    struct stat st = {};
    stat(path.c_str(), &st);
    return st.st_mtime;
}

// A real ELF program (a copy of /bin/true) carrying a version record with
// the given file version, as the build stamps our binaries.
inline bool WriteVersionedProgram(const std::string& path, const std::string& version)
{
    std::string record = "ZAVVERS1";
    for (const std::string& kv : {std::string("\\StringFileInfo\\040904b0\\LegalCopyright"),
                                  std::string("Copyright (C) Orvanta"),
                                  std::string("\\StringFileInfo\\040904b0\\FileVersion"), version}) {
        record += kv;
        record += '\0';
    }
    record += '\0';
    const std::string section = path + ".section";
    WriteFile(section, record);
    const std::string command = "objcopy --add-section .zav_version='" + section +
                                "' --set-section-flags .zav_version=alloc,readonly /bin/true '" + path + "' 2>/dev/null";
    const bool ok = std::system(command.c_str()) == 0;
    fs::remove(section);
    return ok;
}

class AutoUpgradeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registry.Create("autoupgrade_"));
        std::string pattern = TempFolderPattern("au_test_");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        client = root + "/client";
        store = root + "/store";
        fs::create_directories(client);
        fs::create_directories(store);
        setenv("ORVANTA_CLIENT_DIR", client.c_str(), 1);
        // These tests are of the packages and their transfer: the machine
        // allows unsigned packages (the signatures have tests of their own).
        ASSERT_TRUE(UpgradeSigner::SetTrust("", true));
    }
    void TearDown() override
    {
        unsetenv("ORVANTA_CLIENT_DIR");
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // One item of a package: its data file and its manifest line.
    void AddItem(const std::string& product, const std::string& application, const std::string& name,
                 const std::string& version, bool required, const std::string& bytes,
                 const std::string& modified = "-")
    {
        const std::string folder = store + "/" + product + "/" + application;
        WriteFile(folder + "/" + name, bytes);
        std::ofstream(folder + "/manifest.tsv", std::ios::app)
            << name << '\t' << version << '\t' << (required ? 1 : 0) << '\t' << modified << "\t-\t-\n";
    }
    // A manifest line as it stands (hostile names, items without data).
    void AddManifestLine(const std::string& product, const std::string& application, const std::string& line)
    {
        const std::string folder = store + "/" + product + "/" + application;
        fs::create_directories(folder);
        std::ofstream(folder + "/manifest.tsv", std::ios::app) << line << '\n';
    }

    bool StartServer(std::vector<std::string> extra = {})
    {
        extra.insert(extra.begin(), {"--packages", store});
        return server.Start(extra);
    }

    void Bind(CAutoUpgradeRpcConnection& c, bool tunnel = false,
              RPCEXCEPTIONHANDLER handler = BareBonesRpcExceptionHandler)
    {
        PointAtTestServer(c, server, tunnel, handler);
        c.SetRpcRetrySleep(1);
        c.SetRpcRetryCount(2);
        c.SetShowProgressDialogs(0);
        ASSERT_EQ(c.CreateBinding(), 0);
    }

    std::string Holding(const std::string& name = "") const
    {
        return client + "/UPD_TEMP" + (name.empty() ? "" : "/" + name);
    }
    // Every file of the holding folder, hidden part files included.
    std::vector<std::string> HoldingFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Holding(), ec)) names.push_back(e.path().filename());
        return names;
    }

    TestRegistryFolder registry;
    TestServerProcess server;
    ScopedMessageBoxRecorder boxes;
    std::string root, client, store;
};
