// File operations: a copy killed midway leaves the old file or the new
// one, never a torn one; copies keep times and permissions and refuse what
// Windows refused; moves, deletes and attributes; file times set from an
// item's time read back unchanged; a refused write as another user.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_api.h"
#include "platform/file_find.h"
#include "platform/file_ops.h"
#include "platform/last_error.h"
#include "procs/procs_support.h"
#include "support/child_process.h"

namespace {

// Lists the names, without their folder, of the files a copy writes to before the target is
// replaced. A folder that can't be opened gives an empty list.
std::vector<std::string> PartFiles(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).find(".part-") != std::string::npos) out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

std::string Pattern(size_t size, char seed)
{
    std::string s(size, '\0');
    // The step repeats every 251 bytes, which does not line up with power-of-two blocks, so a
    // block put in the wrong place shows. Two seeds one apart differ at every index, so a mix of
    // two such patterns equals neither.
    for (size_t i = 0; i < size; ++i) s[i] = char(seed + (i * 7919) % 251);
    return s;
}

// Gives the permission bits with set-user, set-group and sticky, leaving out the file type. When
// the file can't be read the result is 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(FileOps, copyKilledMidwayLeavesTheOldFileOrTheNewNeverATornOne)
{
    TempFolder dir;
    const std::string src = dir / "VIGILOB5.EXE", dst = dir / "target";
    // The new file is 48 MiB so that the copy lasts long enough to be caught, and the old one is 1
    // MiB so that the size alone tells them apart.
    const std::string fresh = Pattern(48 << 20, 'n'), old = Pattern(1 << 20, 'o');
    WriteWholeFile(src, fresh);
    int midway = 0;
    // Whether a kill lands midway depends on timing, so up to eight rounds are tried, ending once
    // two have hit.
    for (int round = 0; round < 8 && midway < 2; ++round) {
        SCOPED_TRACE(round);
        // An earlier round may have completed its copy, so the old content is put back each time.
        WriteWholeFile(dst, old);
        ChildProcess copier;
        ASSERT_TRUE(copier.Start({ZAV_PROCS_HELPER, "copy", src, dst}));
        // Kill it as soon as its part file shows, or when it has ended.
        WaitUntil([&] { return !PartFiles(dir.path()).empty() || ReadWholeFile(dst).size() == fresh.size(); }, 10000);
        // SIGKILL can't be caught, so the copier gets no chance to tidy up after itself.
        copier.Stop(SIGKILL);
        const std::string now = ReadWholeFile(dst);
        EXPECT_TRUE(now == old || now == fresh) << "torn target of " << now.size() << " bytes";
        std::vector<std::string> parts = PartFiles(dir.path());
        // Only a round that left a part file beside the old target counts; a copy that had
        // finished before the kill proves nothing about interruption.
        if (!parts.empty() && now == old) ++midway;
        // A part file left here would end the next round's wait at once, killing that copier
        // before it had begun.
        for (const std::string& p : parts) unlink((dir / p).c_str());
    }
    // Without this the test could pass with every copy having run to its end.
    EXPECT_GE(midway, 1) << "no copy was killed midway";
    // Left alone, the copy completes and leaves no part file.
    ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(ReadWholeFile(dst), fresh);
    EXPECT_TRUE(PartFiles(dir.path()).empty());
}

TEST(FileOps, copyKeepsTimeAndPermissionsAndRefusesWhatWindowsRefused)
{
    TempFolder dir;
    const std::string src = dir / "a.dll", dst = dir / "BACKUP_a.dll";
    WriteWholeFile(src, "new");
    chmod(src.c_str(), 0750);
    // The first entry is the access time, the second the modification time. The fraction is a
    // multiple of 100 ns, the unit of a Windows file time.
    const timespec times[2] = {{1500000000, 0}, {1600000000, 123456700}};
    utimensat(AT_FDCWD, src.c_str(), times, 0);

    // TRUE means fail if the target exists; it does not exist yet, so the copy goes ahead.
    ASSERT_TRUE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(ReadWholeFile(dst), "new");
    EXPECT_EQ(ModeOf(dst), 0750u);
    struct stat st {};
    stat(dst.c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456700);

    // The text differs from the source's, so a refused copy that still wrote something would show
    // below.
    WriteWholeFile(dst, "kept");
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(SetFileAttributesA(dst.c_str(), FILE_ATTRIBUTE_READONLY));
    // Overwriting is allowed by the last argument here, so the refusal comes from the read-only
    // attribute alone.
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadWholeFile(dst), "kept");
    // Clearing the attributes, as the upgrade does before it copies.
    EXPECT_TRUE(SetFileAttributesA(dst.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(ReadWholeFile(dst), "new");

    // A file where a folder must be, a missing source, a folder as target.
    WriteWholeFile(dir / "UPD_TEMP", "a file, not a folder");
    // The backslash in the first target counts as a folder separator, so the path leads through a
    // plain file and gives "path not found", while a missing source gives "file not found". A
    // folder on either side is "access denied".
    struct {
        std::string from, to;
        DWORD code;
    } refused[] = {
        {src, dir / "UPD_TEMP\\a.dll", ERROR_PATH_NOT_FOUND},
        {dir / "missing", dst, ERROR_FILE_NOT_FOUND},
        {src, dir.path(), ERROR_ACCESS_DENIED},
        {dir.path(), dir / "copy-of-folder", ERROR_ACCESS_DENIED},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.to);
        EXPECT_FALSE(CopyFileA(r.from.c_str(), r.to.c_str(), FALSE));
        EXPECT_EQ(GetLastError(), r.code);
    }
    // None of the refusals may leave a part file behind.
    EXPECT_TRUE(PartFiles(dir.path()).empty());
}

