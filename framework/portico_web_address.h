// The web sign-on address: the commander's machine, checked to be a host
// name (or IPv4 address) with an optional port before it goes into the
// address, so that no other text can change where the browser goes.
#pragma once

#include "framework/portico_export.h"
#include "platform/cstring.h"

// True for "host" and "host:port": letters, digits, '-' and '.', labels of
// 1-63 characters that neither begin nor end with '-', at most 253 in all,
// and a port of 1-65535 without leading zeros.
PORTICO_API bool IsHostAndPort(const char* text);
// "http[s]://<address>/zav/servlet/MarlLogin?app=<application>"; false
// (and nothing written) when the address is not a host with a port.
PORTICO_API bool BuildWebSignOnAddress(bool secure, const char* address, const char* application, CString& url);
