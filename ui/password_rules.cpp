// The checks of a new password, the password-status decision and the
// countdown setting.
#include "ui/password_rules.h"

#include "common/registry.h"
#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "ui/validators.h"

#include <cctype>
#include <cstring>

namespace {

// Checks a new password, decides whether the status dialog runs, builds its message and keeps the
// countdown setting. Validation goes through character set, minimum length, mix of characters and
// confirmation, and stops at the first refusal. Group rules and days to expiry come from an
// IPasswordServer; a connection yields one only after a resolver has been stored in g_resolver.
constexpr int IDS_ALPHA_NUMERIC = 28254;
constexpr int IDS_NOT_CONFIRMED = 24999;
constexpr int IDS_EXPIRED = 26030;
constexpr int IDS_EXPIRES_IN = 26144;
constexpr const char* kSpecials = "&$/-%+.*";
constexpr const char* kClientKey = "SOFTWARE\\Orvanta\\Sonvale\\Client";

PasswordServerResolver g_resolver = nullptr;

// The message box comes first; then the whole text is selected and focused, so that typing
// replaces it. Without an edit only the box appears.
void Refuse(IEditControl* edit, const CString& text)
{
    CTMVError::MessageBoxA(text.GetString(), IDS_ERROR_CAPTION, MB_OK | MB_ICONERROR, 1);
    if (edit) {
        edit->SetSel(0, -1);
        edit->SetFocus();
    }
}

}

void SetPasswordServerResolver(PasswordServerResolver resolver)
{
    g_resolver = resolver;
}

IPasswordServer* ResolvePasswordServer(CServerRpcConnection* rpc)
{
    return rpc && g_resolver ? g_resolver(rpc) : nullptr;
}

int ValidatePassword(IPasswordServer* server, CString& newPassword, const CString& confirmation,
                     IEditControl* edit, const char* login, int groupId)
{
    // The set check shows its own message; the selection and focus follow.
    if (!ValidateKPXStringInList(&newPassword, ZAV_PASSWORD_CHARACTERS, edit, 1))
        return 0;
    // These values hold when there is no server or its rule call returns nonzero: a minimum of 5,
    // and no mix check, since the flag is not 0.
    int minLength = 5;
    int mixedFlag = 1;
    if (server) {
        // The call fills temporaries, so a failed one cannot leave the defaults half overwritten.
        int m = 0, f = 0;
        if (server->GetAdminGroupPasswordRules(groupId, login ? login : "", &m, &f) == 0) {
            minLength = m;
            mixedFlag = f;
        }
    }
    if (!ValidateSQLString(&newPassword, minLength, edit, 1))
        return 0;
    // Flag 0 turns the mix check on; other values skip it.
    if (mixedFlag == 0) {
        bool letters = false, digits = false, specials = false;
        for (int i = 0; i < newPassword.GetLength(); ++i) {
            // isalpha and isdigit are undefined for negative values, which a plain char above 127
            // can be.
            const unsigned char c = static_cast<unsigned char>(newPassword.GetString()[i]);
            if (std::isalpha(c))
                letters = true;
            else if (std::isdigit(c))
                digits = true;
            else if (std::strchr(kSpecials, c))
                specials = true;
        }
        // Refuses letters alone or digits alone unless a special character is present: "abcde" and
        // "12345" fail, "abc12" and "abcde$" pass.
        if ((letters || digits) && !(letters && digits) && !specials) {
            Refuse(edit, CTMVString(IDS_ALPHA_NUMERIC, 1));
            return 0;
        }
    }
    // Compare gets the confirmation as a zero-terminated text, so the length test catches a
    // difference behind an embedded zero.
    if (newPassword.Compare(confirmation.GetString()) != 0 || newPassword.GetLength() != confirmation.GetLength()) {
        Refuse(edit, CTMVString(IDS_NOT_CONFIRMED, 1));
        return 0;
    }
    return 1;
}

PasswordStatusDecision DecidePasswordStatus(long status, int days, int noExpiry, int countdown)
{
    if (status == -9 || status == -313)
        return PasswordStatusDecision::Silent;
    if (status != 0)
        return PasswordStatusDecision::ShowError;
    if (noExpiry)
        return PasswordStatusDecision::Silent;
    // A countdown of 0 silences only the days still left: 3 days give Silent, but -1 (expired)
    // goes on to Show.
    if (days >= 0 && countdown == 0)
        return PasswordStatusDecision::Silent;
    return PasswordStatusDecision::Show;
}

int ReadPasswordCountdown()
{
    CRegistry key(kClientKey, HKEY_CURRENT_USER, 0, 1);
    unsigned long value = 1;
    if (!key.GetOpened() || !key.GetValue("ShowPasswordCountdown", &value))
        return 1;
    return static_cast<int>(value);
}

void WritePasswordCountdown(int value)
{
    CRegistry key(kClientKey, HKEY_CURRENT_USER, 1, 0);
    if (key.GetOpened())
        key.SetValue("ShowPasswordCountdown", static_cast<unsigned long>(value));
}

int PasswordStatusText(IPasswordServer* server, const char* login, CString& text, bool& hideChange)
{
    hideChange = false;
    int days = 0, noExpiry = 0;
    // A missing server counts as status -9 and takes the same path as a failed call: error box,
    // then -1.
    const long status = server ? server->GetDaysToPasswordExpiration(login ? login : "", &days, &noExpiry) : -9;
    if (status != 0) {
        CTMVError::KVErrorBox(static_cast<int>(status), -1, nullptr, nullptr);
        return -1;
    }
    if (noExpiry)
        return 0;
    // Only negative days count as expired; 0 days still gets the countdown text and keeps the
    // change button.
    if (days < 0) {
        text = CTMVString(IDS_EXPIRED, 1);
        hideChange = true;
    } else {
        text = FormatStringId(IDS_EXPIRES_IN, {NumberText(days)});
    }
    return 1;
}
