// Test set-up of the shell verbs' registry keys: the command a verb of a
// file type runs, written under HKEY_CLASSES_ROOT as the program reads it.
#pragma once

#include "platform/registry_api.h"

#include <gtest/gtest.h>

#include <string>

// Writes `command` as the default value of <key>\shell\<verb>\command.
inline void SetVerbCommand(const std::string& key, const std::string& verb, const std::string& command)
{
    const std::string path = key + "\\shell\\" + verb + "\\command";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            DWORD(command.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(k);
}
