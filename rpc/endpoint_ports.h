// The machine setting that moves the client's well-known ports, so that a
// program finds a server started on other ports (a test server on free
// ports, several servers on one machine): HKEY_LOCAL_MACHINE
// "SOFTWARE\Orvanta\Sonvale\Client" values
//   "EndpointPortOffset"  (REG_DWORD, signed) added to every TCP port of
//                         the endpoint table;
//   "HttpTunnelPort", "HttpsTunnelPort" (REG_DWORD) the HTTP tunnel's ports
//                         in place of 80 and 443.
// Missing values change nothing.  The settings are read at each use, so a
// change applies to the next binding.
#pragma once

#include "platform/export.h"

// The offset of the endpoint table's TCP ports; 0 when not set.
ZAV_API long GetEndpointPortOffset();
// Rewrites a TCP port text of the endpoint table (a buffer of at least 51
// bytes) by the offset; a text that is not a port number, or a port that
// would leave 1-65535, stays as it is.
ZAV_API void ApplyEndpointPortOffset(char* endpoint);
// The tunnel's port from the machine setting (secure: HTTPS), or 0 when
// not set or not a port.
ZAV_API int GetMachineTunnelPort(bool secure);
