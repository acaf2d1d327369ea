// quillet_demo_setup: writes the settings of the demonstration (./run.sh)
// into the registry that ORVANTA_REGISTRY_DIR names: the default server
// "Demo" at 127.0.0.1 over TCP/IP, the port offset of the test server's
// ports, the login to propose, the desktop's "Play" and "Open"
// associations of downloaded audio and notes, the "Print" association of
// the comma-separated files the program prints (the skipped jobs), and the
// public key that upgrade files must be signed with (the machine's trusted
// key).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/registry.h"
#include "platform/registry_api.h"
#include "ui/server_selection.h"

namespace {

void Usage()
{
    std::fputs("usage: quillet_demo_setup --port-offset N [--login NAME] [--player PROGRAM] [--viewer PROGRAM]\n"
               "                          [--printer PROGRAM] [--trusted-key KEY]\n"
               "Writes the demonstration's server, port offset, login, associations and trusted\n"
               "upgrade key (a minisign public key) into the registry of ORVANTA_REGISTRY_DIR.\n"
               "Programs must be absolute paths.\n",
               stderr);
}

bool SetText(HKEY root, const char* key, const char* name, const std::string& value)
{
    CRegistry r(key, root, 1, 0);
    return r.GetOpened() && r.SetValue(name, value.c_str(), REG_SZ);
}

bool Associate(const char* extension, const char* verb, const std::string& program)
{
    if (program.empty()) return true;
    if (program[0] != '/') {
        std::fprintf(stderr, "quillet_demo_setup: %s must be an absolute path\n", program.c_str());
        return false;
    }
    const std::string key = std::string(extension) + "\\shell\\" + verb + "\\command";
    return SetText(HKEY_CLASSES_ROOT, key.c_str(), "", "\"" + program + "\" \"%1\"");
}

}  // namespace

int main(int argc, char** argv)
{
    long offset = -1;
    std::string login = "demo", player, viewer, printer, trustedKey;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            Usage();
            return 2;
        }
        if (a == "--port-offset") {
            char* end = nullptr;
            offset = std::strtol(value, &end, 10);
            if (!*value || *end || offset < 0 || offset > 60000) {
                Usage();
                return 2;
            }
        } else if (a == "--login") {
            login = value;
        } else if (a == "--player") {
            player = value;
        } else if (a == "--viewer") {
            viewer = value;
        } else if (a == "--printer") {
            printer = value;
        } else if (a == "--trusted-key") {
            trustedKey = value;
        } else {
            Usage();
            return 2;
        }
        ++i;
    }
    const char* dir = std::getenv("ORVANTA_REGISTRY_DIR");
    if (offset < 0 || !dir || !*dir) {
        Usage();
        return 2;
    }
    // The machine settings go only where they will be read from: a folder
    // whose machine hive does not count is refused before anything is
    // written, never replaced by the fixed machine hive.
    const std::string refused = RegMachineHiveRefusal();
    if (!refused.empty()) {
        std::fprintf(stderr, "quillet_demo_setup: nothing is written: the machine settings under %s would not be used: %s\n",
                     dir, refused.c_str());
        return 1;
    }
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string hive = RegHiveFile(HKEY_LOCAL_MACHINE);
    if (hive != folder + "/HKLM.db") {
        std::fprintf(stderr, "quillet_demo_setup: nothing is written: the machine settings would go to %s, not under %s\n",
                     hive.c_str(), dir);
        return 1;
    }
    CRegistry machine("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
    bool ok = machine.GetOpened() && machine.SetValue("EndpointPortOffset", static_cast<unsigned long>(offset));
    ok = ok && SaveServerEntry(nullptr, "Demo", "127.0.0.1", "TCP/IP", true) == SaveServerResult::Saved;
    ok = ok && SetDefaultServer("Demo") && SaveServersForAllUsers();
    ok = ok && SetText(HKEY_CURRENT_USER, "SOFTWARE\\Orvanta\\Sonvale\\Client", "LastSuccessfulLogin", login);
    ok = ok && Associate(".WAV", "Play", player) && Associate(".TXT", "Open", viewer) &&
         Associate(".CSV", "Print", printer);
    if (!trustedKey.empty())
        ok = ok && SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Sonvale\\Client", "UpgradeTrustedKeys", trustedKey);
    if (!ok) {
        std::fprintf(stderr, "quillet_demo_setup: the settings could not be written under %s\n", dir);
        return 1;
    }
    return 0;
}
