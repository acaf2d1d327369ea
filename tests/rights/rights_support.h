// Fixtures of the user-rights and dialog-logic tests: a temporary registry
// for each test and blobs of the user-rights record.
#pragma once

#include "platform/registry_api.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class TempRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zav-rights-XXXXXX").string();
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
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir;
};
