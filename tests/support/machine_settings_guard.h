// Test helpers write machine settings only into the registry folder the test
// points at: when ORVANTA_REGISTRY_DIR is unset, or names a folder whose
// machine hive does not count (the registry then writes no machine setting
// at all), they refuse and say where the settings would have gone and why.
#pragma once

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/registry_api.h"

inline ::testing::AssertionResult MachineHiveIsTheTests()
{
    const std::string hive = RegHiveFile(HKEY_LOCAL_MACHINE);
    const char* dir = std::getenv("ORVANTA_REGISTRY_DIR");
    if (!dir || !*dir)
        return ::testing::AssertionFailure() << "no ORVANTA_REGISTRY_DIR: the machine settings would be written in "
                                             << hive;
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string refused = RegMachineHiveRefusal();
    if (hive != folder + "/HKLM.db" || !refused.empty())
        return ::testing::AssertionFailure() << "the machine hive is " << hive << ", not in ORVANTA_REGISTRY_DIR ("
                                             << folder << ")" << (refused.empty() ? "" : ": ") << refused;
    return ::testing::AssertionSuccess();
}
