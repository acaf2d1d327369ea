// What the framework's status bar shows, decided without a window: the
// pane layout for the program's indicators, and each pane's text and icon
// for a connection state.  The application that keeps the state (the
// application base of a client program) registers itself as the source.
#pragma once

#include <vector>

#include "framework/portico_export.h"
#include "platform/cstring.h"
#include "platform/wintypes.h"

// The framework's pane ids (their string-table texts are the panes' names).
constexpr UINT ID_INDICATOR_STATUS = 24011;
constexpr UINT ID_INDICATOR_SERVER = 24012;
constexpr UINT ID_INDICATOR_PING = 24013;
constexpr UINT ID_INDICATOR_SECURE = 24014;
// The icons of the Status and Secure panes.
constexpr UINT IDI_STATUS_DOWN = 24014;
constexpr UINT IDI_STATUS_RETRYING = 24015;
constexpr UINT IDI_STATUS_UP = 24017;
constexpr UINT IDI_SECURE_HTTPS = 24018;
constexpr UINT IDI_SECURE_HTTP = 24019;
constexpr UINT ID_SEPARATOR = 0;
// The standard status bar control id, and the scroll-lock indicator id that
// carries the ping refresh.
constexpr UINT AFX_IDW_STATUS_BAR = 59393;
constexpr UINT ID_INDICATOR_SCRL = 59139;

// The connection state as the application keeps it.
class PORTICO_API CClientStatusSource {
public:
    virtual ~CClientStatusSource() = default;
    // 0 up, -9 retrying, any other value down.
    virtual long GetConnectionStatus() const = 0;
    virtual unsigned long GetPingTime() const = 0;
    virtual unsigned long GetMaxPingTime() const = 0;
    virtual CString GetStatusServerAddress() const = 0;
    virtual CString GetStatusUserName() const = 0;
    virtual CString GetStatusProtocol() const = 0;
    virtual BOOL GetStatusSecure() const = 0;
};
// The process's source (the application object); null: never connected.
PORTICO_API void SetClientStatusSource(const CClientStatusSource* source);
PORTICO_API const CClientStatusSource* GetClientStatusSource();

struct StatusPaneLayout {
    UINT id;
    bool stretch;    // the first pane takes the rest of the width
    bool noBorders;
    int width;       // pixels; -1 for the stretching pane
};

// The panes: the separator, the program's ids, then Server, Status, Ping,
// Secure.
PORTICO_API std::vector<StatusPaneLayout> StatusBarLayout(const std::vector<UINT>& programIds);

struct StatusPaneContent {
    CString serverText;
    UINT statusIcon = IDI_STATUS_DOWN;
    UINT secureIcon = 0;  // 0: none
    CString pingText;
};

// The Server, Status and Secure panes for a state; the user text replaces
// the server text when the creator passes the values itself.
PORTICO_API StatusPaneContent StatusContent(long status, const char* address, const char* user, const char* protocol,
                                            BOOL secure, bool valuesPassedByCreator, const char* userText);
PORTICO_API CString PingText(unsigned long last, unsigned long largest);
