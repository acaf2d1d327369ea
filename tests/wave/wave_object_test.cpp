// The wave chunk object: which chunks it keeps, the two ways it commits
// (append in place, rebuild through a temporary file that replaces the
// file), what it refuses to commit, and the whole-file queries.
#include "audio/wave_object.h"
#include "audio/wave_editor.h"
#include "support/wave_fixture.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Offers two starting layouts: ToneWith puts the extra chunks behind the audio, VornFirst puts one
// of them in front of it. Which one a test picks decides what a commit has to move.
class ObjectTest : public WaveTest {
protected:
    // The chunks are added one call at a time and end up behind "data" in the order of the list.
    // Tests that compare Ids rely on that order.
    std::string ToneWith(const std::string& name, const std::vector<std::pair<std::string, std::string>>& chunks)
    {
        std::string path = MakeTone(name);
        CZAVWaveObject2 editor;
        for (const auto& [id, data] : chunks)
            EXPECT_EQ(editor.AddChunkToFile(path.c_str(), id.c_str(), data.data(), static_cast<long>(data.size())), 0);
        return path;
    }

    // A file whose "VORN" lies before the audio, with a "LIST" and a "fact".
    std::string VornFirst(const std::string& name)
    {
        // The tone is made only to borrow its format and audio. The file built here is then
        // written in the same folder under the same name.
        std::string tone = Bytes(MakeTone(name));
        // tone: RIFF header (12), fmt (24), data (8 + 16000)
        std::string fmt = tone.substr(12, 24);
        // From offset 36, which is 12 + 24, to the end of the file, so the 8-byte header of the
        // audio chunk comes along.
        std::string data = tone.substr(36);
        // The length is given because the literal holds zero bytes, at which a plain C string
        // would end. It is 8 for the header, 5 for the data and 1 for the pad byte that RIFF asks
        // for after an odd size; the stored size stays 5.
        std::string vorn = std::string("VORN\x05\0\0\0abcde\0", 14);
        std::string list = std::string("LIST\x08\0\0\0INFOxxxx", 16);
        // The four data bytes are 0x1f40 in little-endian order, 8000 samples, which fits 16000
        // bytes of 16-bit audio.
        std::string fact = std::string("fact\x04\0\0\0\x40\x1f\0\0", 12);
        std::string body = "WAVE" + fmt + fact + vorn + data + list;
        std::string file = "RIFF" + std::string(4, '\0') + body;
        // The RIFF size counts what follows the size field itself, so it is the length of the
        // body: 4 + 24 + 12 + 14 + 16008 + 16 = 16078, in a file of 16086 bytes.
        PutLE32(file, 4, static_cast<uint32_t>(body.size()));
        std::string path = Path(name);
        WriteBytes(path, file);
        return path;
    }
};

TEST_F(ObjectTest, keepsTheSystemsChunksButNotTheAudio)
{
    std::string path = VornFirst("first.wav");
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(path.c_str()), 0) << wave.GetLastErrorString().GetString();
    CString names;
    wave.GetAllChunkNamesFromFile(names);
    // The format, "fact" and the audio are not among the chunks kept. The other two come in file
    // order, although the audio lies between them.
    EXPECT_STREQ(names, "VORN,LIST");
    CZAVWaveChunk list;
    ASSERT_EQ(wave.FindChunk("LIST", &list), 0);
    EXPECT_EQ(std::string(list.GetChunkData(), list.GetChunkDataSize()), "INFOxxxx");
    CZAVWaveChunk chunk;
    EXPECT_EQ(wave.FindChunk("fmt", &chunk), -458);
    // Ids are compared with regard to case, and a failed search leaves the caller's chunk empty.
    EXPECT_EQ(wave.FindChunk("vorn", &chunk), -458);
    EXPECT_EQ(chunk.GetChunkDataSize(), 0);
    EXPECT_EQ(wave.Close(0), 0);
    // A second Close has nothing left to do and still reports success.
    EXPECT_EQ(wave.Close(0), 0);
}

