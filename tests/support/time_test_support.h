// Helpers of the time tests: a time zone for the life of an object, and a
// registry of our own in a temporary folder for the short-date setting.
#pragma once

#include "support/registry_folder.h"
#include "platform/date_order.h"
#include "platform/registry_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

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
