// Filling and wiping the logon block.
#include "ui/logon_data.h"

#include "ui/password_wipe.h"

#include <cstring>

// Fills a logon slot by zeroing it first and copying at most 49 bytes, so the last byte stays zero
// as terminator.
void SetLogonText(char (&slot)[ZAV_LOGON_TEXT_SIZE], const char* text)
{
    // Cleared before `text` is read, so `text` must not point into the slot.
    WipeMemory(slot, sizeof slot);
    if (!text)
        return;
    const std::size_t length = strnlen(text, ZAV_LOGON_TEXT_SIZE - 1);
    std::memcpy(slot, text, length);
}

void WipeLogonData(_LogonDialogData& data)
{
    WipeMemory(&data, sizeof data);
}
