// The message of an action asked for while the server is not connected.
#include "joblist/server_away.h"

#include "common/tmv_error.h"
#include "platform/cstring.h"
#include "platform/message_box.h"

namespace {
constexpr int IDS_SERVER_AWAY = 61540;
}

bool SayServerAway(long connectionStatus)
{
    if (connectionStatus == 0)
        return false;
    CString text;
    text.LoadString(IDS_SERVER_AWAY);
    CommonMessageBox(text.GetString(), IDS_INFORMATION_CAPTION, MB_OK | MB_ICONINFORMATION);
    return true;
}
