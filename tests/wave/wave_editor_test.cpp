// The in-place chunk editor on files made by sox: each way of adding or
// replacing a chunk, writing into, exporting from and removing from chunks,
// and checking and repairing the RIFF size, checked on the bytes of the file
// and by sox and sndfile-info.
#include "audio/wave_editor.h"
#include "audio/wave_file.h"
#include "support/wave_fixture.h"

#include <string>
#include <vector>

namespace {

// Edits are judged by several readers: the fixture's own walk over the chunks, the external sound
// tools and the editor's check, so that the editor is not its own only witness.
class EditorTest : public WaveTest {
protected:
    // A tone with a "VORN" chunk after its audio.
    std::string ToneWithVorn(const std::string& name, const std::string& vorn)
    {
        std::string path = MakeTone(name);
        CZAVWaveObject2 editor;
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", vorn.data(), static_cast<long>(vorn.size())), 0);
        return path;
    }

    // The caller takes the samples before its edit and passes them in; taken afterwards they would
    // prove nothing. The text chunks may change freely, but the audio may not.
    void ExpectSameSound(const std::string& path, const std::string& samples)
    {
        ExpectConsistent(path);
        ExpectSndfileClean(path);
        EXPECT_TRUE(Samples(path) == samples) << "the audio changed";
        CZAVWaveObject2 editor;
        EXPECT_EQ(editor.VerifyFile(path.c_str()), 0) << editor.GetLastErrorString().GetString();
    }
};

TEST_F(EditorTest, appendsNewChunkWithPadByte)
{
    std::string path = MakeTone("tone.wav");
    const std::string samples = Samples(path);
    const size_t before = Bytes(path).size();
    CZAVWaveObject2 editor;
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", "hello", 5), 0);
    std::string b = Bytes(path);
    // Eight bytes of chunk header, five of data and one pad byte, since RIFF chunks start at even
    // offsets.
    EXPECT_EQ(b.size(), before + 8 + 5 + 1);
    // The RIFF size leaves out the 8 bytes of its own identifier and size field.
    EXPECT_EQ(LE32(b, 4), b.size() - 8);
    auto chunks = Chunks(b);
    ASSERT_EQ(chunks.back().id, "NOTE");
    // The chunk's own size does not count the pad byte, although the RIFF size does.
    EXPECT_EQ(chunks.back().size, 5u);
    EXPECT_EQ(ChunkData(b, chunks.back()), "hello");
    EXPECT_EQ(b.back(), '\0');
    ExpectSameSound(path, samples);
}

// The three ways of replacing a chunk, by where it lies and its new size.
struct ReplaceCase;
// Declared before the struct is complete so that the test framework finds it and prints the label
// instead of the raw bytes of the case.
void PrintTo(const ReplaceCase& c, std::ostream* os);

struct ReplaceCase {
    const char* label;
    bool vornLast;       // VORN is the file's last chunk
    std::string newText;
    // Header, new text and pad byte. The old chunk stays in the file under another name, so its
    // size is never subtracted.
    long lengthChange;   // expected change of the file's length
    std::vector<std::string> ids;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.label; }

// Joins the fixture's helpers with the parameter, so that one test body serves all the cases.
class ReplaceTest : public EditorTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTest, replacesChunkAsItLies)
{
    const ReplaceCase& c = GetParam();
    std::string path = ToneWithVorn("tone.wav", "OLDTEXT1");
    CZAVWaveObject2 editor;
    // A chunk added behind VORN turns it into an earlier chunk, which takes a different path
    // through the replacement.
    if (!c.vornLast) {
        ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", "note", 4), 0);
    }
    const std::string samples = Samples(path);
    // Taken after the optional NOTE was added, so the difference in length measures the
    // replacement alone.
    const std::string before = Bytes(path);
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", c.newText.data(),
                                    static_cast<long>(c.newText.size())),
              0)
        << editor.GetLastErrorString().GetString();
    std::string after = Bytes(path);
    EXPECT_EQ(static_cast<long>(after.size()) - static_cast<long>(before.size()), c.lengthChange);
    EXPECT_EQ(Ids(path), c.ids);
    CZAVWaveFile wave;
    CZAVWaveChunk chunk;
    ASSERT_EQ(wave.GetChunkFromFile(path.c_str(), "VORN", &chunk), 0);
    EXPECT_EQ(std::string(chunk.GetChunkData(), chunk.GetChunkDataSize()), c.newText);
    // Just the cases with a chunk behind VORN keep the old version as "EX0 ". There the old text
    // must be whole, as renaming touches the header and not the data.
    if (auto ex = FindChunk(Chunks(after), "EX0 ")) {
        EXPECT_EQ(ChunkData(after, *ex), "OLDTEXT1");
    }
    ExpectSameSound(path, samples);
}

