// A temporary folder that holds the registry of one test: ORVANTA_REGISTRY_DIR
// points at it while it exists (then at the world's again); the cached hive connections are closed and
// the folder removed afterwards (write permission that a test took away is
// given back first).  RegistryFolder is the fixture of a test that has one.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry_api.h"
#include "support/private_world.h"
#include "support/temp_folder.h"

class TempRegistryFolder {
public:
    TempRegistryFolder() = default;
    TempRegistryFolder(const TempRegistryFolder&) = delete;
    TempRegistryFolder& operator=(const TempRegistryFolder&) = delete;
    ~TempRegistryFolder() { Remove(); }

    // Makes <temporary folder>/<prefix>XXXXXX and points the registry at it; false when
    // the folder cannot be made.
    bool Create(const std::string& prefix)
    {
        std::string pattern = TempFolderPattern(prefix);
        if (!mkdtemp(pattern.data())) return false;
        dir_ = pattern;
        setenv("ORVANTA_REGISTRY_DIR", dir_.c_str(), 1);
        RegCloseHives();
        return true;
    }
    void Remove()
    {
        if (dir_.empty()) return;
        RegCloseHives();
        RestoreWorldVariable("ORVANTA_REGISTRY_DIR");
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ec))
            chmod(entry.path().c_str(), 0700);
        chmod(dir_.c_str(), 0700);
        std::filesystem::remove_all(dir_, ec);
        dir_.clear();
    }
    const std::string& path() const { return dir_; }

private:
    std::string dir_;
};

class RegistryFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Create("zav-registry-")); }
    void TearDown() override { folder_.Remove(); }

    const std::string& Dir() const { return folder_.path(); }

private:
    TempRegistryFolder folder_;
};
