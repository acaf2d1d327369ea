// The job record and its wave file: the record's state after a read, server
// paths reached through the mount table, the attached note's length, dates
// the text form cannot carry, the playing time of a file that claims more
// than it holds, conversion buffers sized from the file, and non-ASCII
// folders for the client log and directory trees.
#include "audio/job_file.h"
#include "audio/job_record.h"
#include "audio/wave_file.h"
#include "audio/wave_object.h"
#include "common/client_log.h"
#include "common/directories.h"
#include "common/server_paths.h"
#include "platform/file_api.h"
#include "platform/handles.h"
#include "platform/registry_api.h"
#include "support/wave_fixture.h"

namespace {

class JobRecordFileTest : public WaveTest {
protected:
    static CAudioFixedRecord Record(uint32_t jobId)
    {
        CAudioFixedRecord record;
        record.SetJobId(jobId);
        record.SetDictatorId("DR1");
        return record;
    }

    static std::string Vorn(const std::string& path)
    {
        CZAVWaveFile wave;
        CZAVWaveChunk chunk;
        if (wave.GetChunkFromFile(path.c_str(), "VORN", &chunk) != 0)
            return {};
        return std::string(chunk.GetChunkData(), static_cast<size_t>(chunk.GetChunkDataSize()));
    }

    void MountShare(const char* share, const std::string& folder)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, ZAV_SERVER_PATHS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key, share, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                static_cast<DWORD>(folder.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // A wave file written byte by byte: a PCM "fmt " of the given values and
    // a "data" chunk that claims dataSize but holds `held` bytes.
    std::string OddWave(const std::string& name, uint32_t avg, uint16_t align, uint32_t dataSize, size_t held)
    {
        std::string b = "RIFF....WAVEfmt ";
        b += std::string("\x10\0\0\0", 4);
        std::string fmt(16, '\0');
        fmt[0] = 1;            // PCM
        fmt[2] = 1;            // mono
        PutLE32(fmt, 4, 8000); // samples per second
        PutLE32(fmt, 8, avg);
        fmt[12] = static_cast<char>(align & 0xFF);
        fmt[13] = static_cast<char>(align >> 8);
        fmt[14] = 16;
        b += fmt + "data....";
        PutLE32(b, b.size() - 4, dataSize);
        b += std::string(held, '\x11');
        PutLE32(b, 4, static_cast<uint32_t>(b.size() - 8));
        WriteBytes(Path(name), b);
        return Path(name);
    }
};

TEST_F(JobRecordFileTest, aReadRecordHoldsItsFileKindChecksumStateAndFileName)
{
    std::string path = MakeTone("job.wav");
    CString error;
    CAudioFixedRecord written = Record(4711);
    ASSERT_EQ(written.Write(error, path.c_str()), 0u) << error.GetString();

    CAudioFixedRecord record;
    EXPECT_EQ(record.GetFileKindState(), -1);
    ASSERT_EQ(record.Read(path.c_str(), &error), 0) << error.GetString();
    EXPECT_EQ(record.GetFileKindState(), 0);
    EXPECT_EQ(record.GetChecksumState(), 0);
    EXPECT_STREQ(record.GetFileName(), path.c_str());
    EXPECT_EQ(record.GetJobId(), 4711u);
    EXPECT_EQ(record.GetRecordType(), 9496u);

    // A file that is no wave file: kind 1, the record otherwise unchanged.
    std::string text = Path("text.txt");
    WriteBytes(text, "just some text");
    EXPECT_NE(record.Read(text.c_str(), &error), 0);
    EXPECT_EQ(record.GetFileKindState(), 1);
    EXPECT_EQ(record.GetJobId(), 4711u);

    // The members of the record that write and read.
    record.SetJobId(4712);
    EXPECT_EQ(record.WriteToWaveFile(path.c_str(), error), 1) << error.GetString();
    CAudioFixedRecord again;
    ASSERT_EQ(again.ReadFromWaveFile(path.c_str(), error), 0);
    EXPECT_EQ(again.GetJobId(), 4712u);
    EXPECT_EQ(again.GetChecksumState(), 0);
}

TEST_F(JobRecordFileTest, aServerAudioPathIsReachedThroughTheMountTable)
{
    std::filesystem::create_directories(m_dir + "/mnt/jobs/2026");
    std::string local = MakeTone("mnt/jobs/2026/job.wav", "2");
    MountShare("\\\\FileServer\\Jobs", m_dir + "/mnt/jobs");

    CAudioFixedRecord record = Record(77);
    record.SetAudioFilePath("\\\\fileserver\\jobs\\2026\\job.wav");
    CString error;
    ASSERT_EQ(record.VerifyAndUpdateLength(error), 0) << error.GetString();
    EXPECT_EQ(record.GetLength(), 2);
    ASSERT_EQ(record.Write(error), 0u) << error.GetString();
    EXPECT_NE(Vorn(local).find("JOBID=77"), std::string::npos);

    // An unmapped share and a path that climbs out of the share are refused.
    for (const char* unmapped : {"\\\\otherserver\\jobs\\2026\\job.wav", "\\\\fileserver\\jobs\\..\\..\\job.wav"}) {
        CAudioFixedRecord other = Record(78);
        other.SetAudioFilePath(unmapped);
        other.SetLength(9);
        CString text;
        EXPECT_EQ(other.Write(text), static_cast<unsigned int>(-226)) << unmapped;
        EXPECT_NE(text.Find("not mapped"), -1) << text.GetString();
        EXPECT_EQ(other.VerifyAndUpdateLength(text), -451) << unmapped;
        EXPECT_NE(text.Find("not mapped"), -1) << text.GetString();
        EXPECT_EQ(other.GetLength(), 9);
    }
    EXPECT_NE(Vorn(local).find("JOBID=77"), std::string::npos);
}

TEST_F(JobRecordFileTest, theAttachedNoteGivesTheRelatedDocumentLength)
{
    std::string path = MakeTone("note.wav");
    CZAVWaveFile wave;
    ASSERT_EQ(wave.AddChunkToFile(path.c_str(), "NOTE", "see the chart", 13), 0);
    CVORNData data;
    char* buffer = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(data.ImportRelatedDocumentChunk(path.c_str(), 0, &buffer, &length), 1);
    EXPECT_STREQ(buffer, "see the chart");
    EXPECT_EQ(length, 13u);
    EXPECT_EQ(data.GetRelatedDocumentLength(), 13);
    delete[] buffer;
}

TEST_F(JobRecordFileTest, datesTheTextFormCannotCarryAreNamedInItsErrorString)
{
    CAudioFixedRecord record = Record(5);
    record.GetRecord().DateDictCreated = {1969, 12, 31, 10, 0, 0, 0};
    record.GetRecord().DateTransCompleted = {2040, 1, 2, 3, 4, 5, 0};
    record.GetRecord().DateDictClosed = {2020, 5, 6, 7, 8, 9, 0};
    CVORNData data;
    record.CreateVornData(data);
    const std::string errors = data.GetErrorString().GetString();
    for (const char* key : {"DATEDICTCREATED=", "DATETRANSCOMPLETED="}) {
        size_t at = errors.find(std::string("Date of ") + key);
        ASSERT_NE(at, std::string::npos) << errors;
        EXPECT_EQ(errors.find(std::string("Date of ") + key, at + 1), std::string::npos) << "named twice: " << errors;
    }
    EXPECT_EQ(errors.find("DATEDICTCLOSED="), std::string::npos) << errors;
    EXPECT_TRUE(data.GetIsBadMessage());
}

TEST_F(JobRecordFileTest, thePlayingTimeCountsTheAudioThatIsThere)
{
    // The data chunk claims almost 4 GB at one byte per second; 3000 bytes are there.
    std::string path = OddWave("claims.wav", 1, 2, 0xFFFFFFF0u, 3000);
    CZAVWaveObject object(path.c_str());
    ZAV_WAVEFILESTATICTICS statistics;
    ASSERT_EQ(object.GetFileStatistics(&statistics), 0) << object.GetLastErrorString().GetString();
    EXPECT_EQ(statistics.dwMilliseconds, 3000u * 1000u);
    // A time no 32-bit count holds is its largest value, not undefined.
    std::string longer = OddWave("long.wav", 1, 2, 5'000'000u, 5'000'000u);
    CZAVWaveObject other(longer.c_str());
    ASSERT_EQ(other.GetFileStatistics(&statistics), 0);
    EXPECT_EQ(statistics.dwMilliseconds, 0xFFFFFFFFu);
}

TEST_F(JobRecordFileTest, conversionRefusesImpossibleFormatsAndSizesBuffersFromTheFile)
{
    _ZAV_FORMATDETAILSSEARCH search{};
    search.wFormatTag = WAVE_FORMAT_PCM;
    search.nChannels = 1;
    search.nSamplesPerSec = 8000;
    search.wBitsPerSample = 8;
    search.nAvgBytesPerSec = 8000;
    // About 4 million bytes per second and block alignment 0 in a 160-byte file.
    std::string path = OddWave("impossible.wav", 4'000'000u, 0, 116, 116);
    ASSERT_EQ(Bytes(path).size(), 160u);
    const std::string before = Bytes(path);
    CZAVWaveObject object;
    EXPECT_EQ(object.ConvertFile(path.c_str(), &search), -452);
    EXPECT_NE(object.GetLastErrorString().Find("Impossible format"), -1) << object.GetLastErrorString().GetString();
    EXPECT_TRUE(Bytes(path) == before);

    // The same claim with a sound alignment converts with a buffer of what the file holds.
    std::string small = OddWave("small.wav", 4'000'000u, 2, 116, 116);
    CZAVWaveObject converter;
    ASSERT_EQ(converter.ConvertFile(small.c_str(), &search), 0) << converter.GetLastErrorString().GetString();
    int status = -1;
    std::string samples = Run({"soxi", "-s", small}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(samples, "58\n");
}

TEST_F(JobRecordFileTest, aNonAsciiLogFolderAndDirectoryTreeAreWrittenAndReadBack)
{
    // The environment holds UTF-8; the system's text is Windows-1252.
    const std::string utf8Folder = m_dir + "/Zo\xC3\xAB";
    setenv("APPDATA", utf8Folder.c_str(), 1);
    SetGlobalApplicatioName("jobsafety");
    ClientLog("entry with %s", "\xE9t\xE9");
    const CString logName = GetGlobalLogFileName();
    EXPECT_NE(std::string(logName.GetString()).find("/Zo\xEB/"), std::string::npos) << "not 8-bit text";
    EXPECT_TRUE(std::filesystem::exists(utf8Folder + "/Orvanta/ZAVClientLog/GeneralLog.txt"));
    // Read back through the file layer, as the log's upload does.
    HANDLE file = CreateFileA(logName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4096];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    CloseHandle(file);
    EXPECT_NE(std::string(buffer, got).find("entry with \xE9t\xE9"), std::string::npos);

    // A directory tree of 8-bit names is made with UTF-8 names.
    const std::string tree = m_dir + "/Caf\xE9/Se\xF1or";
    EXPECT_TRUE(CreateDirectoryTree(tree.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir + "/Caf\xC3\xA9/Se\xC3\xB1or"));
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/Caf\xE9"));

    // The installation root from the environment, as 8-bit text.
    setenv("ORVANTA_ROOT", (m_dir + "/R\xC3\xB6ot").c_str(), 1);
    EXPECT_STREQ(GetZavInstallationRoot(), (m_dir + "/R\xF6ot").c_str());
    unsetenv("ORVANTA_ROOT");
}

} // namespace
