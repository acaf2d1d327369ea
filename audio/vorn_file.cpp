// One job-data value changed in a wave file's "VORN" chunk.
#include "audio/vorn_file.h"

#include "audio/vorn_data.h"
#include "audio/wave_guard.h"
#include "codec/riff_lock.h"
#include "platform/wintypes.h"

// Changes one job-data value inside a wave file by reading the whole "VORN" chunk, parsing it,
// setting the value and writing all 84 lines back. The steps run in one guarded call, and each
// early return comes before the write, so a failure up to that point leaves the file as it was.
IMPLEMENT_DYNAMIC(CZAVVORNFile, CZAVWaveFile)

CZAVVORNFile::CZAVVORNFile(const char* path) : m_strPath(path) {}

long CZAVVORNFile::SetValue(long index, const char* value)
{
    return ZAV_WAVE_GUARD(
        "CZAVWaveFile::GetChunkFromFile",
        [this](const CString& t) { SetLastErrorString("%s", t.GetString()); }, [&]() -> long {
            if (index < 0 || index >= VORN_KEY_COUNT) {
                SetLastErrorString("Invalid job-data index <%d>.  <CZAVVORNFile::SetValue, %s, %d>",
                                   static_cast<int>(index), __FILE_NAME__, __LINE__);
                return static_cast<long>(ERROR_INVALID_PARAMETER);
            }
            // Taken before the read and kept in scope until after the write; locking only the
            // write would let another writer's change in between be overwritten.
            RiffFileLock lock(m_strPath, true);
            if (lock.TimedOut()) {
                SetLastErrorString("File <%s> is locked by another edit.  <CZAVVORNFile::SetValue, %s, %d>",
                                   m_strPath.GetString(), __FILE_NAME__, __LINE__);
                return -443L;
            }
            CZAVWaveChunk chunk;
            long status = GetChunkFromFile(m_strPath, "VORN", &chunk);
            if (status != 0)
                return status;
            // The size is passed along, so the chunk's bytes need no terminating zero.
            CString text(chunk.GetChunkData() ? chunk.GetChunkData() : "",
                         chunk.GetChunkDataSize());
            CVORNData data;
            CString parse(text);
            if (!data.AssignTokensFromDataString(parse)) {
                // A text that is not job data is never replaced by an empty one.
                SetLastErrorString("The VORN chunk of <%s> holds no job data; it is left as it "
                                   "is.  <CZAVVORNFile::SetValue, %s, %d>",
                                   m_strPath.GetString(), __FILE_NAME__, __LINE__);
                return -458L;
            }
            // The new value skips the checks of the parse; a CR or LF in it becomes a blank when
            // the text is built. Lines with unknown keys were not stored, so they are absent from
            // the new text.
            data.SetIndexData(static_cast<int>(index), value ? value : "");
            CString out = data.CreateVORNChunkString();
            return AddChunkToFile(m_strPath, "VORN", out.GetString(), out.GetLength());
        });
}