// Expected growth is 8 for the header plus the text rounded up to an even length: "abc" takes 4,
// the 14 characters of "a longer text!" take 14, and the 15 of "other size text" take 16. The
// labels also become test names, so they must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Modes, ReplaceTest,
    ::testing::Values(
        // A chunk is never overwritten where it lies: the new version is
        // written beside the old one before the old one is let go.
        ReplaceCase{"sameSizeEarlierChunk", false, "NEWTEXT2", 8 + 8,
                    {"fmt ", "data", "EX0 ", "NOTE", "VORN"}},
        // The last chunk's old version becomes free space ("JUNK") that the
        // next replacement uses again.
        ReplaceCase{"lastChunkShorter", true, "abc", 8 + 4, {"fmt ", "data", "JUNK", "VORN"}},
        ReplaceCase{"lastChunkLonger", true, "a longer text!", 8 + 14,
                    {"fmt ", "data", "JUNK", "VORN"}},
        ReplaceCase{"earlierChunkOtherSize", false, "other size text",
                    8 + 15 + 1, {"fmt ", "data", "EX0 ", "NOTE", "VORN"}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(EditorTest, replacementAfterAnInterruptedOneLeavesOneCurrentChunk)
{
    // An earlier replacement appended its chunk and stopped before the old
    // one was renamed: two chunks of the name, the reader sees the first.
    std::string path = ToneWithVorn("tone.wav", "first");
    CZAVWaveObject2 editor;
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", "n", 1), 0);
    // The length of 14 is given explicitly because the size field contains zero bytes, at which a
    // plain C string would end: 4 for the name, 4 for the size and 6 for "second".
    std::string b = Bytes(path) + std::string("VORN\x06\0\0\0second", 14);
    // Keeps the RIFF size right for the longer file, so the doubled name is the one irregularity
    // the editor meets.
    PutLE32(b, 4, static_cast<uint32_t>(b.size() - 8));
    WriteBytes(path, b);
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", "the third", 9), 0)
        << editor.GetLastErrorString().GetString();
    // The left-over first version becomes free space (it takes no
    // generated name), the second one gives way to the third.
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "data", "JUNK", "NOTE", "JUNK", "VORN"}));
    // Renaming just the second chunk would not be enough: the reader takes the first match and
    // would still return "first".
    CZAVWaveFile wave;
    CZAVWaveChunk chunk;
    ASSERT_EQ(wave.GetChunkFromFile(path.c_str(), "VORN", &chunk), 0);
    EXPECT_EQ(std::string(chunk.GetChunkData(), chunk.GetChunkDataSize()), "the third");
    ExpectConsistent(path);
}

TEST_F(EditorTest, namesAreMatchedExactly)
{
    std::string path = ToneWithVorn("tone.wav", "TEXT");
    CZAVWaveObject2 editor;
    // "vorn" is another chunk than "VORN", for the reader as for the editor.
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "vorn", "xy", 2), 0);
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "data", "VORN", "vorn"}));
    EXPECT_EQ(editor.DoesChunkExist(path.c_str(), "VORN"), 0);
    // Status -458 says that the file is sound but has no such chunk, while 0 says that the chunk
    // is there.
    EXPECT_EQ(editor.DoesChunkExist(path.c_str(), "Vorn"), -458);
    // A short name is padded with blanks.
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "ab", "1", 1), 0);
    EXPECT_EQ(Ids(path).back(), "ab  ");
    // The name asked for is padded in the same way as the stored one, so callers can use the short
    // form throughout.
    EXPECT_EQ(editor.DoesChunkExist(path.c_str(), "ab"), 0);
}

