// The wave-file operations as the rest of the system calls them: reading a
// chunk (and staying empty on every failure), the "NOTE" chunk a player
// extracts, chunks from files, deletions, copies between files, recording
// methods, and the exception guard.
#include "audio/wave_file.h"
#include "audio/wave_editor.h"
#include "audio/wave_guard.h"
#include "platform/last_error.h"
#include "support/wave_fixture.h"

#include <string>
#include <vector>

namespace {

// Adds to the shared wave fixture a builder for tones that already carry extra chunks, so a test
// can begin with the file it wants to read, delete from or copy.
class FacadeTest : public WaveTest {
protected:
    // Makes a tone and adds the listed chunks one call at a time, so the order of the list is the
    // order in the file. A failed add is reported by EXPECT but does not stop the build, and the
    // path is returned all the same.
    std::string ToneWith(const std::string& name, const std::vector<std::pair<std::string, std::string>>& chunks)
    {
        std::string path = MakeTone(name);
        CZAVWaveObject2 editor;
        for (const auto& [id, data] : chunks)
            EXPECT_EQ(editor.AddChunkToFile(path.c_str(), id.c_str(), data.data(), static_cast<long>(data.size())), 0);
        return path;
    }
};

TEST_F(FacadeTest, chunkStaysEmptyOnEveryFailure)
{
    std::string tone = ToneWith("tone.wav", {{"NOTE", "doc"}});
    std::string text = Path("text.wav");
    WriteBytes(text, "plain text, no RIFF");
    // Six ways to get nothing: no file, a file that is not RIFF, an id that is absent, an id in
    // the wrong case, and two ids that the file does hold but that this call does not hand out,
    // the format and the audio.
    struct {
        std::string path;
        const char* name;
    } cases[] = {{Path("missing.wav"), "NOTE"}, {text, "NOTE"}, {tone, "VORN"},
                 {tone, "note"}, {tone, "fmt "}, {tone, "data"}};
    for (const auto& c : cases) {
        CZAVWaveFile wave;
        CZAVWaveChunk chunk;
        EXPECT_NE(wave.GetChunkFromFile(c.path.c_str(), c.name, &chunk), 0) << c.name;
        EXPECT_EQ(chunk.GetChunkDataSize(), 0);
        EXPECT_EQ(chunk.GetChunkData(), nullptr);
    }
    CZAVWaveFile wave;
    CZAVWaveChunk chunk;
    // Asking for the audio gives the same status as a chunk that is not found and leaves no error
    // text. A fresh object is used so that the text can only come from this call.
    EXPECT_EQ(wave.GetChunkFromFile(tone.c_str(), "data", &chunk), -458);
    EXPECT_TRUE(wave.GetLastErrorString().IsEmpty());
}

TEST_F(FacadeTest, noteChunkIsExtractedWhole)
{
    // A related document of 100000 bytes, read from a file in pieces.
    std::string document;
    // The alphabet repeats every 26 bytes, which does not divide the length: 3846 rounds make
    // 99996 bytes and the last four are "abcd". A piece that is lost or read twice therefore
    // shifts the letters behind it, unless its length is a multiple of 26.
    for (int i = 0; i < 100000; ++i)
        document += static_cast<char>('a' + i % 26);
    std::string source = Path("doc.txt");
    WriteBytes(source, document);
    std::string path = MakeTone("tone.wav");
    const std::string samples = Samples(path);
    CZAVWaveFile wave;
    ASSERT_EQ(wave.CreateChunkFromFile(path.c_str(), "NOTE", source.c_str()), 0);
    CZAVWaveChunk chunk;
    ASSERT_EQ(wave.GetChunkFromFile(path.c_str(), "NOTE", &chunk), 0);
    EXPECT_STREQ(chunk.GetChunkName(), "NOTE");
    // This has to be an ASSERT: the next line reads 100000 bytes from the chunk's pointer and
    // would run past a shorter buffer.
    ASSERT_EQ(chunk.GetChunkDataSize(), 100000);
    EXPECT_TRUE(std::string(chunk.GetChunkData(), 100000) == document);
    // And written out to a text file, as the player's caller does.
    std::string out = Path("note.txt");
    ASSERT_EQ(wave.CreateFileFromChunk(path.c_str(), "NOTE", out.c_str()), 0);
    EXPECT_TRUE(Bytes(out) == document);
    ExpectConsistent(path);
    ExpectSndfileClean(path);
    EXPECT_TRUE(Samples(path) == samples);
    // An empty source gives an empty chunk; a missing one is refused.
    std::string empty = Path("empty.txt");
    WriteBytes(empty, "");
    ASSERT_EQ(wave.CreateChunkFromFile(path.c_str(), "EMPT", empty.c_str()), 0);
    // The chunk must be present with a size of 0. An empty source is not treated as "no chunk".
    EXPECT_EQ(FindChunk(Chunks(Bytes(path)), "EMPT").value().size, 0u);
    EXPECT_EQ(wave.CreateChunkFromFile(path.c_str(), "MISS", Path("none.txt").c_str()), -239);
    EXPECT_NE(wave.GetLastErrorString().Find("Can not access file"), -1);
}

TEST_F(FacadeTest, deletesAChunkFromAFile)
{
    std::string path = ToneWith("tone.wav", {{"NOTE", "doc"}, {"VORN", "data"}});
    CString error;
    EXPECT_EQ(CZAVWaveFile::DeleteChunkFromFile(path.c_str(), "NOTE", error), 0);
    EXPECT_EQ(Ids(path), (std::vector<std::string>{"fmt ", "data", "VORN"}));
    // Taken after the first deletion, so that the second one, which finds no "NOTE" any more, can
    // be shown to leave every byte alone.
    const std::string before = Bytes(path);
    CZAVWaveFile wave;
    EXPECT_EQ(wave.DeleteChunkFromFile(path.c_str(), "NOTE"), -458);
    EXPECT_TRUE(Bytes(path) == before);
    ExpectConsistent(path);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(FacadeTest, copiesUserChunksBetweenFiles)
{
    std::string source = ToneWith("source.wav", {{"VORN", "job"}, {"NOTE", "source note"}});
    // The target has a "NOTE" of its own, so the copy must overwrite as well as add: "target"
    // becomes "source note". CopyMissingChunks of CZAVWaveObject keeps the target's chunk instead,
    // and takes its two paths in the opposite order.
    std::string target = ToneWith("target.wav", {{"NOTE", "target"}});
    CZAVWaveFile wave;
    ASSERT_EQ(wave.CopyUserChunks(target.c_str(), source.c_str()), 0) << wave.GetLastErrorString().GetString();
    std::string b = Bytes(target);
    auto chunks = Chunks(b);
    EXPECT_EQ(ChunkData(b, FindChunk(chunks, "NOTE").value()), "source note");
    EXPECT_EQ(ChunkData(b, FindChunk(chunks, "VORN").value()), "job");
    ExpectConsistent(target);
    ExpectSndfileClean(target);
    EXPECT_NE(wave.CopyUserChunks(Path("missing.wav").c_str(), source.c_str()), 0);
}

TEST_F(FacadeTest, concatenatesChunksOfSeveralFiles)
{
    std::string first = MakeTone("a.wav", "0.5");
    std::string second = MakeTone("b.wav", "0.25");
    std::string third = MakeTone("c.wav", "0.25");
    // The audio is read before the call because the first file is also the destination and grows
    // by the audio of the other two.
    const std::string samples = Samples(first) + Samples(second) + Samples(third);
    CZAVWaveFile wave;
    // The number says how many paths follow and must match them. The arguments are passed as C
    // strings, the destination first.
    ASSERT_EQ(wave.ConcatenateChunks("data", 3, first.c_str(), second.c_str(), third.c_str()), 0)
        << wave.GetLastErrorString().GetString();
    EXPECT_TRUE(Samples(first) == samples);
    ExpectConsistent(first);
    const std::string before = Bytes(second);
    // With a count of one there is nothing to append, and the file has to stay byte for byte the
    // same.
    ASSERT_EQ(wave.ConcatenateChunks("data", 1, second.c_str()), 0);
    EXPECT_TRUE(Bytes(second) == before);
}

TEST_F(FacadeTest, recordingMethodOfAFile)
{
    std::string pcm8k = MakeTone("pcm8k.wav");
    long method = -1;
    CZAVWaveFile wave;
    std::vector<std::string> lines;
    // The callback captures nothing, so it can reach the local list only through a variable with
    // static storage. The pointer is set before the callback is installed.
    static std::vector<std::string>* sink;
    sink = &lines;
    wave.SetMsgOutFunction([](const char* text) -> unsigned long {
        sink->push_back(text);
        return 0;
    });
    EXPECT_EQ(wave.FindOrvantaRecordingMethod(pcm8k.c_str(), &method), 0);
    EXPECT_EQ(method, 18);
    ASSERT_FALSE(lines.empty());
    // The last message carries the status and the method found, here 0 and 18.
    EXPECT_EQ(lines.back(), "CZAVWaveFile::FindOrvantaRecordingMethod- (0, 18)");
    EXPECT_EQ(CZAVWaveFile::IsValidOrvantaRecordingMethod(pcm8k.c_str()), 1);
    // At 22050 samples a second the search still succeeds with status 0, but it gives method 16,
    // which the validity check answers with 0. A missing file gives 0 too, so that result alone
    // does not tell the two apart.
    std::string odd = MakeTone("odd.wav", "1", "22050");
    EXPECT_EQ(wave.FindOrvantaRecordingMethod(odd.c_str(), &method), 0);
    EXPECT_EQ(method, 16);
    EXPECT_EQ(CZAVWaveFile::IsValidOrvantaRecordingMethod(odd.c_str()), 0);
    EXPECT_EQ(CZAVWaveFile::IsValidOrvantaRecordingMethod(Path("missing.wav").c_str()), 0);
}

TEST_F(FacadeTest, verifySetsTheThreadsLastError)
{
    std::string path = MakeTone("tone.wav");
    // Two bytes are put behind the end while the size in the RIFF header stays as it was, so
    // header and file length disagree.
    WriteBytes(path, Bytes(path) + "XY");
    CZAVWaveFile wave;
    // Cleared first, so that the value read below must have been set by VerifyFile.
    SetLastError(0);
    EXPECT_EQ(wave.VerifyFile(path.c_str()), -497);
    // The thread's error is unsigned, hence the cast: -497 is stored as 4294966799.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(-497));
}

TEST_F(FacadeTest, guardTurnsExceptionsIntoStatus)
{
    CString text;
    long status = ZAV_WAVE_GUARD("CZAVWaveFile::Test", [&](const CString& t) { text = t; },
                                 []() -> long { RaiseException(EXCEPTION_ACCESS_VIOLATION); });
    EXPECT_EQ(status, -314);
    // The exception code appears as a signed decimal and in hex: 0xc0000005 is -1073741819. A
    // result of 0 from Find means that the text starts this way; what follows the routine name is
    // left open.
    EXPECT_EQ(text.Find("Execption <-1073741819, c0000005> occured in routine <CZAVWaveFile::Test, "), 0)
        << text.GetString();
    // An exception that is a plain int has no system code to print, so the text leaves the code
    // out, while the status is the same -314.
    status = ZAV_WAVE_GUARD("CZAVWaveFile::Other", [&](const CString& t) { text = t; },
                            []() -> long { throw 42; });
    EXPECT_EQ(status, -314);
    EXPECT_EQ(text.Find("Execption occured in routine <CZAVWaveFile::Other, "), 0) << text.GetString();
}

TEST_F(FacadeTest, conversionWithoutCodecAndCreation)
{
    std::string path = MakeTone("tone.wav");
    const std::string before = Bytes(path);
    // A format that no codec here offers.
    _ZAV_FORMATDETAILSSEARCH truespeech{0x22, 1067, 8000, 1, 1};
    CString error;
    CZAVWaveFile wave;
    // The conversion is refused before the file is replaced: the bytes are the same and no
    // temporary file stays behind.
    EXPECT_EQ(wave.ConvertWaveFile(path.c_str(), &truespeech), -457);
    EXPECT_TRUE(Bytes(path) == before);
    EXPECT_TRUE(TempFiles().empty());
    std::string made = Path("made.wav");
    // The values have to agree with each other: 8000 samples a second of 8 bits in one channel
    // make 8000 bytes a second.
    _ZAV_FORMATDETAILSSEARCH pcm{1, 8000, 8000, 8, 1};
    ASSERT_EQ(CZAVWaveFile::CreateWaveFile(made.c_str(), &pcm, error), 0) << error.GetString();
    ExpectConsistent(made);
}

} // namespace
