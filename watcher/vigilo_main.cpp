// The upgrade watcher program: started detached by the auto-upgrade client
// in the client's folder with "/<client type>" and the downloaded names.
// With a display the window (CVigiloApp, CVigiloDlg) shows the run;
// without one this entry point drives the same steps every 100 ms and
// writes its status lines and boxes to standard error.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <wx/app.h>

#include "common/client_log.h"
#include "platform/core_dumps.h"
#include "watcher/vigilo_app.h"
#include "watcher/vigilo_command_line.h"
#include "watcher/vigilo_upgrade.h"

int main(int argc, char** argv)
{
    // Like the client it upgrades, the watcher leaves no core file and is
    // closed to other processes of the same user.
    MakeProcessNonDumpable();
    // What it writes to the client log bears its name.
    SetGlobalApplicatioName("vigilo");
    vigilo::CVigiloCommandLineInfo info;
    info.ParseCommandLine(argc, argv);
    std::string folder;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        folder = cwd;
        ::free(cwd);
    }
    if (folder.empty()) return vigilo::kExitBadClientType;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    vigilo::VigiloOptions options;
    options.clientFolder = folder;
    options.clientType = info.m_nClientType;
    options.names = info.m_fileNames;
    // Tests shorten the interval of the status's "still runs" note.
    if (const char* note = std::getenv("VIGILO_INSTALLER_NOTE_MS"); note && *note)
        options.installerNoteMs = DWORD(std::strtoul(note, nullptr, 10));
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 && *x11) || (wayland && *wayland)) {
        vigilo::CVigiloApp::s_options = options;
        return wxEntry(argc, argv);
    }
    vigilo::StderrUi ui;
    vigilo::CVigiloUpgrade upgrade(options, ui);
    while (upgrade.Step())
        if (upgrade.NextDelayMs() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(upgrade.NextDelayMs()));
    return upgrade.ExitCode();
}
