// Test equipment of Listen and Download: the testserver program with the
// demonstration world (its audio files in the server's audio folder),
// started once per suite; per test a server connection logged on as the
// demo user, a the suite's registry, whose verb table names recording player
// and viewer scripts, and a private APPDATA folder; the server's locks and
// audio read back; and a host that records what the windows were asked.
#pragma once

#include "support/temp_folder.h"
#include "support/exec_server_test.h"
#include "support/exec_support.h"
#include "joblist/listen_download.h"
#include "platform/message_box.h"
#include "platform/registry_api.h"
#include "support/child_process.h"
#include "rpc/server_rpc_connection.h"
#include "testserver/seed_manifest.h"
#include "support/recorded_arguments.h"
#include "support/selected_rows.h"
#include "support/shell_verb_keys.h"
#include "support/wait_until.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

constexpr const char* kListenPassword = "Listen-Demo-39";

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The arguments a recording script wrote, one per NUL-terminated item.
inline std::vector<std::string> RecordedArguments(const std::string& file) { return RecordedItems(ReadBytes(file)); }

// Takes a Cancel press on the `onCall`-th press check while `duringJob`
// jobs have ended.
class ListenTestStatus : public OperationStatus {
public:
    using OperationStatus::OperationStatus;
    int duringJob = -1;
    int onCall = 0;
    int calls = 0;
    void TakeCancelPresses() override
    {
        if (duringJob >= 0 && Progress() == duringJob && ++calls == onCall) Cancel();
    }
};

struct ListenRow {
    DWORD id;
    int index;
    bool selected;
};

// The list window as the commands see it: rows, and a log of the windows.
class ListenTestHost : public IListenHost {
public:
    std::vector<ListenRow> rows;
    std::vector<std::string> events;
    int stopAfterPolls = -1;  // Stop pressed on that poll (-1 never)
    std::string stopOnceExists;  // ...once this file exists
    int polls = 0;
    int cancelDuringJob = -1, cancelOnCall = 0;
    std::shared_ptr<ListenTestStatus> status;

    int GetCurSel() override { return GetNextSelected(-1); }
    int GetSelectedCount() override { return SelectedRowCount(rows); }
    int GetNextSelected(int after) override { return NextSelectedRow(rows, after); }
    bool GetRowKey(int item, DWORD& id, int& index) override { return RowKeyOf(rows, item, id, index); }
    void BeginWaitCursor() override { events.push_back("wait+"); }
    void EndWaitCursor() override { events.push_back("wait-"); }
    void OpenTransferWindow(const CString& caption, int range) override
    {
        events.push_back("open " + std::string(caption.GetString()) + " " + std::to_string(range));
    }
    void StepTransfer() override { events.push_back("step"); }
    void CloseTransferWindow() override { events.push_back("close"); }
    void OpenListeningWindow(DWORD id) override { events.push_back("listening " + std::to_string(id)); }
    bool ListeningStopped(int milliseconds) override
    {
        if (++polls == stopAfterPolls) {
            // Stop is pressed once the player runs (its record is written).
            if (!stopOnceExists.empty())
                WaitUntil([&] { return ::access(stopOnceExists.c_str(), F_OK) == 0; }, 20000);
            return true;
        }
        // The window waits this long for a click; none comes here.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return false;
    }
    void CloseListeningWindow() override { events.push_back("listening end"); }
    std::shared_ptr<OperationStatus> OpenStatusWindow(int total) override
    {
        status = std::make_shared<ListenTestStatus>(total);
        status->duringJob = cancelDuringJob;
        status->onCall = cancelOnCall;
        status->ShowTotal();
        return status;
    }
};

