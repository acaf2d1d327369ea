// The access password of the service utilities.  It is a setting of the
// computer, kept only as a salted yescrypt hash in the machine-wide
// registry; no password is built in, so a computer without the setting
// admits nobody.
#pragma once

#include "platform/export.h"

constexpr const char* ZAV_SERVICE_PASSWORD_KEY = "SOFTWARE\\Orvanta\\Sonvale\\Client";
constexpr const char* ZAV_SERVICE_PASSWORD_VALUE = "ServiceAppPasswordHash";

// Stores the hash of a new password: 1 on success, 0 when the hash cannot
// be made or the machine-wide registry cannot be written.
ZAV_API int SetServiceAppPassword(const char* password);
// 1 when a password is configured.
ZAV_API int ServiceAppPasswordConfigured();
// 1 when the entry matches the configured password exactly.
ZAV_API int CheckServiceAppPassword(const char* entry);