TEST_F(EditorTest, olderVersionsNeverLockTheFileOut)
{
    std::string path = ToneWithVorn("tone.wav", "v");
    const std::string samples = Samples(path);
    CZAVWaveObject2 editor;
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", "n", 1), 0);
    // Every replacement of a size never seen before keeps an older version,
    // until there is no room or no generated name left.
    std::string text = "v";
    // The text grows by one byte a round, from 2 to 121, so space freed earlier tends to be too
    // small for the next version. Both chunks are replaced each time, which makes 240
    // replacements, and none may fail.
    for (int i = 0; i < 120; ++i) {
        text += "x";
        ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size())), 0)
            << i << ": " << editor.GetLastErrorString().GetString();
        ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", text.data(), static_cast<long>(text.size())), 0)
            << i << ": " << editor.GetLastErrorString().GetString();
    }
    auto ids = Ids(path);
    // The editor refuses a file with 50 sub-chunks, so it has to give up older versions before
    // reaching that number.
    EXPECT_LE(ids.size(), 49u);
    CZAVWaveFile wave;
    CZAVWaveChunk chunk;
    ASSERT_EQ(wave.GetChunkFromFile(path.c_str(), "VORN", &chunk), 0);
    EXPECT_EQ(std::string(chunk.GetChunkData(), chunk.GetChunkDataSize()), text);
    // A new chunk still finds room: the oldest older version gives way.
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "LAST", "1", 1), 0)
        << editor.GetLastErrorString().GetString();
    EXPECT_EQ(Ids(path).back(), "LAST");
    ExpectSameSound(path, samples);
}

TEST_F(EditorTest, fileWithFiftySubChunksIsRefused)
{
    std::string path = MakeTone("tone.wav");
    CZAVWaveObject2 editor;
    // Together with "fmt " and "data" these 47 make 49, the largest number the editor still
    // accepts.
    for (int i = 0; i < 47; ++i) {
        std::string name = "C" + std::to_string(i);
        ASSERT_EQ(editor.AddChunkToFile(path.c_str(), name.c_str(), "ab", 2), 0);
    }
    EXPECT_EQ(Ids(path).size(), 49u);
    EXPECT_EQ(editor.DoesChunkExist(path.c_str(), "C0"), 0);
    // Append a 50th sub-chunk by hand.
    std::string b = Bytes(path);
    // Written past the editor, as a foreign program might do it: name, size 2 and two data bytes,
    // ten in all.
    b += std::string("ZZZZ\x02\0\0\0ab", 10);
    PutLE32(b, 4, static_cast<uint32_t>(b.size() - 8));
    WriteBytes(path, b);
    // The limit applies to reading the file, so even the chunk found a moment ago can no longer be
    // looked up.
    EXPECT_EQ(editor.DoesChunkExist(path.c_str(), "C0"), -491);
    EXPECT_NE(editor.GetLastErrorString().Find("Error adding Chunk to the Internal List (50)"), -1);
}

TEST_F(EditorTest, insertsIntoLastChunkAndExtendsIt)
{
    std::string path = ToneWithVorn("tone.wav", "0123456789");
    const std::string samples = Samples(path);
    CZAVWaveFile wave;
    // Offset 10 is the end of the ten-byte chunk, so this appends. The 13 bytes that result are
    // odd in number and need a pad byte.
    ASSERT_EQ(wave.InsertBufferIntoChunk("abc", 3, path.c_str(), "VORN", 10), 0);
    std::string b = Bytes(path);
    auto vorn = FindChunk(Chunks(b), "VORN");
    ASSERT_TRUE(vorn);
    EXPECT_EQ(ChunkData(b, *vorn), "0123456789abc");
    ExpectSameSound(path, samples);
    // Writing from an earlier offset makes the chunk end with the new bytes
    // and the file end with the chunk.
    ASSERT_EQ(wave.InsertBufferIntoChunk("Z", 1, path.c_str(), "VORN", 2), 0);
    // The file is read again because the earlier copy shows it before the second write.
    b = Bytes(path);
    // Offset 2 keeps "01" and drops the eleven bytes behind it, so the chunk shrinks from 13 bytes
    // to 3.
    EXPECT_EQ(ChunkData(b, *FindChunk(Chunks(b), "VORN")), "01Z");
    ExpectSameSound(path, samples);
}

