// The audio download of one job, as the job list performs it: lock the job,
// create the local file, open the download session, read the audio in
// blocks until the server says it is exhausted, close the session.  The
// audio goes to a new file beside the target that replaces it only after a
// complete download; after a failure nothing of it remains.
#pragma once

#include <functional>

#include "platform/export.h"
#include "platform/wintypes.h"

class CServerRpcConnection;

// Bytes asked for with each block.
constexpr LONG ZAV_AUDIO_BLOCK_SIZE = 32768;

// Downloads the audio of job `jobId` in encoding `encoding` into the file
// `path` (replaced when it exists, kept as it was when the download fails;
// the new file is readable by its owner only).  `value` is the caller's
// value of the lock, download and status procedures (1 from the job list).
// `cancelled`, when given, is asked between blocks; true ends the download
// with -448.
// 0, the status of the lock or of the session's opening or of a block,
// -91 when the file cannot be created, written or put in place, -448 when
// cancelled.
ZAV_API long DownloadJobAudio(CServerRpcConnection& c, LONG value, DWORD jobId, unsigned char encoding,
                              const char* path, const std::function<bool()>& cancelled = {});
