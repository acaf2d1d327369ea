// The job record in a wave file's "VORN" chunk: written and read back, one
// value changed by two writers at once without losing either change, the
// attached note, and the length from the playing time.
#include "audio/job_file.h"
#include "audio/vorn_file.h"
#include "audio/wave_editor.h"
#include "audio/wave_file.h"
#include "support/wave_fixture.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// Writes go through the job classes, while the helpers here read the chunk back with the plain
// wave reader, so a mistake shared by the job record's own writing and reading would still show.
class JobFileTest : public WaveTest {
protected:
    // A record valid enough to be written. A default-constructed one is refused as corrupt, so
    // tests that need a successful write start from this.
    static CAudioFixedRecord SampleRecord()
    {
        CAudioFixedRecord record;
        record.GetRecord().JobId = 4711;
        record.SetDictatorId("1001");
        record.SetTranscriptionistId("2002");
        record.SetField(1, "MRN-77");
        return record;
    }

    // Gives the chunk's bytes by their stored size, so embedded zero bytes are kept. A failed read
    // gives an empty string, which ValueOf then reports as "<missing>".
    static std::string Vorn(const std::string& path)
    {
        CZAVWaveFile wave;
        CZAVWaveChunk chunk;
        if (wave.GetChunkFromFile(path.c_str(), "VORN", &chunk) != 0)
            return {};
        return std::string(chunk.GetChunkData(), chunk.GetChunkDataSize());
    }

    // Callers pass the key with its "=", so "FIELD1=" cannot match a line that starts with
    // "FIELD10=".
    static std::string ValueOf(const std::string& text, const std::string& key)
    {
        // Looking for the newline as well keeps the key from matching in the middle of a line. The
        // very first line has no newline before it and needs the separate comparison below.
        size_t at = text.find("\n" + key);
        if (text.compare(0, key.size(), key) == 0)
            at = 0;
        else if (at == std::string::npos)
            return "<missing>";
        else
            at += 1;
        // Here the position is that of the key's first character in either case. In
        // "A=1\r\nB=22\r\n" the key "B=" is found by its newline at 4, moves to 5, and its value
        // runs from 7 up to the carriage return at 9.
        at += key.size();
        size_t end = text.find_first_of("\r\n", at);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
};

TEST_F(JobFileTest, recordWrittenIntoTheWaveFileAndReadBack)
{
    std::string path = MakeTone("job.wav");
    // Taken before the first write, as the reference for both later comparisons of the audio.
    const std::string samples = Samples(path);
    CAudioFixedRecord record = SampleRecord();
    CString error;
    ASSERT_EQ(CJobWaveFile::Write(record, error, path.c_str()), 0u) << error.GetString();
    const std::string text = Vorn(path);
    EXPECT_EQ(ValueOf(text, "JOBID="), "4711");
    EXPECT_EQ(ValueOf(text, "FIELD1="), "MRN-77");
    ExpectConsistent(path);
    ExpectSndfileClean(path);
    EXPECT_TRUE(Samples(path) == samples);

    CAudioFixedRecord back;
    // Starts at a value the read does not give here, so the 0 checked below proves that the call
    // has set it.
    int kind = -1;
    ASSERT_EQ(CJobWaveFile::Read(back, path.c_str(), &error, &kind), 0) << error.GetString();
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(back.GetRecord().JobId, 4711u);
    EXPECT_STREQ(back.GetDictatorId(), record.GetDictatorId());
    EXPECT_STREQ(back.GetTranscriptionistId(), record.GetTranscriptionistId());
    // The record keeps the text it was read from, and that must equal the chunk byte for byte.
    CString original;
    back.GetOriginalVornString(original);
    EXPECT_EQ(std::string(original.GetString()), text);

    // Written again with another value: the chunk is replaced, nothing else.
    back.GetRecord().JobId = 4712;
    // Success is 1 here and failure 0, the reverse of Write, which gives 0 for success.
    ASSERT_EQ(CJobWaveFile::WriteToWaveFile(back, path.c_str(), error), 1) << error.GetString();
    EXPECT_EQ(ValueOf(Vorn(path), "JOBID="), "4712");
    // The replaced record's space stays in the file as "JUNK", and the new record stands at the
    // end.
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "data", "JUNK", "VORN"}));
    EXPECT_TRUE(Samples(path) == samples);
}