TEST_F(EditorTest, insertIntoEarlierChunkMovesTheChunksAfterIt)
{
    std::string path = ToneWithVorn("tone.wav", "0123");
    CZAVWaveObject2 editor;
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", "the note", 8), 0);
    const std::string samples = Samples(path);
    std::string source = Path("insert.bin");
    // Far longer than the chunk that has to make room, so the NOTE chunk must be moved out of the
    // way before the new bytes are written over its old place.
    WriteBytes(source, std::string(70000, 'q'));
    CZAVWaveFile wave;
    // Takes the new bytes from a file, where InsertBufferIntoChunk takes them from memory. Offset
    // 4 is again the end of the chunk.
    ASSERT_EQ(wave.InsertIntoChunk(source.c_str(), path.c_str(), "VORN", 4), 0)
        << wave.GetLastErrorString().GetString();
    std::string b = Bytes(path);
    auto chunks = Chunks(b);
    // No "EX0 " or "JUNK" appears: an insertion changes the chunk in place and keeps the order,
    // unlike a replacement by AddChunkToFile.
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "data", "VORN", "NOTE"}));
    EXPECT_EQ(ChunkData(b, *FindChunk(chunks, "VORN")), "0123" + std::string(70000, 'q'));
    EXPECT_EQ(ChunkData(b, *FindChunk(chunks, "NOTE")), "the note");
    ExpectSameSound(path, samples);
}

TEST_F(EditorTest, insertRefusesMissingChunkAndBadOffset)
{
    std::string path = ToneWithVorn("tone.wav", "0123");
    const std::string before = Bytes(path);
    CZAVWaveFile wave;
    EXPECT_EQ(wave.InsertBufferIntoChunk("x", 1, path.c_str(), "NOTE", 0), -239);
    EXPECT_NE(wave.GetLastErrorString().Find("Failed to find chunk"), -1);
    // The chunk has 4 bytes, so 4 would still append and 5 would leave a gap. The status equals
    // that of a chunk not found, and the message tells the two apart.
    EXPECT_EQ(wave.InsertBufferIntoChunk("x", 1, path.c_str(), "VORN", 5), -239);
    EXPECT_NE(wave.GetLastErrorString().Find("Invalid Offset"), -1);
    EXPECT_TRUE(Bytes(path) == before) << "the file changed";
}

TEST_F(EditorTest, removesRangeFromLastChunk)
{
    std::string path = ToneWithVorn("tone.wav", "0123456789");
    const std::string samples = Samples(path);
    std::string target = Path("removed.bin");
    CZAVWaveFile wave;
    // Three bytes from offset 2 are cut out of the chunk and saved in the target file, so a
    // removal also serves as an export of what was removed.
    ASSERT_EQ(wave.RemoveFromChunk(path.c_str(), "VORN", 2, 3, target.c_str()), 0);
    EXPECT_EQ(Bytes(target), "234");
    std::string b = Bytes(path);
    // Seven bytes remain from ten, so a pad byte is now needed where there was none before.
    EXPECT_EQ(ChunkData(b, *FindChunk(Chunks(b), "VORN")), "0156789");
    ExpectSameSound(path, samples);
}

TEST_F(EditorTest, removeFromEarlierChunkKeepsTheChunksAfterIt)
{
    std::string path = ToneWithVorn("tone.wav", "0123456789");
    CZAVWaveObject2 editor;
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", "after", 5), 0);
    const std::string samples = Samples(path);
    std::string target = Path("removed.bin");
    CZAVWaveFile wave;
    ASSERT_EQ(wave.RemoveFromChunk(path.c_str(), "VORN", 0, 4, target.c_str()), 0);
    EXPECT_EQ(Bytes(target), "0123");
    std::string b = Bytes(path);
    auto chunks = Chunks(b);
    // The chunk shrinks from 10 bytes to 6, and the NOTE behind it has to move forward undamaged
    // for the file to stay readable.
    EXPECT_EQ(ChunkData(b, *FindChunk(chunks, "VORN")), "456789");
    EXPECT_EQ(ChunkData(b, *FindChunk(chunks, "NOTE")), "after");
    ExpectSameSound(path, samples);
}

