// Fixtures of the user-rights and dialog-logic tests: a temporary registry
// for each test and blobs of the user-rights record.
#pragma once

#include "platform/registry_api.h"
#include "support/registry_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// A registry folder for each test (tests/support/registry_folder.h), its
// path in m_dir.
class TempRegistry : public RegistryFolder {
protected:
    void SetUp() override
    {
        RegistryFolder::SetUp();
        m_dir = Dir();
    }
    std::string m_dir;
};
