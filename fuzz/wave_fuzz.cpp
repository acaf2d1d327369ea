// Fuzz target: the RIFF/WAVE reader, the chunk editor, verification and
// recovery, on a file whose bytes are the input (after one byte that picks
// the path through them).  Recovery and editing work on the file in place;
// every size they read must be checked against the real file.
#include <cstddef>
#include <cstdint>

#include "audio/wave_convert_details.h"
#include "audio/wave_editor.h"
#include "audio/wave_file.h"
#include "audio/wave_object.h"
#include "fuzz_support.h"

namespace {

// The index is (mode >> 3) % 5, so a name added here is not reached until that 5 grows with the
// table.
const char* const kNames[] = {"data", "fmt ", "vorn", "note", "LIST"};

}  // namespace

// Byte 0 steers the run and the rest becomes the file. No result is compared with an expected one,
// so an input counts only when it crashes, hangs or trips a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The lower bound covers the read of data[0]; a single byte still runs, with an empty file.
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0];
    const std::string path = fuzz::WriteFile("input.wav", data + 1, size - 1);
    const char* name = kNames[(mode >> 3) % 5];
    // Mode 0x1B is 27: 27 & 7 is 3 and (27 >> 3) % 5 is 3, so case 3 adds a "note" chunk. Values 6
    // and 7 both reach the default branch.
    switch (mode & 7) {
    case 0: {
        WAVEFORMATEX format{};
        CString error;
        (void)CZAVWaveFile::GetFormat(path.c_str(), &format, error);
        CZAVWaveFile file;
        CZAVWaveChunk chunk;
        (void)file.GetChunkFromFile(path.c_str(), name, &chunk);
        long method = 0;
        (void)file.FindOrvantaRecordingMethod(path.c_str(), &method);
        (void)CZAVWaveFile::IsValidOrvantaRecordingMethod(path.c_str());
        break;
    }
    case 1: {
        CZAVWaveFile file;
        (void)file.VerifyFile(path.c_str());
        // The second verification reads the file as recovery left it, so the two calls must stay
        // in this order.
        int recovered = 0;
        (void)file.RecoverFile(path.c_str(), recovered);
        (void)file.VerifyFile(path.c_str());
        break;
    }
    case 2: {
        CZAVWaveObject2 editor;
        (void)editor.VerifyFile(path.c_str());
        (void)editor.RecoverFile(path.c_str());
        (void)editor.DoesChunkExist(path.c_str(), name);
        CZAVWaveChunk chunk;
        (void)editor.FindChunk(path.c_str(), name, &chunk);
        break;
    }
    case 3: {
        CZAVWaveObject2 editor;
        (void)editor.AddChunkToFile(path.c_str(), name, "fuzz text", 9);
        (void)editor.VerifyFile(path.c_str());
        break;
    }
    case 4: {
        // The insert works on what the deletion left. Mode 0xA4 deletes "data", then names that
        // same chunk for the insert, with 5 as the last argument.
        CZAVWaveFile file;
        (void)file.DeleteChunkFromFile(path.c_str(), name);
        (void)file.InsertBufferIntoChunk("abcd", 4, path.c_str(), "data", long(mode >> 5));
        break;
    }
    case 5: {
        CZAVWaveObject object;
        if (object.Open(path.c_str()) == 0) {
            CString names;
            (void)object.GetAllChunkNamesFromFile(names);
            CZAVChunkInformation* info = nullptr;
            int count = 0;
            // The array is the caller's to free once the call returns 0.
            if (object.GetChunkInformation(&info, count) == 0) delete[] info;
            CZAVWaveChunk chunk;
            (void)object.FindChunk(name, &chunk);
            (void)object.Close(0);
        }
        break;
    }
    default: {
        CZAVWaveConvert convert;
        WAVEFORMATEX* format = nullptr;
        if (convert.GetFormatEx(path.c_str(), &format) == 0) CZAVACMFormatDetails::DeleteFormat(format);
        (void)convert.VerifyFile(path.c_str());
        (void)convert.RecoverFile(path.c_str());
        break;
    }
    }
    return 0;
}