TEST_F(EditorTest, removeOutsideTheChunkChangesNothing)
{
    std::string path = ToneWithVorn("tone.wav", "0123456789");
    const std::string before = Bytes(path);
    std::string target = Path("removed.bin");
    CZAVWaveFile wave;
    // For a chunk of ten bytes: a range that starts inside but ends at 11, a negative offset, and
    // a length of one byte too many from the start.
    for (auto [offset, length] : std::vector<std::pair<long, long>>{{8, 3}, {-1, 2}, {0, 11}}) {
        EXPECT_EQ(wave.RemoveFromChunk(path.c_str(), "VORN", offset, length, target.c_str()), -239);
        EXPECT_TRUE(Bytes(path) == before) << "the file changed";
        // The range is checked before the target is created, so a refused removal leaves no empty
        // file behind.
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    EXPECT_EQ(wave.RemoveFromChunk(path.c_str(), "NOTE", 0, 1, target.c_str()), -239);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(EditorTest, exportsPartsOfAChunk)
{
    std::string path = ToneWithVorn("tone.wav", "0123456789ABCDEFGHIJ");
    std::string target = Path("out.txt");
    CZAVWaveFile wave;
    // A length of -1 means up to the end of the chunk. Offset 20 is exactly the end of the 20
    // bytes and gives an empty file, while 21 lies past it and gives an error and no file.
    struct {
        long offset, length;
        long status;
        bool exists;
        std::string content;
    } cases[] = {
        {0, -1, 0, true, "0123456789ABCDEFGHIJ"},
        {5, 10, 0, true, "56789ABCDE"},
        {20, -1, 0, true, ""},
        {21, -1, -473, false, ""},
    };
    for (const auto& c : cases) {
        // Removes the file of the previous row, which would otherwise hide a row that creates
        // none.
        std::filesystem::remove(target);
        EXPECT_EQ(wave.CreateFileFromChunk(path.c_str(), "VORN", c.offset, c.length, target.c_str()),
                  c.status)
            << c.offset;
        EXPECT_EQ(std::filesystem::exists(target), c.exists) << c.offset;
        if (c.exists) {
            EXPECT_EQ(Bytes(target), c.content);
        }
    }
    // A chunk that is not there: status 0 and no file.
    EXPECT_EQ(wave.CreateFileFromChunk(path.c_str(), "NOTE", target.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
    // The audio itself can be exported whole.
    ASSERT_EQ(wave.CreateFileFromChunk(path.c_str(), "data", target.c_str()), 0);
    EXPECT_TRUE(Bytes(target) == Samples(path)) << "the exported audio differs";
}

TEST_F(EditorTest, verifiesAndRecoversASizeMismatch)
{
    std::string path = ToneWithVorn("tone.wav", "EVEN");
    // The text before it has an even length, so the added byte cannot pass for a pad byte and lies
    // outside every chunk.
    WriteBytes(path, Bytes(path) + "X");
    // The message gives the real length of the file, including the added byte.
    const std::string expected = "Invalid RIFF header (Invalid Size).  FileSize<" +
                                 std::to_string(Bytes(path).size()) + ">";
    CZAVWaveFile wave;
    EXPECT_EQ(wave.VerifyFile(path.c_str()), -497);
    EXPECT_NE(wave.GetLastErrorString().Find(expected.c_str()), -1)
        << wave.GetLastErrorString().GetString();
    // Set by RecoverFile to 1 when it had to change the file and to 0 when it found nothing to do;
    // both results are success by the status.
    int recovered = 0;
    ASSERT_EQ(wave.RecoverFile(path.c_str(), recovered), 0);
    EXPECT_EQ(recovered, 1);
    std::string b = Bytes(path);
    // Bytes behind the last chunk that start no chunk are cut: they are not
    // taken into the job-data text.
    EXPECT_EQ(ChunkData(b, *FindChunk(Chunks(b), "VORN")), "EVEN");
    ExpectConsistent(path);
    EXPECT_EQ(wave.VerifyFile(path.c_str()), 0);
    // A sound file needs no recovery.
    ASSERT_EQ(wave.RecoverFile(path.c_str(), recovered), 0);
    EXPECT_EQ(recovered, 0);
}

TEST_F(EditorTest, recoversARecordingWhoseSizesWereNeverWritten)
{
    std::string path = MakeTone("tone.wav");
    const std::string samples = Samples(path);
    const std::string original = Bytes(path);
    // A file as a recorder leaves it when it stops before filling in its sizes: the audio is
    // there, but the header does not count it.
    std::string b = original;
    // The header of such a file is 44 bytes long, and 36 is that length without the first 8 bytes.
    PutLE32(b, 4, 36);      // RIFF size covering only the format
    PutLE32(b, 40, 0);      // data size never written
    WriteBytes(path, b);
    CZAVWaveFile wave;
    int recovered = 0;
    ASSERT_EQ(wave.RecoverFile(path.c_str(), recovered), 0) << wave.GetLastErrorString().GetString();
    EXPECT_EQ(recovered, 1);
    // Comparing with the untouched bytes proves that both sizes were worked out again from the
    // length of the file and that nothing else was altered.
    EXPECT_TRUE(Bytes(path) == original) << "the sizes were not restored";
    EXPECT_TRUE(Samples(path) == samples) << "the audio changed";
}

TEST_F(EditorTest, recoversATruncatedRecording)
{
    std::string path = MakeTone("tone.wav");
    std::string b = Bytes(path);
    // The header takes 44 bytes and 1000 bytes of audio remain, while both size fields still claim
    // the full length.
    b.resize(44 + 1000); // cut in the middle of the audio
    WriteBytes(path, b);
    CZAVWaveFile wave;
    EXPECT_EQ(wave.VerifyFile(path.c_str()), -497);
    int recovered = 0;
    ASSERT_EQ(wave.RecoverFile(path.c_str(), recovered), 0) << wave.GetLastErrorString().GetString();
    EXPECT_EQ(recovered, 1);
    ExpectConsistent(path);
    ExpectSndfileClean(path);
    // The size of the data chunk is stored at offset 40 and must come down to the audio that is
    // really there.
    EXPECT_EQ(LE32(Bytes(path), 40), 1000u);
}

TEST_F(EditorTest, chunkPastTheRiffEndIsCorrupt)
{
    std::string path = ToneWithVorn("tone.wav", "TEXT");
    std::string b = Bytes(path);
    const RiffChunk vorn = FindChunk(Chunks(b), "VORN").value();
    // The size field follows the four bytes of the name. With 400 in place of 4 the chunk would
    // end far behind the end of the file.
    PutLE32(b, vorn.header + 4, 400);
    WriteBytes(path, b);
    CZAVWaveObject2 editor;
    EXPECT_EQ(editor.DoesChunkExist(path.c_str(), "VORN"), -472);
    EXPECT_NE(editor.GetLastErrorString().Find("Chunk header structure is corrupt."), -1);
    // Adding must stop as the lookup did: with a wrong size there is no telling where the next
    // chunk begins, and a write could land on other data.
    EXPECT_EQ(editor.AddChunkToFile(path.c_str(), "VORN", "x", 1), -472);
    EXPECT_TRUE(Bytes(path) == b) << "the file changed";
}

TEST_F(EditorTest, addingToAFileWithTrailingBytesCorrectsItsSize)
{
    std::string path = ToneWithVorn("tone.wav", "TEXT");
    const std::string before = Bytes(path);
    WriteBytes(path, before + "trailing audio");
    CZAVWaveObject2 editor;
    EXPECT_EQ(editor.VerifyFile(path.c_str()), -497);
    // The size mismatch that VerifyFile reports does not stop an addition; the editor puts the
    // file in order as it writes.
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", "n", 1), 0)
        << editor.GetLastErrorString().GetString();
    std::string b = Bytes(path);
    // The 14 trailing bytes are gone, and the growth is just the new chunk: 8 for the header, 1
    // for the data and 1 for padding.
    EXPECT_EQ(b.size(), before.size() + 8 + 2);
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "data", "VORN", "NOTE"}));
    EXPECT_EQ(editor.VerifyFile(path.c_str()), 0);
}

TEST_F(EditorTest, riffSizeWithoutTheLastPadByteIsAccepted)
{
    std::string path = ToneWithVorn("tone.wav", "odd");
    std::string b = Bytes(path);
    // Some writers leave the final pad byte out of the RIFF size. The text of three bytes has one,
    // so the size is lowered by 1 to look like theirs.
    PutLE32(b, 4, LE32(b, 4) - 1);
    WriteBytes(path, b);
    CZAVWaveObject2 editor;
    ASSERT_EQ(editor.AddChunkToFile(path.c_str(), "NOTE", "n", 1), 0)
        << editor.GetLastErrorString().GetString();
    // After the addition the size follows the usual rule again, with the pad bytes counted.
    ExpectConsistent(path);
}

TEST_F(EditorTest, missingAndForeignFiles)
{
    CZAVWaveObject2 editor;
    std::string missing = Path("missing.wav");
    // The editor works on files that exist and must not create one from a mistyped path.
    EXPECT_EQ(editor.AddChunkToFile(missing.c_str(), "VORN", "x", 1), -239);
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::string text = Path("text.wav");
    WriteBytes(text, "not a wave file at all");
    // A file that does not begin as a RIFF file has its own status and must keep its bytes.
    EXPECT_EQ(editor.AddChunkToFile(text.c_str(), "VORN", "x", 1), -483);
    EXPECT_EQ(Bytes(text), "not a wave file at all");
}

} // namespace
