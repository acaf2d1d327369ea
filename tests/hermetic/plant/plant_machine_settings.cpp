// plant_machine_settings: writes, into the registry that ORVANTA_REGISTRY_DIR
// names, the machine settings an installed workstation may hold: a server
// address for all users (a documentation address that answers nothing), the
// port offset, RPC in clear text allowed, unsigned upgrades allowed and a
// trusted upgrade key.  The suite then runs on such a machine
// (tests/hermetic/suite_elsewhere.sh) and must pass as on a bare one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/registry.h"
#include "platform/registry_api.h"
#include "ui/server_selection.h"

int main()
{
    const char* dir = std::getenv("ORVANTA_REGISTRY_DIR");
    if (!dir || !*dir) {
        std::fputs("plant_machine_settings: ORVANTA_REGISTRY_DIR names no folder\n", stderr);
        return 2;
    }
    CRegistry machine("SOFTWARE\\Orvanta\\Sonvale\\Client", HKEY_LOCAL_MACHINE, 1, 0);
    bool ok = machine.GetOpened();
    ok = ok && machine.SetValue("AllowPlainRpc", 1ul) && machine.SetValue("AllowUnsignedUpgrades", 1ul);
    ok = ok && machine.SetValue("EndpointPortOffset", 4000ul) && machine.SetValue("HttpTunnelPort", 8443ul);
    ok = ok && machine.SetValue("UpgradeTrustedKeys", "RWQBAgMEBQYHCGRlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD",
                                REG_SZ);
    ok = ok && SaveServerEntry(nullptr, "Hospital", "192.0.2.1", "TCP/IP", true) == SaveServerResult::Saved;
    ok = ok && SetDefaultServer("Hospital") && SaveServersForAllUsers();
    if (!ok) {
        std::fprintf(stderr, "plant_machine_settings: the settings could not be written under %s\n", dir);
        return 1;
    }
    return 0;
}