TEST_F(ObjectTest, addedChunkIsAppendedInPlace)
{
    std::string path = MakeTone("tone.wav");
    const std::string before = Bytes(path);
    const std::string samples = Samples(path);
    // The inode number is noted before the commit. It stays the same when the file is written in
    // place and changes when another file is renamed over it.
    struct stat st0 {};
    stat(path.c_str(), &st0);
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(path.c_str()), 0);
    ASSERT_EQ(wave.AddChunk("NOTE", "hello", 5), 0);
    ASSERT_EQ(wave.Close(1), 0) << wave.GetLastErrorString().GetString();
    std::string after = Bytes(path);
    // Five data bytes cost 14 in the file: 8 for the header, 5 for the data, 1 for padding. The
    // RIFF size grows by the same 14.
    EXPECT_EQ(after.size(), before.size() + 14);
    EXPECT_EQ(LE32(after, 4), LE32(before, 4) + 14);
    // Compares all the old content from offset 8 on. In front of it lie only "RIFF" and the size,
    // which has to change.
    EXPECT_TRUE(after.compare(8, before.size() - 8, before, 8, before.size() - 8) == 0);
    struct stat st1 {};
    stat(path.c_str(), &st1);
    EXPECT_EQ(st0.st_ino, st1.st_ino); // the file where it lies
    ExpectConsistent(path);
    ExpectSndfileClean(path);
    EXPECT_TRUE(Samples(path) == samples);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ObjectTest, replacementRebuildsTheFileAndReplacesIt)
{
    std::string path = VornFirst("first.wav");
    // Sets access rights that a newly created file would not usually get, so that the check below
    // shows they were carried over to the replacement.
    chmod(path.c_str(), 0640);
    const std::string samples = Samples(path);
    struct stat st0 {};
    stat(path.c_str(), &st0);
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(path.c_str()), 0);
    // Replaces 5 bytes that lie in front of the audio with 19, which appending at the end of the
    // file could not do.
    ASSERT_EQ(wave.AddChunk("VORN", "a new job-data text", 19), 0);
    ASSERT_EQ(wave.Close(1), 0) << wave.GetLastErrorString().GetString();
    // The rebuilt file has "fmt " and "fact" first, then the audio, then the kept chunks. "VORN"
    // therefore moves from in front of the audio to behind it.
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "fact", "data", "VORN", "LIST"}));
    std::string b = Bytes(path);
    auto chunks = Chunks(b);
    EXPECT_EQ(ChunkData(b, FindChunk(chunks, "VORN").value()), "a new job-data text");
    EXPECT_EQ(ChunkData(b, FindChunk(chunks, "LIST").value()), "INFOxxxx");
    EXPECT_EQ(ChunkData(b, FindChunk(chunks, "fact").value()), std::string("\x40\x1f\0\0", 4));
    struct stat st1 {};
    stat(path.c_str(), &st1);
    EXPECT_NE(st0.st_ino, st1.st_ino); // written beside and renamed
    EXPECT_EQ(st1.st_mode & 0777, 0640u);
    ExpectConsistent(path);
    ExpectSndfileClean(path);
    EXPECT_TRUE(Samples(path) == samples);
    EXPECT_TRUE(TempFiles().empty());
    // Nothing else is left in the folder.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(ObjectTest, deleteThenAddWritesTheNewData)
{
    std::string path = ToneWith("tone.wav", {{"NOTE", "old"}, {"VORN", "keep"}});
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(path.c_str()), 0);
    ASSERT_EQ(wave.DeleteChunk("NOTE"), 0);
    // An add after a delete of the same name must win over the delete. The new data also takes the
    // old place, ahead of "VORN", as the order of ids below shows.
    ASSERT_EQ(wave.AddChunk("NOTE", "brand new", 9), 0);
    ASSERT_EQ(wave.AddChunk("XTRA", "1", 1), 0);
    // A second add of the same name before the commit replaces the first: one "XTRA" is written,
    // and it holds "22".
    ASSERT_EQ(wave.AddChunk("XTRA", "22", 2), 0);
    ASSERT_EQ(wave.Close(1), 0);
    std::string b = Bytes(path);
    auto chunks = Chunks(b);
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "data", "NOTE", "VORN", "XTRA"}));
    EXPECT_EQ(ChunkData(b, FindChunk(chunks, "NOTE").value()), "brand new");
    EXPECT_EQ(ChunkData(b, FindChunk(chunks, "XTRA").value()), "22");
    ExpectConsistent(path);
}

