// The names by which this client is known to the server: the computer name
// it reports (the client device's on a terminal server) and the system id
// kept as "SystemUUID" in the user's hive.
#include "common/registry.h"

#include "platform/codepage.h"

#include <uuid/uuid.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kNetBiosNameLength = 15;
constexpr size_t kClientNameBufferSize = 120;
constexpr const char* kSystemIdValue = "SystemUUID";

unsigned long FetchSystemId(CString& id, bool overwrite)
{
    CRegistry key(ZAV_REGISTRY_ROOT, HKEY_CURRENT_USER, 1, 0);
    // An empty stored id identifies nobody; it is replaced like a missing one.
    if (!overwrite && key.GetValue(kSystemIdValue, id) && !id.IsEmpty())
        return static_cast<unsigned long>(id.GetLength());
    id = MakeSystemId(true);
    key.SetValue(kSystemIdValue, id, REG_SZ);
    return static_cast<unsigned long>(id.GetLength());
}

}  // namespace

CString MakeSystemId(bool useSystemUuid)
{
    if (useSystemUuid) {
        uuid_t uuid;
        uuid_generate(uuid);
        if (!uuid_is_null(uuid)) {
            char text[37];
            uuid_unparse_lower(uuid, text);
            return CString(text);
        }
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    int first = std::rand() % 20000;
    int second = std::rand() % 20000;
    CString id;
    id.Format("%s_%d_%d", GetSpecialComputerName().GetString(), first, second);
    return id;
}

CString GetSpecialComputerName()
{
    const char* client = std::getenv("CLIENTNAME");
    if (client && client[0] && std::strlen(client) < kClientNameBufferSize &&
        std::strcmp(client, "Console") != 0)
        return CString(client).Left(kNetBiosNameLength);
    // The NetBIOS form of the host name: its first label, upper-case, at
    // most 15 characters.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return CString();
    CString name(host, static_cast<int>(strcspn(host, ".")));
    name.MakeUpper();
    return name.Left(kNetBiosNameLength);
}

unsigned long GenerateAndFetchSystemUUID(CString& id) { return FetchSystemId(id, false); }

unsigned long GenerateAndFetchSystemUUIDWithOverwrite(CString& id) { return FetchSystemId(id, true); }
