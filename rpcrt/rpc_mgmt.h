// The management interface (afa8bd80-7d8a-11c9-bef4-08002b102989 1.0) that
// every server of the run time answers: inq_if_ids and is_server_listening.
#pragma once

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"

constexpr uint16_t kMgmtInqIfIds = 0;
constexpr uint16_t kMgmtIsServerListening = 2;

ZAV_API extern const NdrInterface kMgmtInterface;