TEST_F(JobFileTest, writeRefusesFilesThatAreNoWaveFiles)
{
    CAudioFixedRecord record = SampleRecord();
    // The message quotes the first four bytes of the file, or nothing when the file is shorter
    // than that, as with the two bytes "RI".
    struct {
        std::string bytes;
        const char* shown;
    } cases[] = {{"plain text here", "<plai>"}, {"RI", "<>"}};
    for (const auto& c : cases) {
        std::string path = Path("not.wav");
        WriteBytes(path, c.bytes);
        CString error;
        // Write returns an unsigned value, so its negative status has to be cast before it can be
        // compared.
        EXPECT_EQ(CJobWaveFile::Write(record, error, path.c_str()), static_cast<unsigned>(-226));
        EXPECT_NE(error.Find(CString("RIFF chunk missing.  First 4 bytes of file are ") + c.shown), -1)
            << error.GetString();
        EXPECT_EQ(Bytes(path), c.bytes);
    }
    // A file that cannot be opened gives the same status as one that is no wave file; the message
    // alone tells them apart.
    CString error;
    EXPECT_EQ(CJobWaveFile::Write(record, error, Path("missing.wav").c_str()), static_cast<unsigned>(-226));
    EXPECT_NE(error.Find("Failed to Open file <"), -1);
    // An invalid record never reaches the file.
    std::string path = MakeTone("job.wav");
    const std::string before = Bytes(path);
    CAudioFixedRecord invalid;
    EXPECT_EQ(CJobWaveFile::WriteToWaveFile(invalid, path.c_str(), error), 0);
    EXPECT_NE(error.Find("Original record is corrupt.  Error <0, "), -1);
    EXPECT_TRUE(Bytes(path) == before);
}

TEST_F(JobFileTest, readFailures)
{
    CAudioFixedRecord record = SampleRecord();
    CString error;
    int kind = -1;
    EXPECT_EQ(CJobWaveFile::Read(record, Path("missing.wav").c_str(), &error, &kind), -91);
    std::string path = MakeTone("novorn.wav");
    // Clears the message of the failed open, so that the emptiness checked below belongs to the
    // second read.
    error.Empty();
    // A wave file without a job record is told by the status alone, with no error text.
    EXPECT_EQ(CJobWaveFile::Read(record, path.c_str(), &error, &kind), -458);
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(record.GetRecord().JobId, 4711u); // unchanged
}

TEST_F(JobFileTest, setValueRewritesTheWholeText)
{
    std::string path = MakeTone("job.wav");
    // Holds a few of the known keys and one unknown key, to show what a rewrite keeps, adds and
    // drops.
    const std::string handWritten = "JOBID=12\r\nFIELD1=abc\r\nNOSUCHKEY=zz\r\nVERSIONNUMBER=3\r\n";
    CZAVWaveObject2 editor;
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", handWritten.data(),
                                    static_cast<long>(handWritten.size())),
              0);
    CZAVVORNFile file(path.c_str());
    // Index 14 stands for VERSIONNUMBER. The call parses the whole text, changes the one value and
    // writes the text out again in full.
    ASSERT_EQ(file.SetValue(14, "5"), 0) << file.GetLastErrorString().GetString();
    const std::string text = Vorn(path);
    EXPECT_EQ(ValueOf(text, "VERSIONNUMBER="), "5");
    EXPECT_EQ(ValueOf(text, "JOBID="), "12");
    EXPECT_EQ(ValueOf(text, "FIELD1="), "abc");
    EXPECT_EQ(text.find("NOSUCHKEY"), std::string::npos);
    size_t lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    // The three known lines have grown to the full set of 84, one line for each key, which fits
    // the refusal of index 84 below when keys are counted from 0.
    EXPECT_EQ(lines, 84u);
    ExpectConsistent(path);
    ExpectSndfileClean(path);
    EXPECT_EQ(file.SetValue(84, "x"), static_cast<long>(ERROR_INVALID_PARAMETER));
}

TEST_F(JobFileTest, setValueLeavesAChunkThatHoldsNoJobData)
{
    std::string path = MakeTone("job.wav");
    CZAVWaveObject2 editor;
    // Seven bytes without any key in them. Rewriting them as job data would destroy them, so the
    // call must give the status of a file without a record and leave the bytes alone.
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", "binary\x01", 7), 0);
    const std::string before = Bytes(path);
    CZAVVORNFile file(path.c_str());
    EXPECT_EQ(file.SetValue(1, "x"), -458);
    EXPECT_TRUE(Bytes(path) == before);
    CZAVVORNFile missing(Path("missing.wav").c_str());
    EXPECT_NE(missing.SetValue(1, "x"), 0);
}

