// The system's status codes: one row per code from 0 down to -479, with the
// string ids of its message and caption and its severity.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstddef>

struct KVError {
    int32_t messageId;
    int32_t captionId;
    int32_t severity; // 0 information, 1 warning, 2 error
};
static_assert(sizeof(KVError) == 12);

constexpr int KV_ERROR_ROWS = 480;

// Row i describes code -i.
extern "C++" ZAV_API const KVError KVErrors[KV_ERROR_ROWS];
extern ZAV_API const std::size_t KVErrors_count;

// Caption ids of the rows.
constexpr int IDS_CAPTION_SUCCESS = 25002;
constexpr int IDS_CAPTION_UNDEFINED = 25003;
constexpr int IDS_CAPTION_CLIENT_ERROR = 25005;
constexpr int IDS_CAPTION_ERROR = 25006;
constexpr int IDS_CAPTION_INFORMATION = 25007;
