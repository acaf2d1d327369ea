// Patchwell's free functions: version comparison, the codec test, the
// resource chain, one upgrade step for programs without the framework
// (DoUpgrade), and the plain functions on one global connection.
#include <mutex>

#include "autoupgrade/au_files.h"
#include "autoupgrade/au_parse.h"
#include "autoupgrade/au_platform.h"
#include "autoupgrade/patchwell.h"

using namespace patchwell;

namespace {

// Returned by AU_Upgrade and AU_GetUpdatedFileCount while g_global is null; AU_Disconnect answers
// 0 in that state.
constexpr long kNoConnection = -324;

// An exception handler that never asks for another attempt.
long ReturnCodeHandler(unsigned long code, int, int, int) { return long(code); }

// The plain functions' one connection; the lock keeps two callers apart.
std::mutex g_globalLock;
// Owned here: AU_Connect makes it, and the next AU_Connect or AU_Disconnect deletes it. Touch it
// only with g_globalLock held, since another caller may delete it otherwise.
CAutoUpgradeRpcConnection* g_global = nullptr;

}  // namespace

int CompareVersionStrings(const char* a, const char* b) { return CompareVersionTexts(a, b); }

// subFolder is written only when the result is 1; for other names it keeps the caller's value.
int GetIsACodecFile(const char* name, CString& subFolder)
{
    if (!IsCodecItemName(name)) return 0;
    subFolder = kCodecFolderName;
    return 1;
}

extern "C" {

void AddPatchwellDLLToResourceChain(void) { JoinProcessChain(); }

// Returns 0 only when PerformUpgrade succeeded and listed at least one file, which is then handed
// to the watcher. A failed binding, a failed step and a step without downloads all give 1.
int DoUpgrade(int clientType, const char* product, const char* application)
{
    AddPatchwellDLLToResourceChain();
    auto* connection = new CAutoUpgradeRpcConnection(CClientRpcConnection::CLIENT_TYPE_AUTOUPGRADE, nullptr,
                                                     "ncacn_ip_tcp", "4052", nullptr);
    connection->SetRpcExceptionHandler(ReturnCodeHandler);
    connection->LoadSonvaleClientRegistrySettings();
    connection->SetVerbose(1);
    connection->SetShowProgressDialogs(1);
    int result = 1;
    if (connection->CreateBinding() == 0) {
        connection->SetMajorRpcVersionToUpgradeTo(0);
        connection->SetMinorRpcVersionToUpgradeTo(0);
        CStringArray files;
        if (connection->PerformUpgrade(clientType, product ? product : "", application ? application : "",
                                       files) &&
            files.GetSize() > 0) {
            SpawnUpgradeWatch(files, clientType);
            result = 0;
        }
    }
    delete connection;
    return result;
}

long AU_Connect(const char* address, const char* protocol)
{
    std::lock_guard<std::mutex> lock(g_globalLock);
    // A repeated connect replaces the old connection, so its count of downloaded files starts
    // again at 0.
    delete g_global;
    g_global = new CAutoUpgradeRpcConnection(nullptr);
    g_global->SetShowProgressDialogs(0);
    g_global->SetNetworkAddress(address ? address : "");
    g_global->SetProtocol(protocol ? protocol : "ncacn_ip_tcp");
    g_global->SetEndpointByClientType(g_global->GetClientType());
    g_global->SetRpcExceptionHandler(ReturnCodeHandler);
    // When binding fails the object stays in g_global, so later calls do not answer kNoConnection.
    return g_global->CreateBinding();
}

long AU_Upgrade(const char* product, const char* application, unsigned long, unsigned long)
{
    std::lock_guard<std::mutex> lock(g_globalLock);
    if (!g_global) return kNoConnection;
    g_global->SetMajorRpcVersionToUpgradeTo(0);
    g_global->SetMinorRpcVersionToUpgradeTo(0);
    CStringArray files;
    // The caller's package is read only when this first one gives nonzero. Both calls share one
    // list, and the result is 0 whatever they return; AU_GetUpdatedFileCount tells what was
    // downloaded.
    if (g_global->PerformUpgrade(24, "AutoUpgradeInterface2", "Patchwell", files))
        g_global->PerformUpgrade(24, product ? product : "", application ? application : "", files);
    return 0;
}

long AU_GetUpdatedFileCount(long* count)
{
    std::lock_guard<std::mutex> lock(g_globalLock);
    if (!g_global) return kNoConnection;
    if (count) *count = g_global->GetUpdatedFileCount();
    return 0;
}

long AU_Disconnect(void)
{
    std::lock_guard<std::mutex> lock(g_globalLock);
    // Deleting a null pointer does nothing, so disconnecting twice is harmless.
    delete g_global;
    g_global = nullptr;
    return 0;
}

}  // extern "C"
