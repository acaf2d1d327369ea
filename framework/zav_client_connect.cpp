// CZAVClient's connection sequence: the commander query, the binding to the
// first reachable server address, and the whole attempt with registration,
// logon and the derived class's hooks around it.
#include <cstring>

#include "common/client_log.h"
#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "framework/client_text.h"
#include "framework/zav_client.h"
#include "rpc/commander_procedures.h"
#include "rpc/commander_rpc_connection.h"
#include "rpc/server_rpc_connection.h"

namespace {

constexpr int IDS_CONNECT_FAILED = 26111;
constexpr long kAuditStartEvent = 100000;

// The longest address the connection holds; a longer one is never cut
// into another machine's name.
constexpr int kAddressField = 31;

bool IsLogonRefusal(long result)
{
    return result == ZAV_RESULT_LOGIN_FAILED || result == ZAV_RESULT_INVALID_USER ||
           result == ZAV_RESULT_INVALID_PASSWORD;
}

// `c` says in plain words when the binding failed for want of privacy.
CString ConnectFailedText(long code, const char* service, const char* address, const char* protocol,
                          const CClientRpcConnection& c)
{
    CString text = FormatStringId(IDS_CONNECT_FAILED, {NumberText(code), service, address, protocol});
    text += "\r\n";
    text += CTMVError::GetErrorMessage(int(code));
    const CString plain = c.GetPrivacyProblem();
    if (!plain.IsEmpty()) {
        text += "\r\n";
        text += plain;
    }
    return text;
}

}  // namespace

// Runs the attempt in a fixed order: addresses, PreResetConnection, binding, registration with
// logon, PostResetConnection. A step that fails ends the attempt with its code unless offline mode
// lets it go on.
long CZAVClient::FireUpRpcConnectivity(int forceDialog, int reuseAddresses)
{
    CString protocol, address, http;
    // Reuse skips the commander, so the addresses are those last set on m_pRpc, and
    // m_bTalkingToCommander keeps the value of the last query.
    if (reuseAddresses) {
        protocol = m_pRpc->GetProtocol();
        address = m_pRpc->GetNetworkAddress();
        http = m_pRpc->GetHttpAddress();
    } else {
        long result = QueryCommander(forceDialog, protocol, address, http);
        // Tested before the offline rule, because a cancelled selection ends the attempt even in
        // offline mode, where other query failures are passed over.
        if (result == ZAV_RESULT_SELECTION_CANCELLED) return result;
        if (result && !m_bAllowOfflineMode) return result;
    }
    if (long result = PreResetConnection(protocol, address, http)) return result;

    CString description = DescribeProtocol(protocol);
    if (!m_bTalkingToCommander) {
        // The copy keeps the argument of Format apart from the string that Format writes to.
        CString plain = description;
        description.Format("%s [no commander]", static_cast<const char*>(plain));
    }
    ShowInfoMsg("Connecting to Corvela Server...", IsHttpProtocol(protocol) ? http : address, description);
    long result = InitializeClientRpcConnection(protocol, address, http);
    ClearInfoMsg();
    // Leaves before registration, logon and PostResetConnection, and returns 0 whatever the
    // binding gave.
    if (m_bQueryButDoNotRegister) return 0;

    int cancelled = 0;
    // Offline mode carries codes above 1700 onward. For example, 1722 (RPC_S_SERVER_UNAVAILABLE)
    // still reaches registration there, while without offline mode it skips both blocks and is
    // returned at the end.
    if (result == 0 || (result > 1700 && m_bAllowOfflineMode)) {
        result = RegisterClientAndLoadSecurityInformation(cancelled);
        // Repeats only for the three refusal codes. Another failure, a cancel or a no from
        // CanRetryLogin ends the loop, and the last result goes on to the tests below.
        while (!cancelled && IsLogonRefusal(result) && CanRetryLogin())
            result = RegisterClientAndLoadSecurityInformation(cancelled);
    }
    if (cancelled) return ZAV_RESULT_LOGIN_FAILED;
    // PostResetConnection's own result replaces the earlier one, so an offline start can return 0
    // although the server was not reached.
    if (result == 0 || (m_bAllowOfflineMode && (result > 1700 || result == ZAV_RESULT_GENERAL)))
        result = PostResetConnection();
    return result;
}

