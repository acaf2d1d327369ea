// The upgrade watcher program: started detached by the auto-upgrade client
// in the client's folder with "/<client type>" and the downloaded names.
// This entry point drives the steps every 100 ms without a display; its
// status lines and boxes go to standard error.
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "watcher/vigilo_command_line.h"
#include "watcher/vigilo_upgrade.h"

int main(int argc, char** argv)
{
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
    vigilo::StderrUi ui;
    vigilo::CVigiloUpgrade upgrade(options, ui);
    while (upgrade.Step())
        if (upgrade.NextDelayMs() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(upgrade.NextDelayMs()));
    return upgrade.ExitCode();
}