// SetValue rewrites all values, so reading and writing back have to be one step for other writers.
// Otherwise a thread would put back the other's older value together with its own new one.
TEST_F(JobFileTest, twoWritersDoNotLoseEachOthersChange)
{
    std::string path = MakeTone("job.wav");
    CAudioFixedRecord record = SampleRecord();
    CString error;
    ASSERT_EQ(CJobWaveFile::Write(record, error, path.c_str()), 0u) << error.GetString();
    constexpr int kRounds = 25;
    // Each thread opens its own object, so nothing in memory is shared between them and the order
    // must be kept through the file. An ASSERT in here ends just this writer, not the test.
    auto writer = [&](long index, const char* prefix) {
        CZAVVORNFile file(path.c_str());
        for (int i = 1; i <= kRounds; ++i) {
            // Values of changing length move the chunk about.
            std::string value = std::string(prefix) + std::string(static_cast<size_t>(i % 7), 'x') +
                                std::to_string(i);
            ASSERT_EQ(file.SetValue(index, value.c_str()), 0) << file.GetLastErrorString().GetString();
        }
    };
    std::thread a(writer, 2L, "A");
    std::thread b(writer, 3L, "B");
    a.join();
    b.join();
    const std::string text = Vorn(path);
    // The value of the last round: 25 % 7 is 4, which gives "xxxx25", and "Axxxx25" with the first
    // writer's prefix.
    const std::string last = std::string(static_cast<size_t>(kRounds % 7), 'x') + std::to_string(kRounds);
    EXPECT_EQ(ValueOf(text, "FIELD2="), "A" + last);
    EXPECT_EQ(ValueOf(text, "FIELD3="), "B" + last);
    EXPECT_EQ(ValueOf(text, "JOBID="), "4711");
    ExpectConsistent(path);
    ExpectSndfileClean(path);
}

TEST_F(JobFileTest, relatedDocumentFromTheNoteChunk)
{
    std::string path = MakeTone("job.wav");
    char* buffer = nullptr;
    unsigned long length = 99;
    // Without a note the call still succeeds and hands out an allocated empty string, so the
    // caller has to release the buffer with delete[] in this case too.
    EXPECT_EQ(CJobWaveFile::ImportRelatedDocumentChunk(path.c_str(), 0, &buffer, &length), 1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buffer[0], '\0');
    delete[] buffer;
    CZAVWaveObject2 editor;
    // The zero byte in the middle shows that the length counts the whole chunk, 5 bytes, while
    // reading the buffer as a C string stops after "ab".
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", "ab\0cd", 5), 0);
    EXPECT_EQ(CJobWaveFile::ImportRelatedDocumentChunk(path.c_str(), 0, &buffer, &length), 1);
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(buffer, "ab");
    delete[] buffer;
}

TEST_F(JobFileTest, lengthFromThePlayingTime)
{
    // Part seconds are rounded up, so 1.001 seconds become 2 and even a quarter of a second counts
    // as 1.
    struct {
        std::string seconds;
        int32_t expected;
    } cases[] = {{"1", 1}, {"1.001", 2}, {"0.25", 1}};
    for (const auto& c : cases) {
        std::string path = MakeTone("len" + c.seconds + ".wav", c.seconds);
        CAudioFixedRecord record = SampleRecord();
        record.SetAudioFilePath(path.c_str());
        CString error;
        ASSERT_EQ(CJobWaveFile::VerifyAndUpdateLength(record, error), 0) << error.GetString();
        EXPECT_EQ(record.GetLength(), c.expected) << c.seconds;
    }
    // When the playing time cannot be read, the call reports the failure but keeps the length
    // already in the record.
    CAudioFixedRecord record = SampleRecord();
    record.SetLength(33);
    record.SetAudioFilePath(Path("missing.wav").c_str());
    CString error;
    EXPECT_EQ(CJobWaveFile::VerifyAndUpdateLength(record, error), -451);
    EXPECT_NE(error.Find("Using stored length of <33>"), -1);
    EXPECT_EQ(record.GetLength(), 33);
}

} // namespace

namespace {
// Adds no members; it gives the tests of the target path their own suite name while they still use
// the helpers above.
class JobFileTargetTest : public JobFileTest {};
} // namespace

// The record's own audio path comes from the server or an imported text: a
// write without an explicit path goes there only when it names a plain file
// directly in the caller's job folder.
TEST_F(JobFileTargetTest, recordsOwnPathIsUsedOnlyInsideTheJobFolder)
{
    const std::string path = MakeTone("own.wav");
    const std::string folder = path.substr(0, path.rfind('/'));
    // A bare name is taken as lying in the folder, and an absolute path is accepted when it leads
    // there. Climbing out with "..", a path elsewhere, and a good name without any folder to check
    // it against are refused. The folder pointers refer to the string above, which must outlive
    // the table.
    struct Case {
        std::string audioPath;
        const char* jobFolder;
        unsigned int want;
    } cases[] = {
        {"own.wav", folder.c_str(), 0u},
        {path, folder.c_str(), 0u},
        {"../own.wav", folder.c_str(), static_cast<unsigned>(-226)},
        {"/etc/passwd", folder.c_str(), static_cast<unsigned>(-226)},
        {"own.wav", nullptr, static_cast<unsigned>(-226)},
    };
    for (const Case& c : cases) {
        CAudioFixedRecord record = SampleRecord();
        record.SetAudioFilePath(c.audioPath.c_str());
        CString error;
        // The null path is what makes Write fall back on the record's own path.
        EXPECT_EQ(CJobWaveFile::Write(record, error, nullptr, c.jobFolder), c.want)
            << c.audioPath << " " << error.GetString();
    }
    EXPECT_EQ(ValueOf(Vorn(path), "JOBID="), "4711");
}
