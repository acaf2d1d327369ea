// The shell's verbs: the association table's program gets the file as one
// argument whatever it holds, a missing association answers not-found, a
// table entry that names no absolute program is refused, and the
// install-time set-up fills in what the machine has.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/registry_api.h"
#include "platform/shell_verbs.h"
#include "platform/wait.h"
#include "procs/procs_support.h"
#include "support/recorded_arguments.h"
#include "support/shell_verb_keys.h"
#include "support/testserver_process.h"

namespace {

class ShellVerbs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(registry_.Create("procs_verbs_")); }

    static void SetCommand(const std::string& key, const std::string& verb, const std::string& command)
    {
        SetVerbCommand(key, verb, command);
    }

    static std::string Command(const std::string& key, const std::string& verb)
    {
        HKEY k = nullptr;
        const std::string path = key + "\\shell\\" + verb + "\\command";
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
        char buffer[1024] = {};
        DWORD size = sizeof buffer - 1, type = 0;
        RegQueryValueEx(k, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(k);
        return buffer;
    }

    // The recorder as the verb's program, writing to `out`.
    std::string Recorder(const std::string& out) { return "\"" ZAV_PROCS_RECORDER "\" \"" + out + "\" \"%1\""; }

    static std::vector<std::string> Recorded(const std::string& file) { return RecordedItems(ReadWholeFile(file)); }

    TestRegistryFolder registry_;
    TempFolder dir_;
};

} // namespace

TEST_F(ShellVerbs, playGetsThePathAsOneArgumentWhateverItHolds)
{
    const std::string out = dir_ / "played";
    SetCommand(".WAV", "Play", Recorder(out));
    const std::string name = "-rf \"quoted\" 'single' $(id) two  blanks.wav";
    WriteWholeFile(dir_ / name, "RIFF");

    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "play";      // verbs and extensions in any case
    info.lpFile = name.c_str();  // relative to the folder given
    info.lpDirectory = dir_.path().c_str();
    info.nShow = SW_SHOW;
    ASSERT_TRUE(ShellExecuteExA(&info)) << GetLastError();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.hInstApp), 33u);
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    std::vector<std::string> expected = {dir_ / name, "cwd=" + dir_.path()};
    EXPECT_EQ(Recorded(out), expected);
}

TEST_F(ShellVerbs, missingAssociationAnswersNotFound)
{
    WriteWholeFile(dir_ / "notes.TXT", "text");
    SetCommand(".WAV", "Play", Recorder(dir_ / "unused"));
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "Open";
    const std::string file = dir_ / "notes.TXT";
    info.lpFile = file.c_str();
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.hInstApp), SE_ERR_NOASSOC);
    EXPECT_EQ(info.hProcess, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "Open", file.c_str(), nullptr, nullptr, SW_SHOW)),
              SE_ERR_NOASSOC);
    // A file that does not exist is not handed to any program.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(
                  ShellExecuteA(nullptr, "Play", (dir_ / "gone.wav").c_str(), nullptr, nullptr, SW_SHOW)),
              SE_ERR_FNF);
    WriteWholeFile(dir_ / "a.wav", "RIFF");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "Play", (dir_ / "a.wav").c_str(), nullptr,
                                                        (dir_ / "no-folder").c_str(), SW_SHOW)),
              SE_ERR_PNF);
    // A program is started before the call returns: none runs now, and none
    // has run (it would have written its file before it ended).
    EXPECT_FALSE(ProcessMentioning(dir_.path()));
    EXPECT_NE(access((dir_ / "unused").c_str(), F_OK), 0);
}

TEST_F(ShellVerbs, programsComeOnlyFromTheTableByAbsolutePath)
{
    // A fake "aplay" on the search path is never what a bare name finds.
    const std::string bin = dir_ / "bin";
    mkdir(bin.c_str(), 0755);
    WriteWholeFile(bin + "/aplay", "#!/bin/sh\ntouch '" + (dir_ / "ran") + "'\n");
    chmod((bin + "/aplay").c_str(), 0755);
    const char* oldPath = getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    SetCommand(".WAV", "Play", "aplay \"%1\"");
    WriteWholeFile(dir_ / "a.wav", "RIFF");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(
                  ShellExecuteA(nullptr, "Play", (dir_ / "a.wav").c_str(), nullptr, nullptr, SW_SHOW)),
              uintptr_t(SE_ERR_NOASSOC));
    EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
    setenv("PATH", saved.c_str(), 1);
    // A program is started before the call returns: none runs now, and none
    // has run (it would have written its file before it ended).
    EXPECT_FALSE(ProcessMentioning(dir_.path()));
    EXPECT_NE(access((dir_ / "ran").c_str(), F_OK), 0);
}

