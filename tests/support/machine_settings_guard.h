// Test helpers write machine settings only into the registry folder the test
// points at: when ORVANTA_REGISTRY_DIR is unset, or names a folder whose
// machine hive does not count (so the fixed machine hive would be written),
// they refuse and say where the settings would have gone.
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
    if (hive != folder + "/HKLM.db")
        return ::testing::AssertionFailure() << "the machine hive is " << hive << ", not in ORVANTA_REGISTRY_DIR ("
                                             << folder << ")";
    return ::testing::AssertionSuccess();
}
