// The audio download of one job through the server connection, block by
// block into a new file beside the target, which replaces the target only
// when the whole audio has arrived: a failed or cancelled download leaves
// an earlier file of that name as it was, and no part file behind.
#include "rpc/audio_download.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_api.h"
#include "platform/replace_file.h"
#include "rpc/server_rpc_connection.h"

namespace {

constexpr long kFileFailed = -91;
constexpr long kAudioExhausted = -317;
constexpr long kCancelled = -448;
// Empty blocks in a row after which the server is taken to be stuck.
constexpr int kMaxEmptyBlocks = 64;

// Reads the session's blocks into fd: 0, a block's status, -91 or -448.
long ReadBlocks(CServerRpcConnection& c, LONG value, int fd, const AudioDownloadSteps& steps)
{
    const std::function<bool()>& cancelled = steps.cancelled;
    std::vector<unsigned char> block(static_cast<size_t>(ZAV_AUDIO_BLOCK_SIZE));
    int empty = 0;
    for (;;) {
        if (cancelled && cancelled()) return kCancelled;
        LONG delivered = 0;
        long status = c.GetVariableSizeAudioFileBlock(value, ZAV_AUDIO_BLOCK_SIZE, block.data(), &delivered);
        if (status == kAudioExhausted) return 0;
        if (status != 0) return status;
        // A server that answers block after block with nothing would keep
        // the download going for ever.
        if (delivered == 0 && ++empty >= kMaxEmptyBlocks) return long(RPC_X_BAD_STUB_DATA);
        if (delivered != 0) empty = 0;
        if (!WriteAll(fd, block.data(), size_t(delivered))) return kFileFailed;
        if (steps.block) steps.block(delivered);
    }
}

}  // namespace

long DownloadJobAudio(CServerRpcConnection& c, LONG value, DWORD jobId, unsigned char encoding, const char* path,
                      const std::function<bool()>& cancelled)
{
    if (!path || !*path) return kFileFailed;
    long result = c.LockAudioJobOnly(value, jobId, 0);
    if (result != 0) return result;
    AudioDownloadSteps steps;
    steps.cancelled = cancelled;
    return DownloadLockedJobAudio(c, value, jobId, encoding, path, steps);
}

long DownloadLockedJobAudio(CServerRpcConnection& c, LONG value, DWORD jobId, unsigned char encoding,
                            const char* path, const AudioDownloadSteps& steps)
{
    if (!path || !*path) return kFileFailed;
    // The path is in the system's text.  The audio is its owner's alone.
    ReplacementFile part(NativeFileName(path), 0600, false);
    if (part.Open() != 0) return kFileFailed;
    LONG sessionOut = 0, size = 0;
    long result = c.InitiateAudioFileDownloadSessionSpecifyingEncoding(DWORD(value), jobId, encoding, &sessionOut,
                                                                       &size, 1);
    if (result == 0) {
        if (steps.opened) steps.opened(size);
        result = ReadBlocks(c, value, part.fd(), steps);
        // The session is closed whatever the blocks did; its answer changes
        // nothing.
        DWORD closed = 0;
        c.CloseAudioFileDownloadSession(value, &closed);
    }
    if (result == 0 && part.Commit() != 0) result = kFileFailed;
    return result;
}
