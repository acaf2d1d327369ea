// A temporary registry folder for one test: ORVANTA_REGISTRY_DIR points at
// it while the test runs; the cached connections are closed and the folder
// removed afterwards.
#pragma once

#include "platform/registry_api.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class RegistryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zav-registry-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        setenv("ORVANTA_REGISTRY_DIR", m_dir.c_str(), 1);
        RegCloseHives();
    }

    void TearDown() override
    {
        RegCloseHives();
        unsetenv("ORVANTA_REGISTRY_DIR");
        std::error_code ec;
        // Restore write permission that a test took away, so that removal works.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir, ec))
            chmod(entry.path().c_str(), 0700);
        chmod(m_dir.c_str(), 0700);
        std::filesystem::remove_all(m_dir, ec);
    }

    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
};