TEST_F(ObjectTest, deletingAChunkLeavesTheRest)
{
    std::string path = ToneWith("tone.wav", {{"NOTE", "old"}, {"VORN", "keep"}});
    const std::string samples = Samples(path);
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(path.c_str()), 0);
    // Deleting a chunk that is not there is reported, but it does not spoil the object: the next
    // deletion and the commit still succeed.
    EXPECT_EQ(wave.DeleteChunk("ABSN"), -458);
    ASSERT_EQ(wave.DeleteChunk("NOTE"), 0);
    ASSERT_EQ(wave.Close(1), 0);
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "data", "VORN"}));
    ExpectConsistent(path);
    EXPECT_TRUE(Samples(path) == samples);
}

TEST_F(ObjectTest, closeWithoutCommitChangesNothing)
{
    std::string path = ToneWith("tone.wav", {{"VORN", "keep"}});
    const std::string before = Bytes(path);
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(path.c_str()), 0);
    // Leaves both kinds of pending change, a replacement and a deletion, for Close(0) to discard.
    // Changes reach the file only through Close(1).
    wave.AddChunk("VORN", "changed text", 12);
    wave.DeleteChunk("VORN");
    ASSERT_EQ(wave.Close(0), 0);
    EXPECT_TRUE(Bytes(path) == before);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ObjectTest, fileWithoutAudioGetsAnEmptyDataChunk)
{
    std::string path = Path("noaudio.wav");
    // A RIFF file with neither format nor audio: "WAVE", then a chunk header of 8 bytes and 2
    // bytes of data, 14 in all.
    std::string body = std::string("WAVEVORN\x02\0\0\0ab", 14);
    std::string file = "RIFF" + std::string(4, '\0') + body;
    PutLE32(file, 4, static_cast<uint32_t>(body.size()));
    WriteBytes(path, file);
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(path.c_str()), 0);
    ASSERT_EQ(wave.AddChunk("VORN", "xyz", 3), 0);
    ASSERT_EQ(wave.Close(1), 0) << wave.GetLastErrorString().GetString();
    // The commit puts a "data" chunk in front of the kept chunks even though the file had none,
    // but it does not make up a format chunk.
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"data", "VORN"}));
    ExpectConsistent(path);
}

TEST_F(ObjectTest, commitThatWouldLoseChunksIsRefused)
{
    // The RIFF size ends inside the audio: the chunks behind it cannot be
    // read, so a rebuild would drop them.
    std::string path = ToneWith("tone.wav", {{"VORN", "keep"}, {"NOTE", "note"}});
    std::string b = Bytes(path);
    // With a size of 100 the RIFF part ends at byte 108. The audio starts at 44 and runs to 16044,
    // and "VORN" and "NOTE" come after that.
    PutLE32(b, 4, 100);
    WriteBytes(path, b);
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(path.c_str()), 0);
    wave.AddChunk("XTRA", "x", 1);
    // Opening such a file works; the refusal comes only with the commit. It must come before
    // anything is written, since the file is compared byte for byte below.
    EXPECT_EQ(wave.Close(1), -472);
    EXPECT_NE(wave.GetLastErrorString().Find("Chunk header structure is corrupt."), -1);
    EXPECT_TRUE(Bytes(path) == b);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ObjectTest, failedReplacementIsReportedAndLeavesNothingBehind)
{
    std::string path = ToneWith("tone.wav", {{"VORN", "keep"}});
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(path.c_str()), 0);
    wave.AddChunk("VORN", "changed", 7);
    // The name no longer takes a file: the new file cannot be put in place.
    std::filesystem::remove(path);
    // A file cannot be renamed over a directory, so the last step of the rebuild fails whatever
    // rights the test runs with.
    std::filesystem::create_directory(path);
    EXPECT_EQ(wave.Close(1), -249);
    EXPECT_NE(wave.GetLastErrorString().Find("Could not copy file"), -1);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(TempFiles().empty());
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        files += entry.is_regular_file();
    // None is expected, because the test itself removed the wave file. A file found here would be
    // a leftover of the failed rebuild.
    EXPECT_EQ(files, 0);
}

