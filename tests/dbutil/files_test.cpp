// The file utilities on real files: the throttled copy (whole, refused over
// an existing target, interrupted by kill -9 midway), file sizes, folder
// clearing that keeps to regular files and never follows a link, the
// computer name and the codec's registry value.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/registry.h"
#include "dbclient/db_utils.h"
#include "support/registry_folder.h"
#include "support/wait_until.h"
#include "support/tied_spawn.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a new folder of its own and loses it afterwards, so tests can count entries and
// reuse file names without meeting each other's files.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "zav-dbutil-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X characters, so it needs the string's
        // own buffer, and the name is copied to dir_ only after it succeeds.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failure instead of throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static void Write(const std::string& path, const std::string& data)
    {
        // The stream is a temporary, so the file is flushed and closed when the statement ends and
        // can be read or copied at once.
        std::ofstream(path, std::ios::binary) << data;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::string Pattern(size_t n)
    {
        std::string s(n, 0);
        // The i / 7 term stops the bytes from repeating every 256. The sequence now repeats every
        // 1792 bytes, and 32768 is no multiple of that, so neighbouring blocks of a copy differ
        // and a repeated or swapped one is noticed.
        for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + i / 7) & 0xFF);
        return s;
    }
    size_t Entries() const
    {
        size_t n = 0;
        // Only the top level is counted, but hidden names are included, so a leftover part file
        // would raise the number.
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
        return n;
    }
    std::string dir_;
};

TEST_F(Files, copiesWholeInBlocksAndReplacesATargetOnlyWhenAskedTo)
{
    const std::string data = Pattern(100000);  // four blocks
    Write(Path("from.wav"), data);
    CString from = Path("from.wav").c_str(), to = Path("to.wav").c_str(), message = "stale";
    // The third argument says whether an existing target may be replaced. It can be 0 here because
    // there is no target yet. The old message is emptied on success.
    EXPECT_EQ(CopyFileWithDelays(from, to, 0, 1, message), 1) << message.GetString();
    EXPECT_EQ(message, "");
    EXPECT_EQ(Read(Path("to.wav")), data);
    EXPECT_EQ(Entries(), 2u) << "nothing is left beside the target";

    Write(Path("to.wav"), "the old target");
    EXPECT_EQ(CopyFileWithDelays(from, to, 0, 0, message), 0);
    // rfind with position 0 tests only the start of the message, so the error number after it is
    // left open.
    EXPECT_EQ(std::string(message.GetString()).rfind("Unable to open TO file <" + Path("to.wav") + ">, Error <", 0), 0u)
        << message.GetString();
    EXPECT_EQ(Read(Path("to.wav")), "the old target");
    EXPECT_EQ(Entries(), 2u);

    EXPECT_EQ(CopyFileWithDelays(from, to, 1, 0), 1);
    EXPECT_EQ(Read(Path("to.wav")), data);

    CString missing = Path("missing.wav").c_str();
    EXPECT_EQ(CopyFileWithDelays(missing, to, 1, 0, message), 0);
    // Error 2 is the code for a file not found. The target of the failed copy keeps its content,
    // even though replacing was allowed.
    EXPECT_EQ(message, ("Unable to open FROM file <" + Path("missing.wav") + ">, Error <2>").c_str());
    EXPECT_EQ(Read(Path("to.wav")), data);
}

TEST_F(Files, aCopyKilledMidwayLeavesTheOldTargetWhole)
{
    // Eight blocks with a delay of 200 make the copy last long enough for the parent to see it
    // half done.
    const std::string data = Pattern(8 * 32768);
    Write(Path("from.wav"), data);
    Write(Path("to.wav"), "the old target");
    const pid_t child = ForkTied();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CString from = Path("from.wav").c_str(), to = Path("to.wav").c_str();
        CopyFileWithDelays(from, to, 1, 200);
        // _exit leaves at once. Returning from the test body would run the fixture's teardown in
        // the child and delete the folder that the parent still uses.
        _exit(0);
    }
    // Wait until the copy has written part of its file, then kill it.
    const bool partial = WaitUntil(
        [&] {
            std::error_code ec;
            // The copy grows in a hidden file beside the target, named after it. One full block of
            // 32768 bytes in that file means that writing has begun.
            for (const auto& e : fs::directory_iterator(dir_, ec))
                if (e.path().filename().string().rfind(".to.wav.part-", 0) == 0 && fs::file_size(e.path(), ec) >= 32768)
                    return true;
            return false;
        },
        5000);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child makes sure that it is gone before the target is read, and leaves no
    // zombie process.
    waitpid(child, &status, 0);
    EXPECT_TRUE(partial);
    // A child that had finished its copy would have exited normally, so this shows that the kill
    // really came midway.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Read(Path("to.wav")), "the old target");
}

