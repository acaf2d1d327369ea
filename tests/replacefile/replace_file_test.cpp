// The one way a file is replaced (platform/replace_file.h): a failure at
// each step leaves the old file whole and no part file (a full file system
// and one without a free inode in a private mount namespace, a file size
// limit, a folder that is a file, a folder at the target's name, a target
// that may not be replaced), two processes replacing one file at once, a
// writer killed during a large write, and the mode and owner the new file
// gets.
#include <gtest/gtest.h>

#include "platform/replace_file.h"
#include "replace_file_support.h"
#include "support/tied_spawn.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace {

// A version of the file: a header naming its tag and size, then that many
// bytes of one character.  Whole() says whether bytes are one such version.
std::string Version(const std::string& tag, char fill, size_t size)
{
    return "v " + tag + " " + fill + " " + std::to_string(size) + "\n" + std::string(size, fill);
}

bool Whole(const std::string& bytes)
{
    const size_t end = bytes.find('\n');
    if (bytes.rfind("v ", 0) != 0 || end == std::string::npos) return false;
    const std::string header = bytes.substr(0, end);
    const size_t blank = header.rfind(' ');
    if (blank == std::string::npos || blank < 2) return false;
    const char fill = header[blank - 1];
    const size_t size = std::strtoull(header.c_str() + blank + 1, nullptr, 10);
    return bytes.size() == end + 1 + size && bytes.find_first_not_of(fill, end + 1) == std::string::npos;
}

// What a failing child found.
enum ChildAnswer : int {
    kPassed = 0,
    kSetupFailed = 10,
    kReplaced = 11,       // the replacement succeeded
    kWrongError = 12,     // it failed with another errno than expected
    kOldChanged = 13,     // the old file is not whole
    kPartLeft = 14,       // a part file is still there
};

const char* Describe(int answer)
{
    switch (answer) {
    case kPassed: return "passed";
    case kSetupFailed: return "the case could not be set up";
    case kReplaced: return "the replacement succeeded";
    case kWrongError: return "it failed with another error";
    case kOldChanged: return "the old file is not whole";
    case kPartLeft: return "a part file was left";
    default: return "the child ended otherwise";
    }
}

// Mounts a tmpfs with `options` on `folder` in a mount namespace of the
// calling process's own, so that nothing is seen outside it.
bool PrivateTmpfs(const std::string& folder, const char* options)
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
}

struct FailureCase {
    const char* name;
    // In the child: makes the situation in `dir` and answers the target's
    // path; "" when it could not.
    std::function<std::string(const std::string& dir)> prepare;
    int expected;            // errno of the failure
    size_t newSize;          // bytes of the new version
    bool streamed = false;   // written in blocks through a ReplacementFile
    bool replace = true;     // Commit's replace
};

const std::string kOld = Version("old", 'o', 1000);

// The folder and its old file: the old version in `dir`/name.
std::string OldFileIn(const std::string& dir, const std::string& name = "target")
{
    return WriteWholeFile(dir + "/" + name, kOld) ? dir + "/" + name : "";
}