TEST_F(ObjectTest, openFailures)
{
    CZAVWaveObject wave;
    EXPECT_EQ(wave.Open(Path("missing.wav").c_str()), -443);
    EXPECT_NE(wave.GetLastErrorString().Find("MMIO Error"), -1);
    // After a file that could not be opened at all, a commit has nothing to write and returns 0.
    // After a file that opened but is not a wave, as below, Close(1) repeats the -458 and only
    // Close(0) returns 0.
    EXPECT_EQ(wave.Close(1), 0);
    std::string text = Path("text.wav");
    WriteBytes(text, "not a wave");
    // Each case has its own object, so the state left by one failure cannot colour the next.
    CZAVWaveObject other;
    EXPECT_EQ(other.Open(text.c_str()), -458);
    EXPECT_EQ(other.Close(1), -458);
    EXPECT_EQ(Bytes(text), "not a wave");
    CZAVWaveObject third;
    EXPECT_EQ(third.Open(text.c_str()), -458);
    EXPECT_EQ(third.Close(0), 0);
}

TEST_F(ObjectTest, statisticsAndFormat)
{
    // Bytes are seconds times rate times 2, for 16-bit audio in one channel: 2 * 11025 * 2 =
    // 44100. Dividing back by 22050 bytes a second gives 2 seconds, or 2000 ms.
    struct {
        std::string seconds;
        std::string rate;
        DWORD bytes;
        DWORD ms;
    } cases[] = {{"1", "8000", 16000, 1000}, {"0.5", "8000", 8000, 500}, {"2", "11025", 44100, 2000}};
    for (const auto& c : cases) {
        std::string path = MakeTone("s" + c.rate + c.seconds + ".wav", c.seconds, c.rate);
        // The name is given to the constructor and Open is not called; the statistics need only
        // the name. Without one, as at the end of this test, the answer is -480.
        CZAVWaveObject wave(path.c_str());
        ZAV_WAVEFILESTATICTICS statistics;
        ASSERT_EQ(wave.GetFileStatistics(&statistics), 0) << wave.GetLastErrorString().GetString();
        EXPECT_EQ(statistics.dwDataSize, c.bytes);
        EXPECT_EQ(statistics.dwMilliseconds, c.ms);
        WAVEFORMATEX format{};
        ASSERT_EQ(wave.GetFormat(path.c_str(), &format), 0);
        EXPECT_EQ(format.wFormatTag, 1);
        EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(std::stoi(c.rate)));
        EXPECT_EQ(format.cbSize, 0); // a 16-byte format chunk has none
    }
    CZAVWaveObject unnamed;
    ZAV_WAVEFILESTATICTICS statistics;
    EXPECT_EQ(unnamed.GetFileStatistics(&statistics), -480);
}

