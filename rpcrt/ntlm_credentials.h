// Where NTLM identities come from: the credential file of a server (the
// users it accepts) and the identity of the calling process on the client
// side.  Both are text files "user:password" (or "DOMAIN\user:password"),
// one entry a line, that must be readable by their owner only.
#pragma once

#include <string>

#include "platform/export.h"
#include "rpcrt/ntlm.h"

namespace ntlm {

// 0, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (not a regular file, or
// readable or writable by others) or ERROR_INVALID_DATA (a line without
// a colon, or no entry at all).  Blank lines and lines starting with '#'
// are skipped.  Passwords are reduced to their hash and wiped.
ZAV_API uint32_t LoadCredentialFile(const std::string& path, CredentialStore* out);

// The identity the process calls with: the first entry of
// $ORVANTA_RPC_IDENTITY_FILE, else of $XDG_CONFIG_HOME/orvanta/rpc_identity
// or ~/.config/orvanta/rpc_identity.  Same rules and codes as above.
ZAV_API uint32_t LoadProcessIdentity(Credentials* out);
ZAV_API std::string ProcessIdentityPath();

}  // namespace ntlm