int RunFailureCase(const FailureCase& c, const std::string& dir)
{
    const std::string target = c.prepare(dir);
    if (target.empty()) return kSetupFailed;
    const std::string folder = target.substr(0, target.rfind('/'));
    struct stat before {};
    const bool hadOld = ::lstat(target.c_str(), &before) == 0;
    const std::string bytes = Version("new", 'n', c.newSize);
    int err = 0;
    if (c.streamed) {
        ReplacementFile file(target);
        err = file.Open();
        for (size_t at = 0; !err && at < bytes.size(); at += 4096)
            err = file.Write(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
        if (!err) err = file.Commit(c.replace);
    } else {
        err = ReplaceFileContents(target, bytes);
    }
    if (err == 0) return kReplaced;
    if (err != c.expected) return kWrongError;
    struct stat after {};
    if (hadOld && S_ISREG(before.st_mode) && ReadWhole(target) != kOld) return kOldChanged;
    if (hadOld && (::lstat(target.c_str(), &after) != 0 || after.st_ino != before.st_ino)) return kOldChanged;
    if (!PartFilesIn(folder).empty() || !PartFilesIn(dir).empty()) return kPartLeft;
    return kPassed;
}

TEST(ReplaceFile, aFailureAtEachStepLeavesTheOldFileWholeAndNoPartFile)
{
    const FailureCase cases[] = {
        {"the folder is a file",
         [](const std::string& dir) { return WriteWholeFile(dir + "/plain", "x") ? dir + "/plain/target" : ""; },
         ENOTDIR, 100},
        {"the folder is missing", [](const std::string& dir) { return dir + "/missing/target"; }, ENOENT, 100},
        {"no inode is left for the part file",
         [](const std::string& dir) -> std::string {
             const std::string fs = dir + "/fs";
             if (::mkdir(fs.c_str(), 0700) != 0 || !PrivateTmpfs(fs, "size=1m,nr_inodes=8")) return "";
             const std::string target = OldFileIn(fs);
             // Every inode that is left is taken.
             for (int i = 0; i < 64; ++i) {
                 const int fd = ::open((fs + "/fill" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                 if (fd < 0) return errno == ENOSPC ? target : "";
                 ::close(fd);
             }
             return "";
         },
         ENOSPC, 100},
        {"the file system fills during the write",
         [](const std::string& dir) -> std::string {
             const std::string fs = dir + "/fs";
             if (::mkdir(fs.c_str(), 0700) != 0 || !PrivateTmpfs(fs, "size=64k")) return "";
             return OldFileIn(fs);
         },
         ENOSPC, 1 << 20, true},
        {"the file system is full for a whole write",
         [](const std::string& dir) -> std::string {
             const std::string fs = dir + "/fs";
             if (::mkdir(fs.c_str(), 0700) != 0 || !PrivateTmpfs(fs, "size=64k")) return "";
             return OldFileIn(fs);
         },
         ENOSPC, 1 << 20},
        {"the file size limit",
         [](const std::string& dir) -> std::string {
             const std::string target = OldFileIn(dir);
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{65536, 65536};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? target : "";
         },
         EFBIG, 1 << 20, true},
        {"a folder stands at the target's name",
         [](const std::string& dir) -> std::string {
             const std::string target = dir + "/target";
             if (::mkdir(target.c_str(), 0700) != 0 || !WriteWholeFile(target + "/inside", kOld)) return "";
             return target;
         },
         EISDIR, 100},
        {"an existing target that may not be replaced", [](const std::string& dir) { return OldFileIn(dir); },
         EEXIST, 100, true, false},
    };
    for (const FailureCase& c : cases) {
        ScratchFolder dir;
        ASSERT_FALSE(dir.Path().empty());
        const int answer = InChild([&] { return RunFailureCase(c, dir.Path()); });
        EXPECT_EQ(answer, kPassed) << c.name << ": " << Describe(answer);
        if (std::string(c.name) == "a folder stands at the target's name") {
            EXPECT_EQ(ReadWhole(dir.Path() + "/target/inside"), kOld);
        }
    }
}

TEST(ReplaceFile, twoProcessesReplacingOneFileLeaveOneWholeVersionAndNoPartFile)
{
    ScratchFolder dir;
    const std::string target = dir.Path() + "/shared";
    ASSERT_TRUE(WriteWholeFile(target, Version("start", 's', 1000)));
    constexpr int kRounds = 150;
    std::vector<pid_t> writers;
    for (char fill : {'a', 'b'}) {
        const pid_t pid = ForkTied();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int round = 0; round < kRounds; ++round) {
                const size_t size = 4096 + size_t(round % 7) * 40000;
                if (ReplaceFileContents(target, Version(std::string(1, fill) + std::to_string(round), fill, size)) != 0)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        writers.push_back(pid);
    }
    // Read while they write: every read is one whole version.
    int reads = 0, torn = 0;
    std::vector<int> statuses(writers.size(), -1);
    for (size_t ended = 0; ended < writers.size() && reads < 200000;) {
        for (size_t i = 0; i < writers.size(); ++i)
            if (statuses[i] == -1 && ::waitpid(writers[i], &statuses[i], WNOHANG) == writers[i]) ++ended;
        ++reads;
        if (!Whole(ReadWhole(target))) ++torn;
    }
    for (size_t i = 0; i < writers.size(); ++i) {
        if (statuses[i] == -1) ::waitpid(writers[i], &statuses[i], 0);
        EXPECT_TRUE(WIFEXITED(statuses[i]) && WEXITSTATUS(statuses[i]) == 0) << "writer " << i;
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    const std::string last = ReadWhole(target);
    EXPECT_TRUE(Whole(last));
    EXPECT_TRUE(last.rfind("v a" + std::to_string(kRounds - 1), 0) == 0 ||
                last.rfind("v b" + std::to_string(kRounds - 1), 0) == 0)
        << last.substr(0, 20);
    EXPECT_TRUE(PartFilesIn(dir.Path()).empty());
}

TEST(ReplaceFile, aWriterKilledDuringALargeWriteLeavesTheOldOrTheNewFile)
{
    ScratchFolder dir;
    const std::string target = dir.Path() + "/large";
    constexpr size_t kSize = 4 << 20, kBlock = 1 << 16;
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(WriteWholeFile(target, Version("before" + std::to_string(round), 'o', kSize)));
        int signal[2];
        ASSERT_EQ(::pipe2(signal, O_CLOEXEC), 0);
        // The writer says when it is at the chosen point of its write: a
        // different point of the first or second replacement each round.
        const int replacement = round % 2, blocks = int(kSize / kBlock), at = blocks * (round / 2 + 1) / 5;
        const pid_t pid = ForkTied();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(signal[0]);
            for (int n = 0;; ++n) {
                const std::string bytes = Version("after" + std::to_string(n), n % 2 ? 'b' : 'a', kSize);
                ReplacementFile file(target);
                if (file.Open() != 0) ::_exit(1);
                for (int b = 0; b * kBlock < bytes.size(); ++b) {
                    // At the point the writer says so and waits there for
                    // its kill, however late the kill comes.
                    if (n == replacement && b == at) {
                        (void)!::write(signal[1], "k", 1);
                        for (;;) ::pause();
                    }
                    const size_t from = size_t(b) * kBlock;
                    if (file.Write(bytes.data() + from, std::min(kBlock, bytes.size() - from)) != 0) ::_exit(1);
                }
                if (file.Commit() != 0) ::_exit(1);
            }
        }
        ::close(signal[1]);
        pollfd p{signal[0], POLLIN, 0};
        const bool reached = ::poll(&p, 1, 30000) == 1;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(signal[0]);
        EXPECT_TRUE(reached) << "round " << round;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;
        const std::string bytes = ReadWhole(target);
        EXPECT_TRUE(Whole(bytes)) << "round " << round << ": " << bytes.substr(0, 30);
        EXPECT_EQ(bytes.rfind(replacement == 0 ? "v before" : "v after0", 0), 0u) << "round " << round;
        // The kill leaves the one part file it was writing; it goes before
        // the next round.
        const std::vector<std::string> left = PartFilesIn(dir.Path());
        EXPECT_EQ(left.size(), 1u) << "round " << round;
        for (const std::string& name : left) ::unlink((dir.Path() + "/" + name).c_str());
    }
}

struct ModeCase {
    const char* name;
    bool old;           // an old file owned by nobody:nogroup stands there
    mode_t oldMode;
    int mode;           // the ReplacementFile's mode
    bool keepOwner;
    mode_t umaskValue;
    mode_t expectedMode;
    bool ownedByNobody;
};

TEST(ReplaceFile, theNewFileGetsTheOldModeAndOwnerOrTheGivenModeOrTheUmasks)
{
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    ASSERT_NE(nobody, nullptr);
    ASSERT_NE(nogroup, nullptr);
    ASSERT_EQ(::geteuid(), 0u) << "the owner cases need root";
    const ModeCase cases[] = {
        {"mode and owner kept", true, 0640, kKeepModeOrUmask, true, 022, 0640, true},
        {"set-id bits kept after the owner is given back", true, 04750, kKeepModeOrUmask, true, 022, 04750, true},
        {"the given mode, the process's own file", true, 0644, 0600, false, 022, 0600, false},
        {"the given mode whatever the umask", false, 0, 0644, true, 077, 0644, false},
        {"a new file under umask 077", false, 0, kKeepModeOrUmask, true, 077, 0600, false},
        {"a new file under umask 022", false, 0, kKeepModeOrUmask, true, 022, 0644, false},
        {"a new file under umask 027", false, 0, kKeepModeOrUmask, true, 027, 0640, false},
    };
    for (const ModeCase& c : cases) {
        ScratchFolder dir;
        const std::string target = dir.Path() + "/file";
        if (c.old) {
            ASSERT_TRUE(WriteWholeFile(target, "old", 0600));
            ASSERT_EQ(::chown(target.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
            ASSERT_EQ(::chmod(target.c_str(), c.oldMode), 0);
        }
        const mode_t saved = ::umask(c.umaskValue);
        ReplacementFile file(target, c.mode, c.keepOwner);
        int err = file.Open();
        struct stat partStat {};
        // The part file is its writer's alone while it is written.
        if (!err) {
            EXPECT_EQ(::fstat(file.fd(), &partStat) == 0 ? partStat.st_mode & 07777 : 0u, 0600u) << c.name;
        }
        if (!err) err = file.Write("new");
        if (!err) err = file.Commit();
        ::umask(saved);
        ASSERT_EQ(err, 0) << c.name;
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_EQ(ReadWhole(target), "new") << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.expectedMode) << c.name;
        EXPECT_EQ(st.st_uid, c.ownedByNobody ? nobody->pw_uid : 0u) << c.name;
        EXPECT_EQ(st.st_gid, c.ownedByNobody ? nogroup->gr_gid : 0u) << c.name;
    }
}

TEST(ReplaceFile, aProcessThatMayNotKeepTheOwnerStillReplacesTheFileAsItsOwn)
{
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    ASSERT_NE(nobody, nullptr);
    ASSERT_NE(nogroup, nullptr);
    ScratchFolder dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string target = dir.Path() + "/roots";
    ASSERT_TRUE(WriteWholeFile(target, "root's", 0644));
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nogroup->gr_gid;
    const int answer = InChild([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) return kSetupFailed;
        return ReplaceFileContents(target, "nobody's") == 0 ? kPassed : kWrongError;
    });
    ASSERT_EQ(answer, kPassed) << Describe(answer);
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_EQ(ReadWhole(target), "nobody's");
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(PartFilesIn(dir.Path()).empty());
}

TEST(ReplaceFile, aLinkAtTheTargetsNameIsReplacedNotFollowed)
{
    ScratchFolder dir;
    const std::string victim = dir.Path() + "/victim", target = dir.Path() + "/target";
    ASSERT_TRUE(WriteWholeFile(victim, "someone else's", 0640));
    ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
    const mode_t saved = ::umask(022);
    ASSERT_EQ(ReplaceFileContents(target, "mine"), 0);
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadWhole(target), "mine");
    EXPECT_EQ(ReadWhole(victim), "someone else's");
    // A link's mode is not taken for the new file's.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(PartFilesIn(dir.Path()).empty());
}

TEST(ReplaceFile, aWriterLeftWithoutCommitRemovesItsPartFile)
{
    ScratchFolder dir;
    const std::string target = dir.Path() + "/kept";
    ASSERT_TRUE(WriteWholeFile(target, kOld));
    {
        ReplacementFile file(target);
        ASSERT_EQ(file.Open(), 0);
        ASSERT_EQ(file.Write("half"), 0);
        EXPECT_EQ(PartFilesIn(dir.Path()).size(), 1u);
        EXPECT_EQ(file.PartPath().rfind(dir.Path() + "/.kept.part-", 0), 0u) << file.PartPath();
    }
    EXPECT_EQ(ReadWhole(target), kOld);
    EXPECT_TRUE(PartFilesIn(dir.Path()).empty());
    // A folder given by descriptor: the same, and the name stays in it.
    const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    {
        ReplacementFile file(folder, "kept", 0600, false);
        ASSERT_EQ(file.Open(), 0);
        ASSERT_EQ(file.Write("by descriptor"), 0);
        ASSERT_EQ(file.Commit(), 0);
    }
    ::close(folder);
    EXPECT_EQ(ReadWhole(target), "by descriptor");
    EXPECT_TRUE(PartFilesIn(dir.Path()).empty());
}

}  // namespace
