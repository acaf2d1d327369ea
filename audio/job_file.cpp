// Job records and job-data texts in wave files (see job_file.h).
#include "audio/job_file.h"

#include "audio/wave_file.h"
#include "audio/wave_guard.h"
#include "audio/wave_object.h"
#include "common/server_paths.h"
#include "platform/file_api.h"
#include "platform/last_error.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The first four bytes of a file: 1 with them (fewer when the file is
// shorter), 0 when it cannot be opened (errno set).
int FirstFourBytes(const char* path, char bytes[5], int* got)
{
    // Set before the open, so a failed call still leaves the caller an empty string and a count of
    // 0.
    bytes[0] = 0;
    *got = 0;
    int fd = OpenNative(path, O_RDONLY);
    if (fd < 0)
        return 0;
    ssize_t n;
    // A signal can interrupt the read before data arrives; only that case is retried.
    do {
        n = ::read(fd, bytes, 4);
    } while (n < 0 && errno == EINTR);
    // close may overwrite errno, and both callers put errno into their error text, so the value
    // from read is kept across it.
    int saved = errno;
    ::close(fd);
    if (n < 0) {
        errno = saved;
        return 0;
    }
    *got = static_cast<int>(n);
    // n is at most 4, so the terminator stays inside the five bytes and Write can print them as a
    // string.
    bytes[n] = 0;
    return 1;
}

} // namespace

long CJobWaveFile::Read(CAudioFixedRecord& record, const char* path, CString* error,
                        int* fileKind)
{
    char bytes[5];
    int got = 0;
    if (!FirstFourBytes(path, bytes, &got)) {
        if (error)
            error->Format("File [%s] could not be opened (error: %d)\n", path ? path : "",
                          static_cast<int>(WinErrorFromErrno(errno)));
        return -91;
    }
    // A file shorter than four bytes gives the same -91 as one that cannot be opened, but error
    // and fileKind stay untouched.
    if (got < 4)
        return -91;
    // Set before the chunk is read, so a caller learns the kind even when the "VORN" read then
    // fails.
    if (fileKind)
        *fileKind = std::memcmp(bytes, "RIFF", 4) == 0 ? 0 : 1;
    CString ignored;
    // ReadFromWaveFile needs a CString to write to; ignored takes the text when the caller passed
    // no error.
    long status = ReadFromWaveFile(record, path, error ? *error : ignored);
    if (status == 0 && fileKind)
        *fileKind = 0;
    return status;
}

long CJobWaveFile::ReadFromWaveFile(CAudioFixedRecord& record, const char* path, CString& error)
{
    return record.ReadFromWaveFile(path, error);
}

long CAudioFixedRecord::ReadFromWaveFile(const char* path, CString& error)
{
    CZAVWaveFile wave;
    CZAVWaveChunk chunk;
    long status = wave.GetChunkFromFile(path, "VORN", &chunk);
    if (status != 0) {
        error = wave.GetLastErrorString();
        return status;
    }
    // The size is passed along with the pointer, so the text does not depend on a terminator in
    // the chunk.
    CString text(chunk.GetChunkData() ? chunk.GetChunkData() : "", chunk.GetChunkDataSize());
    CVORNData data(text);
    CAudioFixedRecord built(data);
    *this = built;
    // This and the settings below must follow the assignment: operator= leaves the original text
    // and file name alone, but copies the file kind state and record type from built and sets the
    // checksum state to -1.
    SetOriginalVornString(text);
    m_fileKindState = 0;
    m_fileName = path ? path : "";
    m_recordType = AUDIO_RECORD_TYPE;
    m_checksumState = 0;
    SetRevision(AUDIO_RECORD_REVISION);
    return 0;
}

long CAudioFixedRecord::Read(const char* path, CString* error)
{
    // Seeded with the present state, so a file that cannot be opened or is too short leaves
    // m_fileKindState as it was.
    int kind = m_fileKindState;
    long status = CJobWaveFile::Read(*this, path, error, &kind);
    m_fileKindState = kind;
    if (status == 0)
        m_fileName = path ? path : "";
    return status;
}

unsigned int CAudioFixedRecord::Write(CString& error, const char* path)
{
    if (path)
        return CJobWaveFile::Write(*this, error, path);
    // The field is raw record data that may lack a terminator, so the length is bounded by 81
    // bytes.
    const CString named(GetAudioFilePath(), static_cast<int>(strnlen(GetAudioFilePath(), 81)));
    if (!IsServerPath(named)) {
        // A local path from the record is taken only inside a job folder,
        // which this form does not name.
        return CJobWaveFile::Write(*this, error, nullptr, nullptr);
    }
    std::string local;
    if (MapServerPath(named, &local) != 0) {
        error.Format("Failed to Open file <%s>. Error <%d>.  The server path is not mapped to a "
                     "local folder.",
                     named.GetString(), static_cast<int>(ERROR_PATH_NOT_FOUND));
        return static_cast<unsigned int>(-226);
    }
    // The mapped path goes in as an explicit path, so ResolveWriteTarget takes it without a job
    // folder.
    return CJobWaveFile::Write(*this, error, local.c_str());
}

int CAudioFixedRecord::WriteToWaveFile(const char* path, CString& error)
{
    return CJobWaveFile::WriteToWaveFile(*this, path, error);
}

