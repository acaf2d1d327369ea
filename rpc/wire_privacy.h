// What protects a connection's bytes: NTLM packet privacy on every DCE/RPC
// binding over TCP or a pipe, TLS for the HTTP tunnel, and the one machine
// setting under which an administrator lets a workstation go without them.
// Also where the poller's RPC-over-HTTP identity comes from.
#pragma once

#include <string>

#include "platform/export.h"

// HKEY_LOCAL_MACHINE "SOFTWARE\Orvanta\Sonvale\Client", value "AllowPlainRpc"
// (a number; nonzero allows): machine-wide, so only an administrator sets
// it.  Read anew at every binding.
constexpr const char* kPlainRpcSettingKey = "SOFTWARE\\Orvanta\\Sonvale\\Client";
constexpr const char* kPlainRpcSettingValue = "AllowPlainRpc";
constexpr const char* kPlainRpcSettingName = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvanta\\Sonvale\\Client\\AllowPlainRpc";

ZAV_API bool PlainRpcAllowedByMachine();

// The identity of client type 13 over "ncacn_http" (user name and
// password): the first line of its identity file, written at installation
// ($ORVANTA_RPC_HTTP_IDENTITY_FILE, else ~/.config/orvanta/rpc_http_identity),
// one word for both or "user:password", readable by its owner only.
// False without a usable file: there is no built-in identity.
ZAV_API bool ReadPollerHttpIdentity(std::string* user, std::string* password);
ZAV_API std::string PollerHttpIdentityPath();