TEST(FileOps, refusedWriteOfAnotherUserLeavesTheTargetAlone)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the copy as another user";
    TempFolder dir;
    chmod(dir.path().c_str(), 0755);  // readable by the other user, writable by root only
    const std::string src = dir / "new.exe", dst = dir / "quillet";
    WriteWholeFile(src, "new");
    chmod(src.c_str(), 0644);
    WriteWholeFile(dst, "old");
    chmod(dst.c_str(), 0666);  // the file itself is writable: the folder is not
    std::string out;
    // The copy runs in a process of its own because the user is changed for the whole program. The
    // supplementary groups are cleared too, so that none of root's groups can lend it access.
    int status = RunProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                             ZAV_PROCS_HELPER, "copy", src, dst},
                            20000, &out);
    EXPECT_NE(status, 0);
    EXPECT_EQ(out, "5\n");  // ERROR_ACCESS_DENIED
    // The old text also shows that the copy did not fall back to writing into the open target
    // directly, which could tear it if interrupted.
    EXPECT_EQ(ReadWholeFile(dst), "old");
    EXPECT_TRUE(PartFiles(dir.path()).empty());
}

TEST(FileOps, moveDeleteAndAttributes)
{
    TempFolder dir;
    const std::string exe = dir / "QUILLET.EXE", aside = dir / "QUILLET.EX_";
    WriteWholeFile(exe, "program");
    WriteWholeFile(aside, "stale");
    // A plain move never replaces an existing target, and a refused one leaves both files as they
    // were; the flag used below permits it.
    EXPECT_FALSE(MoveFileA(exe.c_str(), aside.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadWholeFile(aside), "stale");
    EXPECT_TRUE(MoveFileExA(exe.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadWholeFile(aside), "program");
    EXPECT_EQ(GetFileAttributesA(exe.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Moved back, because the attribute checks that follow need the program under its first name.
    EXPECT_TRUE(MoveFileA(aside.c_str(), exe.c_str()));

    // "Normal" is the answer when no other attribute applies.
    EXPECT_EQ(GetFileAttributesA(exe.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(dir.path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
    WriteWholeFile(dir / ".hidden", "");
    // A name that starts with a dot is reported as hidden.
    EXPECT_EQ(GetFileAttributesA((dir / ".hidden").c_str()), FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(SetFileAttributesA(exe.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(exe.c_str()), FILE_ATTRIBUTE_READONLY);
    // Read-only is kept as file permissions: the write bits of owner, group and others are all
    // gone.
    EXPECT_EQ(ModeOf(exe) & 0222, 0u);
    // Linux itself lets a read-only file be removed when its folder is writable, so this refusal
    // must come from DeleteFileA checking the file.
    EXPECT_FALSE(DeleteFileA(exe.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(SetFileAttributesA(exe.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(exe.c_str()));
    EXPECT_FALSE(DeleteFileA(exe.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A folder is not deleted by the call for files, and the code is "access denied", not "not
    // found".
    EXPECT_FALSE(DeleteFileA(dir.path().c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    const std::string sub = dir / "ziduzor";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The backslash separates folders, so this asks for "b" inside a missing "a" and must not make
    // one folder with a backslash in its name.
    EXPECT_FALSE(CreateDirectoryA((dir / "a\\b").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // An empty file is enough to keep the folder from being removed.
    WriteWholeFile(sub + "/ZIVI.INF", "");
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
}

TEST(FileOps, itemTimeSetOnAFileReadsBackUnchanged)
{
    TempFolder dir;
    const std::string path = dir / "PORTICO.DLL";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // 2026-03-29 01:30:00.1234567 UTC, a time inside a daylight-saving change.
    const FILETIME item = FileTimeFromTimespec(timespec{1774747800, 123456700});
    // The access time is 800 seconds before the item's, so swapping the two times would show when
    // they are read back.
    const FILETIME access = FileTimeFromUnix(1774747000);
    ASSERT_TRUE(SetFileTime(h, &item, &access, &item));
    // The file is closed and opened anew so that the times are read from the file, not from the
    // first handle.
    CloseHandle(h);

    h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME created{}, accessed{}, written{};
    ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
    CloseHandle(h);
    EXPECT_EQ(written.dwLowDateTime, item.dwLowDateTime);
    EXPECT_EQ(written.dwHighDateTime, item.dwHighDateTime);
    EXPECT_EQ(UnixFromFileTime(accessed), 1774747000);
    WIN32_FIND_DATAA found{};
    // The name is given in lower case while the file is in upper case, so this lookup also relies
    // on case being ignored.
    HANDLE f = FindFirstFileA((dir / "portico.dll").c_str(), &found);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(found.ftLastWriteTime.dwLowDateTime, item.dwLowDateTime);
    FindClose(f);

    // The conversions: the Unix epoch in Windows ticks, and back.
    const FILETIME epoch = FileTimeFromUnix(0);
    // The two 32-bit halves are joined into one count of 100 ns ticks since 1601: 11644473600
    // seconds up to 1970, times ten million.
    EXPECT_EQ((uint64_t(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ull);
    // The fraction is exactly 1234567 ticks, so nothing is lost in either direction.
    EXPECT_EQ(TimespecFromFileTime(item).tv_nsec, 123456700);
    EXPECT_FALSE(SetFileTime(reinterpret_cast<HANDLE>(4242), nullptr, nullptr, &item));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FileFind, patternsMatchWithoutRegardToCaseInNameOrder)
{
    TempFolder dir;
    // Each file holds four bytes, which is the size checked for the entries found below.
    for (const char* n : {"quillet.ex_", "BRISA.EX_", "x.ex_y", "QUILLET.EXE", "a.ex", "Zed.Ex_"}) WriteWholeFile(dir / n, "1234");
    struct {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.EX_", {"BRISA.EX_", "Zed.Ex_", "quillet.ex_"}},
        {"QUILLET.*", {"QUILLET.EXE", "quillet.ex_"}},
        {"?.ex*", {"a.ex", "x.ex_y"}},
        {"*", {".", "..", "BRISA.EX_", "QUILLET.EXE", "Zed.Ex_", "a.ex", "quillet.ex_", "x.ex_y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        WIN32_FIND_DATAA data{};
        // The folder and the pattern are joined with a backslash, so the search must accept it as
        // a separator.
        const std::string pattern = dir.path() + "\\" + c.pattern;
        HANDLE f = FindFirstFileA(pattern.c_str(), &data);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        std::vector<std::string> names;
        // The first call has already filled in a match, so the name is taken before asking for the
        // next.
        do {
            names.push_back(data.cFileName);
            // The "." and ".." entries are folders, whose size is not four bytes.
            if (names.back()[0] != '.') {
                EXPECT_EQ(data.nFileSizeLow, 4u);
            }
        } while (FindNextFileA(f, &data));
        // Tells a list that came to its end from one that broke off with another error.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(f));
        // The order is by byte value, capitals first, so "Zed.Ex_" comes before "quillet.ex_". A
        // pattern must cover the whole name: "*.EX_" leaves out "x.ex_y".
        EXPECT_EQ(names, c.names);
    }
    WIN32_FIND_DATAA data{};
    EXPECT_EQ(FindFirstFileA((dir / "*.DLL").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing folder gives another code than a folder in which nothing matches, and callers can
    // tell the two apart.
    EXPECT_EQ(FindFirstFileA((dir / "nowhere/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileFind, aFileIsFoundWhateverTheCaseOfItsName)
{
    TempFolder dir;
    mkdir((dir / "Orvanta").c_str(), 0755);
    mkdir((dir / "Orvanta/DOCKETRY").c_str(), 0755);
    WriteWholeFile(dir / "Orvanta/DOCKETRY/1234.wav", "a");
    WriteWholeFile(dir / "Orvanta/DOCKETRY/Same.txt", "b");
    // Two names that differ only in case need a file system that keeps them apart; on one that
    // does not, this would overwrite the file before.
    WriteWholeFile(dir / "Orvanta/DOCKETRY/same.TXT", "c");
    // Each part of the path may differ in case, and the result carries the names as they are on
    // disk.
    EXPECT_EQ(FindFileNoCase((dir / "orvanta\\Docketry\\1234.WAV").c_str()), dir / "Orvanta/DOCKETRY/1234.wav");
    EXPECT_EQ(FindFileNoCase((dir / "ORVANTA/docketry").c_str()), dir / "Orvanta/DOCKETRY");
    // An exact name wins; else the first in name order.
    EXPECT_EQ(FindFileNoCase((dir / "Orvanta/DOCKETRY/same.TXT").c_str()), dir / "Orvanta/DOCKETRY/same.TXT");
    // Neither file has this exact name, so name order decides: "S" sorts before "s", giving
    // "Same.txt".
    EXPECT_EQ(FindFileNoCase((dir / "Orvanta/DOCKETRY/SAME.txt").c_str()), dir / "Orvanta/DOCKETRY/Same.txt");
    EXPECT_EQ(FindFileNoCase((dir / "Orvanta/missing/1234.wav").c_str()), "");
    EXPECT_EQ(FindFileNoCase(""), "");
    EXPECT_TRUE(MatchesFilePattern("Quillet.EXE", "*.exe"));
    // The pattern has to reach the end of the name, and here the last "E" is left over.
    EXPECT_FALSE(MatchesFilePattern("Quillet.EXE", "*.ex"));
}