unsigned int CJobWaveFile::Write(const CAudioFixedRecord& record, CString& error, const char* path,
                                 const char* jobFolder)
{
    const unsigned int failed = static_cast<unsigned int>(-226);
    CString target;
    // An explicit path wins; without one, the record's own path needs a jobFolder. With neither,
    // as in the local-path branch of CAudioFixedRecord::Write, the call ends here with -226.
    if (!record.ResolveWriteTarget(path, jobFolder, target)) {
        const CString named(record.GetAudioFilePath(),
                            static_cast<int>(strnlen(record.GetAudioFilePath(), 81)));
        error.Format("The record's audio path <%s> is not a file of the job folder <%s>",
                     named.GetString(), jobFolder ? jobFolder : "");
        return failed;
    }
    char bytes[5];
    int got = 0;
    // The file is opened for reading only, so a target that does not exist is an error here and is
    // not created.
    if (!FirstFourBytes(target, bytes, &got)) {
        error.Format("Failed to Open file <%s>. Error <%d>", target.GetString(),
                     static_cast<int>(WinErrorFromErrno(errno)));
        return failed;
    }
    // With fewer than four bytes the message below shows an empty text instead of a fragment.
    if (got < 4)
        bytes[0] = 0;
    if (got < 4 || std::memcmp(bytes, "RIFF", 4) != 0) {
        error.Format("RIFF chunk missing.  First 4 bytes of file are <%s>", bytes);
        return failed;
    }
    // The two results run opposite ways: WriteToWaveFile gives 1 for success, this method gives 0.
    if (!WriteToWaveFile(record, target, error))
        return failed;
    return 0;
}

int CJobWaveFile::WriteToWaveFile(const CAudioFixedRecord& record, const char* path,
                                  CString& error)
{
    // Validation writes terminators into the id fields, so it works on a copy and the caller's
    // const record stays unchanged.
    CAudioFixedRecord copy(record);
    CString messages;
    if (!copy.ValidateRecordStructure(messages)) {
        error.Format("Original record is corrupt.  Error <%d, %s>", 0, messages.GetString());
        return 0;
    }
    CVORNData data;
    copy.CreateVornData(data);
    CString text = data.CreateVORNChunkString();
    WaveTranslatorScope translator;
    try {
        CZAVWaveFile wave;
        wave.SetMsgOutFunction(record.GetMsgOutFunction());
        long status = wave.AddChunkToFile(path, "VORN", text.GetString(), text.GetLength());
        if (status == 0)
            return 1;
        error = wave.GetLastErrorString();
        return 0;
    } catch (...) {
        error = "An Execption has occured during the writting of the VORN chunk!";
        return 0;
    }
}

long CJobWaveFile::VerifyAndUpdateLength(CAudioFixedRecord& record, CString& error)
{
    return record.VerifyAndUpdateLength(error);
}

long CAudioFixedRecord::VerifyAndUpdateLength(CString& error)
{
    // An empty path is no error: the method returns 0 and the stored length stays.
    const CString named(GetAudioFilePath(), static_cast<int>(strnlen(GetAudioFilePath(), 81)));
    if (named.IsEmpty())
        return 0;
    std::string local;
    if (MapServerPath(named, &local) != 0) {
        error.Format("Error <%d, %s> getting GetFileStatistics.  Using stored length of <%d>", -451,
                     "The server path is not mapped to a local folder",
                     static_cast<int>(GetLength()));
        return -451;
    }
    CZAVWaveObject wave(local.c_str());
    ZAV_WAVEFILESTATICTICS statistics;
    long status = wave.GetFileStatistics(&statistics);
    if (status != 0) {
        error.Format("Error <%d, %s> getting GetFileStatistics.  Using stored length of <%d>",
                     static_cast<int>(status), wave.GetLastErrorString().GetString(),
                     static_cast<int>(GetLength()));
        return status;
    }
    // Adding 999 rounds a started second up: 61000 ms gives 61 and 61001 ms gives 62. The ULL
    // constants make the sum 64 bits wide, so it cannot wrap near the top of a 32-bit count.
    const int32_t seconds = static_cast<int32_t>((statistics.dwMilliseconds + 999ULL) / 1000ULL);
    if (seconds != GetLength())
        SetLength(seconds);
    return 0;
}

int CJobWaveFile::ImportRelatedDocumentChunk(CString path, int unused, char** buffer,
                                             unsigned long* length)
{
    // data lives only for this call, so the document length it stores is lost; the caller gets the
    // size through length alone.
    CVORNData data;
    return data.ImportRelatedDocumentChunk(path, unused, buffer, length);
}

int CVORNData::ImportRelatedDocumentChunk(CString path, int, char** buffer, unsigned long* length)
{
    WaveTranslatorScope translator;
    CZAVWaveFile wave;
    CZAVWaveChunk chunk;
    wave.GetChunkFromFile(path, "NOTE", &chunk);
    const int32_t size = chunk.GetChunkDataSize();
    // One byte more than the chunk, all zeroed, keeps the text terminated even when the chunk has
    // no zero of its own.
    char* out = new char[static_cast<size_t>(size) + 1];
    std::memset(out, 0, static_cast<size_t>(size) + 1);
    // Copying stops at the first zero byte, yet the reported length is still the chunk size: a
    // 10-byte chunk with a zero at offset 4 yields 4 copied bytes and a length of 10.
    if (size > 0)
        std::memcpy(out, chunk.GetChunkData(), strnlen(chunk.GetChunkData(), static_cast<size_t>(size)));
    // Ownership passes to the caller here; without a buffer pointer nobody could free the copy, so
    // it is released at once.
    if (buffer)
        *buffer = out;
    else
        delete[] out;
    SetRelatedDocumentLength(size);
    if (length)
        *length = static_cast<unsigned long>(size);
    return 1;
}