TEST_F(ShellVerbs, commandTemplatesBecomeArgumentVectors)
{
    struct Case {
        const char* command;
        std::vector<std::string> argv;  // "F" stands for the file
    } cases[] = {
        {"\"/usr/bin/pw-play\" \"%1\"", {"/usr/bin/pw-play", "F"}},
        {"/usr/bin/player --file=%1 --volume 50%%", {"/usr/bin/player", "--file=F", "--volume", "50%"}},
        {"\"/opt/my player/play\"", {"/opt/my player/play", "F"}},  // no %1: the file goes last
        {"/usr/bin/lp \"%L\"   -o\t \"a b\"", {"/usr/bin/lp", "F", "-o", "a b"}},
    };
    const std::string file = dir_ / "x.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SetCommand(".WAV", "Play", c.command);
        std::vector<std::string> argv;
        ASSERT_EQ(ShellVerbCommand("Play", file.c_str(), &argv), 0u);
        std::vector<std::string> expected = c.argv;
        for (auto& a : expected) {
            size_t at = a.find('F');
            if (a == "F" || a == "--file=F") a.replace(at, 1, file);
        }
        EXPECT_EQ(argv, expected);
    }
    std::vector<std::string> argv;
    // Any file's Print comes from "*"; an extension's own entry comes first.
    SetCommand("*", "Print", "/usr/bin/lp %1");
    EXPECT_EQ(ShellVerbCommand("Print", (dir_ / "_skippedjobs.csv").c_str(), &argv), 0u);
    EXPECT_EQ(argv, (std::vector<std::string>{"/usr/bin/lp", dir_ / "_skippedjobs.csv"}));
    SetCommand(".CSV", "Print", "/usr/bin/csvprint %1");
    EXPECT_EQ(ShellVerbCommand("Print", (dir_ / "a.Csv").c_str(), &argv), 0u);
    EXPECT_EQ(argv[0], "/usr/bin/csvprint");
    EXPECT_EQ(ShellVerbCommand("Print", "", &argv), ERROR_INVALID_PARAMETER);
}

TEST_F(ShellVerbs, webAddressesOpenThroughTheirSchemeOnly)
{
    const std::string out = dir_ / "opened";
    SetCommand("http", "open", Recorder(out));
    SetCommand("https", "open", Recorder(out));
    const std::string url = "https://server.example/zav/servlet/MarlLogin?app=quillet&x=\"a b\"";
    // Not waited: the browser is started detached and outlives us.
    EXPECT_GT(reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
              32u);
    ASSERT_TRUE(WaitUntil([&] { return access(out.c_str(), F_OK) == 0; }, 10000));
    EXPECT_EQ(Recorded(out)[0], url);
    std::vector<std::string> argv;
    for (const char* bad : {"file:///etc/passwd", "ftp://host/x", "http://host/\nx"})
        EXPECT_EQ(ShellVerbCommand("open", bad, &argv), ERROR_INVALID_PARAMETER) << bad;
}

TEST_F(ShellVerbs, setUpFillsWhatTheMachineHasAndKeepsWhatIsSet)
{
    const std::string bin = dir_ / "bin";
    mkdir(bin.c_str(), 0755);
    for (const char* program : {"paplay", "aplay", "lp"}) {
        WriteWholeFile(bin + "/" + program, "#!/bin/sh\n");
        chmod((bin + "/" + program).c_str(), 0755);
    }
    const char* oldPath = getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    setenv("PATH", bin.c_str(), 1);
    SetCommand(".TXT", "Open", "/usr/bin/my-viewer \"%1\"");
    EXPECT_EQ(SeedShellVerbs(), ERROR_SUCCESS);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(Command(".WAV", "Play"), "\"" + bin + "/paplay\" \"%1\"");  // pw-play missing: the next one
    EXPECT_EQ(Command(".TXT", "Open"), "/usr/bin/my-viewer \"%1\"");
    EXPECT_EQ(Command("*", "Print"), "\"" + bin + "/lp\" \"%1\"");
    EXPECT_EQ(Command("http", "open"), "");  // no xdg-open here: no association
}
