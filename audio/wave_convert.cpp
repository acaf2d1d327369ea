// The conversion base's texts, temporary files and PCM file creation.
#include "audio/wave_convert.h"

#include <cstdarg>
#include <unistd.h>

void CZAVWaveConvert::SetLastErrorString(const char* format, ...)
{
    m_strLastError.Empty();
    try {
        va_list args;
        va_start(args, format);
        CString text;
        text.FormatV(format, args);
        va_end(args);
        m_strLastError = text.Left(400);
    } catch (...) {
    }
}

long CZAVWaveConvert::ConvertWaveFile(const char*, _ZAV_FORMATDETAILSSEARCH*,
                                      const char* temporaryFolder, unsigned long)
{
    LogMsg("%s", "CZAVWaveConvert::ConvertWaveFile+");
    m_strTemporaryFolder = temporaryFolder ? temporaryFolder : "";
    SetLastErrorString("Could not find supported codec <CZAVWaveConvert::ConvertWaveFile, %s, %d>",
                       __FILE_NAME__, __LINE__);
    LogMsg("CZAVWaveConvert::ConvertWaveFile- (%d)", static_cast<int>(ZAV_WAVE_NO_CODEC));
    return ZAV_WAVE_NO_CODEC;
}

long CZAVWaveConvert::CreateFile2(const char* path, _ZAV_FORMATDETAILSSEARCH* search)
{
    return CreateFile2(path, search, nullptr);
}

long CZAVWaveConvert::CreateFile2(const char* path, _ZAV_FORMATDETAILSSEARCH* search,
                                  MMCKINFO* dataChunk)
{
    if (!search || search->wFormatTag != WAVE_FORMAT_PCM || search->nChannels == 0 ||
        search->nSamplesPerSec == 0 ||
        (search->wBitsPerSample != 8 && search->wBitsPerSample != 16)) {
        SetLastErrorString("Could not find supported codec <CZAVWaveConvert::CreateFile, %s, %d>",
                           __FILE_NAME__, __LINE__);
        return ZAV_WAVE_NO_CODEC;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = search->nChannels;
    format.nSamplesPerSec = search->nSamplesPerSec;
    format.nBlockAlign = static_cast<WORD>(search->nChannels * (search->wBitsPerSample / 8));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.wBitsPerSample = search->wBitsPerSample;
    format.cbSize = 0;
    if (search->nAvgBytesPerSec != 0 && search->nAvgBytesPerSec != format.nAvgBytesPerSec) {
        SetLastErrorString("Could not find supported codec (using FormatIndex <%d>) "
                           "<CZAVWaveConvert::CreateFile, %s, %d>",
                           static_cast<int>(search->nAvgBytesPerSec), __FILE_NAME__, __LINE__);
        return ZAV_WAVE_NO_CODEC;
    }
    RiffFile file;
    if (file.Open(path, MMIO_CREATE | MMIO_READWRITE) != 0) {
        SetLastErrorString("Failed to open file <%s> in routine <CZAVWaveConvert::CreateFile, %s, %d>",
                           path ? path : "", __FILE_NAME__, __LINE__);
        return -451;
    }
    MMCKINFO riff{};
    riff.fccType = mmioStringToFOURCC("WAVE", 0);
    MMCKINFO fmt{};
    fmt.ckid = mmioStringToFOURCC("fmt ", 0);
    MMCKINFO fact{};
    fact.ckid = mmioStringToFOURCC("fact", 0);
    MMCKINFO data{};
    data.ckid = mmioStringToFOURCC("data", 0);
    const unsigned char zero[4] = {0, 0, 0, 0};
    bool ok = file.CreateChunk(&riff, MMIO_CREATERIFF) == 0 && file.CreateChunk(&fmt, 0) == 0 &&
              file.Write(&format, sizeof format) == static_cast<long>(sizeof format) &&
              file.Ascend(&fmt) == 0 && file.CreateChunk(&fact, 0) == 0 &&
              file.Write(zero, 4) == 4 && file.Ascend(&fact) == 0 &&
              file.CreateChunk(&data, 0) == 0 && file.Ascend(&data) == 0 &&
              file.Ascend(&riff) == 0 && file.Sync() == 0;
    file.Close();
    if (!ok) {
        ::unlink(path);
        SetLastErrorString("Failed to create chunk for file <%s> in routine "
                           "<CZAVWaveConvert::CreateFile, %s, %d>",
                           path, __FILE_NAME__, __LINE__);
        return -461;
    }
    if (dataChunk)
        *dataChunk = data;
    return 0;
}

CString CZAVWaveConvert::CreateTemporaryFilename()
{
    char path[4096];
    int fd = MakeTemporaryFile(m_strTemporaryFolder.GetString(), "ZAVWave", path, sizeof path);
    if (fd < 0)
        return CString();
    ::close(fd);
    return CString(path);
}
