// The client connection's constant tables (rpc/client_tables.cpp): the
// endpoints by client type and the display names of the server interfaces.
#pragma once

#include <cstddef>

#include "platform/export.h"

struct ClientEndpointRow {
    char pipe[51];
    char tcpPort[51];
    char spxPort[51];
};
static_assert(sizeof(ClientEndpointRow) == 153);

struct NdrInterface;

// An interface's display name, by its UUID text or, for an interface this
// client describes, by its record.
struct UuidNameRow {
    const char* uuid;
    const char* name;
    const NdrInterface* record = nullptr;
};

extern const ClientEndpointRow g_clientEndpoints[];
extern const std::size_t g_clientEndpoints_count;
extern const UuidNameRow g_uuidNames[];
extern const std::size_t g_uuidNames_count;
