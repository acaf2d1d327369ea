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
// cancelled.  The job stays locked afterwards.
ZAV_API long DownloadJobAudio(CServerRpcConnection& c, LONG value, DWORD jobId, unsigned char encoding,
                              const char* path, const std::function<bool()>& cancelled = {});

// What a caller that shows the transfer is told, and asked, on the way.
struct AudioDownloadSteps {
    // The session is open: the audio's size in bytes as the server gave it.
    std::function<void(LONG size)> opened;
    // One block has been written: its byte count.
    std::function<void(LONG delivered)> block;
    // Asked before every block: true ends the download with -448.
    std::function<bool()> cancelled;
};

// The same download of a job that the caller has locked and will release:
// no lock is taken here.  The results are those of DownloadJobAudio; the
// local file is made before the session is opened, so that -91 comes
// before any server work.
ZAV_API long DownloadLockedJobAudio(CServerRpcConnection& c, LONG value, DWORD jobId, unsigned char encoding,
                                    const char* path, const AudioDownloadSteps& steps);
