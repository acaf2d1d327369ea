// The audio download of one job through the server connection, block by
// block into a local file.
#include "rpc/audio_download.h"

#include <cstdio>
#include <vector>

#include "rpc/server_rpc_connection.h"

namespace {

constexpr long kFileFailed = -91;
constexpr long kAudioExhausted = -317;
constexpr long kCancelled = -448;

}  // namespace

long DownloadJobAudio(CServerRpcConnection& c, LONG value, DWORD jobId, unsigned char encoding, const char* path,
                      const std::function<bool()>& cancelled)
{
    if (!path || !*path) return kFileFailed;
    long result = c.LockAudioJobOnly(value, jobId, 0);
    if (result != 0) return result;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return kFileFailed;
    LONG sessionOut = 0, sessionBoth = 0;
    result = c.InitiateAudioFileDownloadSessionSpecifyingEncoding(DWORD(value), jobId, encoding, &sessionOut,
                                                                  &sessionBoth, 1);
    if (result == 0) {
        std::vector<unsigned char> block(static_cast<size_t>(ZAV_AUDIO_BLOCK_SIZE));
        for (;;) {
            if (cancelled && cancelled()) {
                result = kCancelled;
                break;
            }
            LONG delivered = 0;
            long status = c.GetVariableSizeAudioFileBlock(value, ZAV_AUDIO_BLOCK_SIZE, block.data(), &delivered);
            if (status == kAudioExhausted) break;
            if (status != 0) {
                result = status;
                break;
            }
            if (delivered > 0 && std::fwrite(block.data(), 1, size_t(delivered), file) != size_t(delivered)) {
                result = kFileFailed;
                break;
            }
        }
        // The session is closed whatever the blocks did; its answer changes
        // nothing.
        DWORD closed = 0;
        c.CloseAudioFileDownloadSession(value, &closed);
    }
    if (std::fclose(file) != 0 && result == 0) result = kFileFailed;
    if (result != 0) std::remove(path);
    return result;
}