class ListenTest : public SuiteServerTest<ExecServer> {
protected:
    static void SetUpTestSuite()
    {
        server_ = new ExecServer;
        ExecServerOptions options;
        options.extra = {"--seed", "demo"};
        setenv("ZAV_TESTSERVER_DEMO_PASSWORD", kListenPassword, 1);
        const bool started = server_->Start("zav-listen-", options);
        unsetenv("ZAV_TESTSERVER_DEMO_PASSWORD");
        ASSERT_TRUE(started);
    }
    void SetUp() override
    {
        ASSERT_NE(server_, nullptr);
        ASSERT_EQ(ConnectToTestServer(rpc_, server_->process(), false), 0);
        DWORD token = 0;
        ASSERT_EQ(rpc_.RegisterClient("", "station-listen", "HOST", "demo", 3, 1, &token), 0);
        ASSERT_EQ(rpc_.VerifyLogonClientUser("demo", kListenPassword), 0);
        std::string pattern = TempFolderPattern("zav-listen-case-");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Blanks, quotes and a leading '-' in the data folder's path: the
        // player must still get the path as one argument.
        appData_ = dir_ + "/-app \"data\" 'x'";
        setenv("APPDATA", appData_.c_str(), 1);
        folder_ = appData_ + "/Orvanta/Docketry";
        WriteScript(dir_ + "/player.sh", dir_ + "/played", "0");
        WriteScript(dir_ + "/viewer.sh", dir_ + "/viewed", "0");
        WriteScript(dir_ + "/slow-player.sh", dir_ + "/played", "60");
        SetVerb(".WAV", "Play", dir_ + "/player.sh");
        SetVerb(".TXT", "Open", dir_ + "/viewer.sh");
    }
    void TearDown() override
    {
        rpc_.FreeBinding();
        setenv("APPDATA", server_->dir().c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A recording script: writes its arguments to `out`, a copy of the
    // file it was given to `out`.bytes and its process id to `out`.pid,
    // then sleeps `seconds`.
    static void WriteScript(const std::string& path, const std::string& out, const std::string& seconds)
    {
        std::ofstream s(path);
        s << "#!/bin/sh\n"
             "echo $$ > '" << out << ".pid'\n"
             "cat -- \"$1\" > '" << out << ".bytes'\n"
             "printf '%s\\0' \"$@\" > '" << out << ".tmp'\n"
             "mv '" << out << ".tmp' '" << out << "'\n"
             "exec sleep " << seconds << "\n";
        s.close();
        ::chmod(path.c_str(), 0755);
    }
    // The verb's command: the script with the file as "%1".
    static void SetVerb(const std::string& key, const std::string& verb, const std::string& script)
    {
        SetVerbCommand(key, verb, "\"" + script + "\" \"%1\"");
    }
    static void RemoveVerb(const std::string& key, const std::string& verb)
    {
        RegDeleteKey(HKEY_CLASSES_ROOT, (key + "\\shell\\" + verb + "\\command").c_str());
    }

    // The jobs the server holds locked, by any session.
    std::vector<DWORD> LockedJobs()
    {
        std::vector<_ExportableLockedJobsInfo> rows(200);
        DWORD count = 0;
        std::vector<DWORD> out;
        if (rpc_.RetrieveLockedJobsList(rows.data(), DWORD(rows.size()), &count) != 0) return {0xFFFFFFFFu};
        for (DWORD i = 0; i < count && i < rows.size(); ++i) out.push_back(DWORD(rows[i].JobId));
        return out;
    }
    bool Locked(DWORD id)
    {
        const std::vector<DWORD> locked = LockedJobs();
        return std::find(locked.begin(), locked.end(), id) != locked.end();
    }
    // The server's audio of a demonstration job.
    static std::string ServerAudio(DWORD id)
    {
        char name[16];
        std::snprintf(name, sizeof name, "D%07u.WAV", unsigned(id));
        return ReadBytes(server_->dir() + "/db/audio/" + name);
    }
    // The generated jobs' statuses: Ready, Open, Interrupted, Signed Off,
    // Transferred, Special Assigned, Validate, in turn.
    static int StatusOf(DWORD id)
    {
        static constexpr int cycle[] = {0, 1, 2, 3, 4, 6, 7};
        return cycle[(id - testdb::DemoManifest::kFirstOnline) % 7];
    }
    // The folder's entries.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string WavePath(DWORD id) const { return folder_ + "/" + std::to_string(id) + ".WAV"; }
    std::string NotesPath(DWORD id) const { return folder_ + "/" + std::to_string(id) + ".TXT"; }

    CServerRpcConnection rpc_;
    ListenTestHost host_;
    ScopedMessageBoxRecorder boxes_;
    std::string dir_, appData_, folder_;
};
