// Fuzz target: audio conversion and the file statistics of a wave file
// whose bytes are the input (after one byte that picks the target format).
// Buffers must be sized from what the file holds, never from what its
// header claims; impossible formats are refused.
#include <cstddef>
#include <cstdint>

#include "audio/wave_convert.h"
#include "audio/wave_object.h"
#include "fuzz_support.h"

namespace {

const _ZAV_FORMATDETAILSSEARCH kTargets[] = {
    {WAVE_FORMAT_PCM, 16000, 8000, 16, 1},  {WAVE_FORMAT_PCM, 11025, 11025, 8, 1},
    {WAVE_FORMAT_ALAW, 8000, 8000, 8, 1},   {WAVE_FORMAT_MULAW, 8000, 8000, 8, 1},
    {WAVE_FORMAT_GSM610, 1625, 8000, 0, 1}, {WAVE_FORMAT_PCM, 44100, 22050, 16, 1},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CZAVWaveConvert::SetConversionPauseOverride(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (256u << 10)) return 0;
    const uint8_t mode = data[0];
    const std::string path = fuzz::WriteFile("convert.wav", data + 1, size - 1);
    if (mode & 0x80) {
        CZAVWaveObject object;
        if (object.Open(path.c_str()) == 0) {
            ZAV_WAVEFILESTATICTICS statistics{};
            (void)object.GetFileStatistics(&statistics);
            (void)object.Close(0);
        }
        return 0;
    }
    _ZAV_FORMATDETAILSSEARCH target = kTargets[mode % 6];
    CZAVWaveConvert convert;
    (void)convert.ConvertWaveFile(path.c_str(), &target, fuzz::PrivateFolder().c_str(), 1);
    return 0;
}
