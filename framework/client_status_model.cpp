// The status bar's decisions: pane layout, texts and icons.
#include "framework/client_status_model.h"

#include <atomic>
#include <cstring>

namespace {

// Only the pointer is kept, so a registered source must stay alive until another one or null
// replaces it. The atomic covers the pointer swap, not the state inside the source.
std::atomic<const CClientStatusSource*> g_source{nullptr};

}  // namespace

void SetClientStatusSource(const CClientStatusSource* source) { g_source = source; }
const CClientStatusSource* GetClientStatusSource() { return g_source; }

std::vector<StatusPaneLayout> StatusBarLayout(const std::vector<UINT>& programIds)
{
    std::vector<StatusPaneLayout> panes;
    // The order here must agree with the pane numbers CClientStatus computes from its indicator
    // count. With two program ids, the separator is pane 0, the ids are 1 and 2, and Server,
    // Status, Ping and Secure are 3 to 6.
    panes.push_back({ID_SEPARATOR, true, true, -1});
    for (UINT id : programIds) panes.push_back({id, false, false, 0});
    panes.push_back({ID_INDICATOR_SERVER, false, false, 220});
    panes.push_back({ID_INDICATOR_STATUS, false, false, 30});
    panes.push_back({ID_INDICATOR_PING, false, false, 70});
    panes.push_back({ID_INDICATOR_SECURE, false, false, 16});
    return panes;
}

StatusPaneContent StatusContent(long status, const char* address, const char* user, const char* protocol,
                                BOOL secure, bool valuesPassedByCreator, const char* userText)
{
    StatusPaneContent c;
    if (valuesPassedByCreator)
        c.serverText = userText ? userText : "";
    else
        c.serverText.Format("Server: %s, User: %s", address ? address : "", user ? user : "");
    c.statusIcon = status == 0 ? IDI_STATUS_UP : status == -9 ? IDI_STATUS_RETRYING : IDI_STATUS_DOWN;
    // Only the tunnel's protocols carry the secure mark.
    const char* p = protocol ? protocol : "";
    // Ten characters are compared, so "ncacn_https" matches as well; the secure flag, not the
    // protocol name, picks the icon. For "ncacn_ip_tcp" or null the icon stays 0.
    if (std::strncmp(p, "ncacn_http", 10) == 0) c.secureIcon = secure ? IDI_SECURE_HTTPS : IDI_SECURE_HTTP;
    return c;
}

CString PingText(unsigned long last, unsigned long largest)
{
    CString text;
    text.Format("%lu (%lu)", last, largest);
    return text;
}