TEST_F(ObjectTest, chunkNamesStopAtAChunkPastTheRiffEnd)
{
    std::string path = ToneWith("tone.wav", {{"VORN", "keep"}, {"NOTE", "note"}});
    CZAVWaveObject wave;
    CString names;
    ASSERT_EQ(wave.GetChunkNames(path.c_str(), names), 0);
    // This query lists the format and the audio as well, unlike GetAllChunkNamesFromFile, and
    // works from a path without Open.
    EXPECT_STREQ(names, "fmt ,data,VORN,NOTE");
    std::string b = Bytes(path);
    // The header and format take 36 bytes and the audio chunk 16008, so "VORN" starts at 16044 and
    // its size field at 16048. A size of 1000 would end the chunk at 17052, while the file ends at
    // 16068.
    PutLE32(b, 36 + 16008 + 4, 1000); // VORN runs past the RIFF end
    WriteBytes(path, b);
    ASSERT_EQ(wave.GetChunkNames(path.c_str(), names), 0);
    // "NOTE" is missing too, since its position follows from the size of "VORN". The list is cut
    // short, yet the call returns 0.
    EXPECT_STREQ(names, "fmt ,data");
}

TEST_F(ObjectTest, missingChunksAreCopiedAndFailuresReported)
{
    std::string source = ToneWith("source.wav", {{"VORN", "job data"}, {"NOTE", "note"}});
    std::string target = ToneWith("target.wav", {{"NOTE", "own note"}});
    CZAVWaveObject wave;
    // The source comes first and the target second. "NOTE" exists in both, so the target keeps its
    // own text and only "VORN" is added behind it.
    ASSERT_EQ(wave.CopyMissingChunks(source.c_str(), target.c_str(), 0), 0)
        << wave.GetLastErrorString().GetString();
    std::string b = Bytes(target);
    auto chunks = Chunks(b);
    EXPECT_EQ(Ids(target), (std::vector<std::string>{"fmt ", "data", "NOTE", "VORN"}));
    EXPECT_EQ(ChunkData(b, FindChunk(chunks, "NOTE").value()), "own note");
    EXPECT_EQ(ChunkData(b, FindChunk(chunks, "VORN").value()), "job data");
    ExpectConsistent(target);
    // A target that cannot take them is reported.
    std::string text = Path("text.wav");
    WriteBytes(text, "not a wave");
    EXPECT_NE(wave.CopyMissingChunks(source.c_str(), text.c_str(), 0), 0);
}

TEST_F(ObjectTest, concatenatesTheAudioOfFiles)
{
    std::string first = ToneWith("first.wav", {{"VORN", "job"}});
    std::string second = MakeTone("second.wav", "0.5");
    // Read before the commit, which changes the first file.
    const std::string samples = Samples(first) + Samples(second);
    CZAVWaveObject wave;
    ASSERT_EQ(wave.Open(first.c_str()), 0);
    // Only adds the audio to what the open object will write; the file itself is rewritten by
    // Close(1). "VORN" lies behind the audio and has to move back as the audio grows.
    ASSERT_EQ(wave.ConcatenateFile("data", second.c_str()), 0) << wave.GetLastErrorString().GetString();
    ASSERT_EQ(wave.Close(1), 0) << wave.GetLastErrorString().GetString();
    EXPECT_EQ(Ids(first), (std::vector<std::string>{"fmt ", "data", "VORN"}));
    ExpectConsistent(first);
    ExpectSndfileClean(first);
    EXPECT_TRUE(Samples(first) == samples);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ObjectTest, createsEmptyPcmFiles)
{
    std::string path = Path("new.wav");
    CZAVWaveObject wave;
    // 8000 samples a second of 16 bits in one channel make 16000 bytes a second.
    _ZAV_FORMATDETAILSSEARCH search{1, 16000, 8000, 16, 1};
    CZAVChunkInformation info;
    ASSERT_EQ(wave.CreateFileA(path.c_str(), &search, &info), 0) << wave.GetLastErrorString().GetString();
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "fact", "data"}));
    EXPECT_EQ(info.GetChunkId(), mmioStringToFOURCC("data", 0));
    EXPECT_EQ(info.GetChunkSize(), 0u);
    // The information returned describes the empty "data" chunk. It is the last one and has no
    // content, so the place where its data would start is the end of the file.
    EXPECT_EQ(info.GetDataOffset(), Bytes(path).size());
    ExpectConsistent(path);
    EXPECT_EQ(Samples(path), "");
}

} // namespace
