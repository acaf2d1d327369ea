// The decisions of the password dialogs: the checks a new password must
// pass before it is sent, and whether the password-status dialog shows.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/edit_control.h"
#include "ui/password_server.h"

constexpr const char* ZAV_PASSWORD_CHARACTERS =
    "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ&$/-%+.*";
constexpr int ZAV_PASSWORD_MAX_CHARS = 15;

// 1 when the new password may be sent; else 0 after a message, with the
// edit's whole text selected and focused.  The new password may be trimmed
// in place.
ZAV_API int ValidatePassword(IPasswordServer* server, CString& newPassword, const CString& confirmation,
                             IEditControl* edit, const char* login, int groupId);

enum class PasswordStatusDecision {
    ShowError,  // a failure other than -9 and -313: its error box, no dialog
    Silent,     // no dialog
    Show,       // run the dialog
};
ZAV_API PasswordStatusDecision DecidePasswordStatus(long status, int days, int noExpiry, int countdown);

// The "ShowPasswordCountdown" setting of the user (1 when missing).
ZAV_API int ReadPasswordCountdown();
ZAV_API void WritePasswordCountdown(int value);

// The message of the status dialog and the About box: -1 on a failure
// (after its error box), 0 with the flag set (keep the text), 1 otherwise;
// `hideChange` says whether Change Password Now is hidden.
ZAV_API int PasswordStatusText(IPasswordServer* server, const char* login, CString& text, bool& hideChange);
