// A helper of the time tests: a registry of our own in a temporary folder
// for the short-date setting (their time zone: support/scoped_time_zone.h).
#pragma once

#include "support/registry_folder.h"
#include "platform/date_order.h"
#include "platform/registry_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

// A private registry; SetShortDate writes the user's short-date setting.
class ScopedRegistry : public TempRegistryFolder {
public:
    ScopedRegistry() { EXPECT_TRUE(Create("time_registry_")); }

    void SetShortDate(const char* pattern)
    {
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, SHORT_DATE_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &key, &disposition),
                  0);
        ASSERT_EQ(RegSetValueEx(key, SHORT_DATE_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(pattern),
                                static_cast<DWORD>(std::strlen(pattern) + 1)),
                  0);
        RegCloseKey(key);
    }
};