TEST_F(Files, sizesOfFilesThatExistAndTheErrorOfOneThatDoesNot)
{
    Write(Path("a.txt"), std::string(1234, 'a'));
    // The 99 lets the failing call below prove that it sets the size to 0.
    unsigned long size = 99;
    long error = 0;
    EXPECT_EQ(GetFileSize(CString(Path("a.txt").c_str()), &size, &error), 1);
    EXPECT_EQ(size, 1234u);
    EXPECT_EQ(GetFileSize(CString(Path("none.txt").c_str()), &size, &error), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(error, 2);
}

TEST_F(Files, clearingAFolderDeletesItsRegularFilesOnlyAndNeverFollowsALink)
{
    // This folder lies beside the one to be cleared and is reached from it only through links, so
    // a lost keep.txt would mean that a link was followed.
    const std::string outside = Path("outside");
    fs::create_directory(outside);
    Write(outside + "/keep.txt", "keep");
    const std::string folder = Path("cache");
    fs::create_directory(folder);
    Write(folder + "/1.WAV", "a");
    Write(folder + "/2.TXT", "b");
    fs::create_directory(folder + "/sub");
    Write(folder + "/sub/deep.txt", "c");
    fs::create_symlink(outside + "/keep.txt", folder + "/link.txt");
    fs::create_directory_symlink(outside, folder + "/linkdir");

    // The result is 1 although the subfolder and both links stay: leaving them is part of the job
    // and no failure.
    EXPECT_EQ(DeleteDirectory(folder.c_str(), nullptr), 1);
    EXPECT_FALSE(fs::exists(folder + "/1.WAV"));
    EXPECT_FALSE(fs::exists(folder + "/2.TXT"));
    EXPECT_TRUE(fs::exists(folder + "/sub/deep.txt"));
    EXPECT_TRUE(fs::is_symlink(folder + "/link.txt"));
    EXPECT_EQ(Read(outside + "/keep.txt"), "keep");

    // The folder cannot go while a subfolder and links remain in it.
    EXPECT_EQ(KillDirectoryAndFiles(folder.c_str()), 0);
    EXPECT_TRUE(fs::exists(folder));
    fs::remove_all(folder + "/sub");
    // remove takes away the link itself and not the file it points to. Once the subfolder and both
    // links are gone, the folder holds nothing that the clearing would leave behind.
    fs::remove(folder + "/link.txt");
    fs::remove(folder + "/linkdir");
    Write(folder + "/3.WAV", "d");
    EXPECT_EQ(KillDirectoryAndFiles(folder.c_str()), 1);
    EXPECT_FALSE(fs::exists(folder));

    // A link to a folder is not a folder to clear.
    fs::create_directory_symlink(outside, Path("alias"));
    EXPECT_EQ(DeleteDirectory(Path("alias").c_str(), nullptr), 0);
    EXPECT_EQ(KillDirectoryAndFiles(Path("alias").c_str()), 0);
    EXPECT_EQ(Read(outside + "/keep.txt"), "keep");
    // An empty path and several spellings of the root folder are refused before anything is
    // deleted.
    for (const char* refused : {"", "/", "//", "/."}) {
        EXPECT_EQ(DeleteDirectory(refused, nullptr), 0) << refused;
        EXPECT_EQ(KillDirectoryAndFiles(refused), 0) << refused;
    }
    EXPECT_EQ(DeleteDirectory(nullptr, nullptr), 0);
    EXPECT_EQ(DeleteDirectory(Path("missing").c_str(), nullptr), 0);
}

TEST_F(Files, computerNameAndCodecRegistration)
{
    CString name;
    EXPECT_NE(GetComputerNameA(name), 0);
    EXPECT_FALSE(name.IsEmpty());
    // Windows limits a computer name of this kind to 15 characters.
    EXPECT_LE(name.GetLength(), 15);

    TempRegistryFolder registry;
    // The temporary registry has to be in place before the codec is installed, since the value is
    // written there and read back from it.
    ASSERT_TRUE(registry.Create("zav-dbutil-registry-"));
    EXPECT_EQ(InstallOKICodecOnWindowsNT(), 1);
    {
        // The inner block closes the key before the temporary registry is taken down.
        CRegistry key("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", HKEY_LOCAL_MACHINE, 0, 1);
        CString value;
        ASSERT_EQ(key.GetValue("msacm.okiadpcm", value), 1);
        EXPECT_EQ(value, "okiadp32.acm");
    }
}

}  // namespace