long CZAVClient::QueryCommander(int forceDialog, CString& protocol, CString& address, CString& httpAddress)
{
    m_bTalkingToCommander = 0;
    CCommanderRpcConnection commander;
    commander.SetVerbose(TRUE);
    CString commanderProtocol, commanderAddress;
    long result = GetCommanderData(forceDialog, &commander, commanderProtocol, commanderAddress);
    // The outputs start as the commander's own values, so an offline caller that ignores a failed
    // query still has an address to try.
    protocol = commanderProtocol;
    address = commanderAddress;
    httpAddress = commanderAddress;
    bool noteShown = false;
    if (result == 0) {
        commander.SetNetworkAddress(commanderAddress);
        commander.SetHttpAddress(commanderAddress);
        commander.SetProtocol(commanderProtocol);
        commander.SetEndpointByClientType(CClientRpcConnection::CLIENT_TYPE_COMMANDER);
        ShowInfoMsg("Connecting to Corvela Commander...", commanderAddress, DescribeProtocol(commanderProtocol));
        noteShown = true;
        commander.SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        long binding;
        // An address of 31 characters goes on to CreateBinding; one of 32 skips it and is reported
        // like any other failed binding.
        if (commanderAddress.GetLength() > kAddressField) {
            ClientLog("The commander address <%s> is longer than %d characters; not used.",
                      static_cast<const char*>(commanderAddress), kAddressField);
            binding = long(RPC_S_INVALID_NET_ADDR);
        } else {
            binding = commander.CreateBinding();
        }
        if (binding == 0) {
            // Set by the binding alone, so a failed server lookup below still counts as talking to
            // the commander.
            m_bTalkingToCommander = 1;
            // The array has one zeroed byte beyond the size given to the call, which keeps an
            // answer that fills that size terminated.
            char servers[ZAV_COMMANDER_ANSWER_SIZE + 1] = {};
            long status =
                commander.GetAddressForService(kCommanderServiceServer, "", servers, ZAV_COMMANDER_ANSWER_SIZE);
            if (status) {
                CString text;
                text.Format("The ZAV Commander can't locate a running ZAV Server (Error %ld: %s).", status,
                            static_cast<const char*>(CTMVError::GetErrorMessage(int(status))));
                Error(text);
                result = status;
                // Offline, the commander's machine is the best guess.
                if (m_bAllowOfflineMode) address = commanderAddress;
            } else {
                address = servers;
                char upgrade[ZAV_COMMANDER_ANSWER_SIZE + 1] = {};
                // A failure here stays in upgradeStatus and leaves result at 0, since the session
                // can open without an upgrade address.
                long upgradeStatus = commander.GetAddressForService(kCommanderServiceAutoUpgrade, "", upgrade,
                                                                    ZAV_COMMANDER_ANSWER_SIZE);
                m_strAutoUpgradeProtocol = commanderProtocol;
                m_strAutoUpgradeAddress = upgradeStatus == 0 ? upgrade : "";
                if (IsHttpProtocol(commanderProtocol)) {
                    char http[ZAV_COMMANDER_ANSWER_SIZE + 1] = {};
                    if (commander.GetAddressForService(kCommanderServiceHttp, "", http, ZAV_COMMANDER_ANSWER_SIZE) ==
                        0)
                        httpAddress = http;
                    else
                        httpAddress = commanderAddress;
                }
            }
        } else if (binding == ZAV_RESULT_COMMANDER_REFUSED) {
            result = binding;
        } else {
            result = binding;
            Error(ConnectFailedText(binding, "ZAV Commander", commanderAddress, commanderProtocol, commander));
        }
    }
    if (noteShown) ClearInfoMsg();
    if (result == 0 && !m_bTalkingToCommander) {
        m_strAutoUpgradeProtocol = protocol;
        m_strAutoUpgradeAddress = address;
    }
    return result;
}

// Tries the comma-separated addresses in order and stops at the first that binds. With two items,
// if the first fails its ping and the second binds, the result goes from 1722 to 0.
long CZAVClient::InitializeClientRpcConnection(const char* protocol, const char* addressList, const char* httpAddress)
{
    long result = 0;
    std::vector<CString> items = SplitAddressList(addressList);
    for (size_t i = 0; i < items.size(); ++i) {
        const CString& item = items[i];
        bool last = i + 1 == items.size();
        if (item.GetLength() > kAddressField) {
            ClientLog("The server address <%s> is longer than %d characters; skipped.",
                      static_cast<const char*>(item), kAddressField);
            result = long(RPC_S_INVALID_NET_ADDR);
            continue;
        }
        // Each pass sets every value again before CreateBinding, and m_pRpc keeps those of the
        // last item tried, which a later call with reuseAddresses reads back.
        m_pRpc->SetHttpAddress(httpAddress ? httpAddress : "");
        m_pRpc->SetNetworkAddress(item);
        m_pRpc->SetProtocol(protocol ? protocol : "");
        m_pRpc->SetEndpointByClientType(CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER);
        m_pRpc->SetRpcExceptionHandler(DefaultRpcExceptionHandler);
        // Only ncacn_ip_tcp is pinged first; a host that does not answer is passed over without a
        // binding attempt or a message.
        if (protocol && std::strcmp(protocol, "ncacn_ip_tcp") == 0 && !m_pRpc->PingTest()) {
            result = long(RPC_S_SERVER_UNAVAILABLE);
            continue;
        }
        result = m_pRpc->CreateBinding();
        if (result) {
            m_bRpcStarted = 0;
            // Binding failures of earlier items stay silent because another address follows.
            if (last) Error(ConnectFailedText(result, "ZAV Server", item, m_pRpc->GetProtocol(), *m_pRpc));
            continue;
        }
        if (m_nRegistrationClientType != ZAV_REGISTRATION_TYPE_SILENT)
            m_pRpc->AuditLog("", kAuditStartEvent, 0, "", "", "", "", "", "", 0);
        m_bRpcStarted = 1;
        break;
    }
    return result;
}
