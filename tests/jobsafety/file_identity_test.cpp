// The job file keeps what it is through every rewrite: never its own source
// or target, its owner, group and mode kept, its links kept (an edit goes
// through a link to the file, and a file of several hard links stays one
// file), and a file with bytes behind its last chunk stays editable.
#include "audio/wave_editor.h"
#include "audio/wave_file.h"
#include "audio/wave_object.h"
#include "support/wave_fixture.h"

namespace {

class FileIdentityTest : public WaveTest {
protected:
    std::string JobFile(const std::string& name)
    {
        std::string path = MakeTone(name, "1");
        CZAVWaveFile wave;
        EXPECT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", "JOBID=7\r\n", 9), 0);
        return path;
    }

    // The three kinds of rewrite: the editor writing into a chunk that is
    // not the last, the chunk object deleting a chunk, a conversion.
    static long Rewrite(const std::string& path, int kind)
    {
        if (kind == 0) {
            CZAVWaveObject2 editor;
            return editor.InsertBufferIntoChunk("\0\0\0\0", 4, path.c_str(), "data", 0);
        }
        CZAVWaveObject object;
        if (kind == 1) {
            long status = object.Open(path.c_str());
            if (status == 0)
                status = object.DeleteChunk("VORN");
            long closed = object.Close(1);
            return status != 0 ? status : closed;
        }
        _ZAV_FORMATDETAILSSEARCH search{};
        search.wFormatTag = WAVE_FORMAT_PCM;
        search.nChannels = 1;
        search.nSamplesPerSec = 8000;
        search.wBitsPerSample = 8;
        search.nAvgBytesPerSec = 8000;
        return object.ConvertFile(path.c_str(), &search);
    }
};

TEST_F(FileIdentityTest, theWaveFileIsNeverItsOwnSourceOrTarget)
{
    std::string path = JobFile("job.wav");
    std::string other = Path("other-name.wav");
    ASSERT_EQ(symlink(path.c_str(), other.c_str()), 0);
    const std::string before = Bytes(path);
    for (const std::string& spelling : {path, other, m_dir + "/./job.wav"}) {
        CZAVWaveObject2 editor;
        EXPECT_EQ(editor.RemoveFromChunk(path.c_str(), "data", 0, 100, spelling.c_str()), -239) << spelling;
        EXPECT_NE(editor.GetLastErrorString().Find("is the wave file"), -1);
        EXPECT_EQ(editor.CreateFileFromChunk(path.c_str(), "data", spelling.c_str()), -239) << spelling;
        EXPECT_EQ(editor.CreateFileFromChunk(path.c_str(), "data", 10, 10, spelling.c_str()), -239);
        EXPECT_EQ(editor.InsertIntoChunk(spelling.c_str(), path.c_str(), "data", 0), -91) << spelling;
        EXPECT_NE(editor.GetLastErrorString().Find("is the wave file"), -1);
        ASSERT_TRUE(Bytes(path) == before) << "the job file changed, spelled " << spelling;
    }
}

TEST_F(FileIdentityTest, aRewriteKeepsOwnerGroupAndMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    for (int kind = 0; kind < 3; ++kind) {
        std::string path = JobFile("owned.wav");
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(path.c_str(), 0660), 0);
        const std::string before = Bytes(path);
        ASSERT_EQ(Rewrite(path, kind), 0) << "rewrite " << kind;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_FALSE(Bytes(path) == before) << "rewrite " << kind << " changed nothing";
        EXPECT_EQ(st.st_uid, 65534u) << "rewrite " << kind;
        EXPECT_EQ(st.st_gid, 65534u) << "rewrite " << kind;
        EXPECT_EQ(st.st_mode & 07777, 0660u) << "rewrite " << kind;
        std::filesystem::remove(path);
    }
}

TEST_F(FileIdentityTest, aRewriteGoesThroughLinksToTheFile)
{
    for (int kind = 0; kind < 3; ++kind) {
        std::filesystem::create_directories(m_dir + "/store");
        std::string real = JobFile("store/job.wav");
        std::string soft = Path("soft.wav");
        std::string hard = Path("hard.wav");
        ASSERT_EQ(symlink(real.c_str(), soft.c_str()), 0);
        ASSERT_EQ(link(real.c_str(), hard.c_str()), 0);
        const std::string before = Bytes(real);

        // Through the symbolic link: the link stays, the file it names changes.
        ASSERT_EQ(Rewrite(soft, kind), 0) << "rewrite " << kind;
        struct stat st {};
        ASSERT_EQ(lstat(soft.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "rewrite " << kind << " replaced the link";
        const std::string after = Bytes(real);
        EXPECT_FALSE(after == before) << "rewrite " << kind;
        // The hard link still names the same file, so it sees the change.
        struct stat a {};
        struct stat b {};
        ASSERT_EQ(stat(real.c_str(), &a), 0);
        ASSERT_EQ(stat(hard.c_str(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino) << "rewrite " << kind << " split the hard links";
        EXPECT_TRUE(Bytes(hard) == after) << "rewrite " << kind;
        ExpectConsistent(real);
        // No new file is left beside it.
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir + "/store")) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1) << "rewrite " << kind;
        std::filesystem::remove_all(m_dir + "/store");
        std::filesystem::remove(soft);
        std::filesystem::remove(hard);
    }
}

TEST_F(FileIdentityTest, aFileWithTrailingBytesIsEditedAndItsSizeCorrected)
{
    // Written by a peer with bytes behind the last chunk.
    std::string path = JobFile("trailing.wav");
    const std::string samples = Samples(path);
    WriteBytes(path, Bytes(path) + std::string(37, '\x7f'));
    {
        CZAVWaveFile wave;
        const std::string text = "JOBID=8\r\nFIELD1=new\r\n";
        ASSERT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size())), 0)
            << wave.GetLastErrorString().GetString();
        CZAVWaveChunk chunk;
        ASSERT_EQ(wave.GetChunkFromFile(path.c_str(), "VORN", &chunk), 0);
        EXPECT_EQ(std::string(chunk.GetChunkData(), static_cast<size_t>(chunk.GetChunkDataSize())), text);
        ExpectConsistent(path);
    }
    WriteBytes(path, Bytes(path) + std::string(5, '\x01'));
    {
        CZAVWaveObject object;
        ASSERT_EQ(object.Open(path.c_str()), 0) << object.GetLastErrorString().GetString();
        ASSERT_EQ(object.AddChunk("NOTE", "a note", 6), 0);
        ASSERT_EQ(object.Close(1), 0) << object.GetLastErrorString().GetString();
        ExpectConsistent(path);
        EXPECT_EQ(Ids(path).back(), "NOTE");
    }
    EXPECT_TRUE(Samples(path) == samples);
    ExpectSndfileClean(path);
}

} // namespace
