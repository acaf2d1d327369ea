// The logon block that the logon dialog, the user-rights object and the
// framework share: four zero-terminated 50-byte texts.
#pragma once

#include "platform/export.h"

constexpr int ZAV_LOGON_TEXT_SIZE = 50;

struct _LogonDialogData {
    char szDomainName[ZAV_LOGON_TEXT_SIZE];
    char szLoginName[ZAV_LOGON_TEXT_SIZE];
    char szPassword[ZAV_LOGON_TEXT_SIZE];
    char szServerName[ZAV_LOGON_TEXT_SIZE];
};
static_assert(sizeof(_LogonDialogData) == 4 * ZAV_LOGON_TEXT_SIZE);

// Copies a text into a 50-byte slot, cut to 49 characters, zero-terminated
// and zero-filled behind.
ZAV_API void SetLogonText(char (&slot)[ZAV_LOGON_TEXT_SIZE], const char* text);
// Zeroes the whole block (its password included).
ZAV_API void WipeLogonData(_LogonDialogData& data);
