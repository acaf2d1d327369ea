// CThinClient: the web session's hooks of the client session, its
// self-filter and cached job records, and its end.
#include "framework/web/thin_client.h"

#include <cstdlib>
#include <cstring>

#include "audio/job_record.h"
#include "rpc/burn_password.h"
#include "rpc/commander_rpc_connection.h"
#include "rpc/server_rpc_connection.h"
#include "ui/password_wipe.h"
#include "ui/sonvale_security.h"

// Answers the base session's requests for user, password and commander without asking anyone: the
// first two come from the constructor's arguments, the last from the saved client settings. The
// password stays in m_password and is read through a LockedSecret::Reader, both to hand it out and
// to compare a login in HasSameLogin. SetData and the disconnect callback tie a caller's block to
// the session until the destructor passes it back.
CThinClient::CThinClient(const char* sessionId, const char* user, const char* password, int appIndex,
                         int registrationClientType)
    : CZAVClient(appIndex, registrationClientType, _CT_ENUM(ZAV_THIN_CLIENT_SECURITY_KIND), -1),
      m_strUser(user ? user : "")
{
    m_password.Set(password);
    SetUniqueClientIdentifier(sessionId);
    // A web session shows nothing, not even the connection's own boxes.
    SetVerbose(0);
}

CThinClient::~CThinClient()
{
    // The callback owns what the data holds; the session does not free it.
    if (m_pfnDisconnect) m_pfnDisconnect(m_pData);
    // Cleared after the callback, so the records still exist while it runs.
    m_records.clear();
}

int CThinClient::GetUserNameA(CString& user)
{
    user = m_strUser;
    return 1;
}

int CThinClient::GetPassword(CString& password)
{
    if (IsBurnPasswordClientType(GetRegistrationClientType())) {
        DWORD number = 0;
        // A nonzero result is not returned as an error: control falls through to the stored
        // password.
        if (GetRpc()->RetrieveBurningPassword(&number) == 0) {
            std::string derived = BurnPasswordFromNumber(number);
            ReplaceSecret(password, derived.c_str());
            // The string's destructor would release its memory without clearing it.
            WipeMemory(derived.data(), derived.size());
            return 1;
        }
    }
    // The stored password is appended below, so the caller's old text has to go first.
    WipeString(password);
    LockedSecret::Reader secret(m_password);
    password.Append(secret.c_str(), int(secret.size()));
    return 1;
}

long CThinClient::GetCommanderData(int, CCommanderRpcConnection* commander, CString& protocol, CString& address)
{
    // On failure protocol and address keep what the caller had in them.
    if (!commander || commander->LoadNewSonvaleClientRegistrySettings(1) == -1) return ZAV_RESULT_NO_COMMANDER_SOURCE;
    protocol = commander->GetProtocol();
    address = commander->GetNetworkAddress();
    return 0;
}

int CThinClient::HasSameLogin(const char* user, const char* password, int appIndex) const
{
    if (!user || !password || appIndex != GetIniFileIndex()) return 0;
    if (m_strUser.CompareNoCase(user) != 0) return 0;
    // Every byte is compared, whatever the first difference, so that the
    // time taken says nothing about the password.
    LockedSecret::Reader secret(m_password);
    size_t length = secret.size();
    size_t given = std::strlen(password);
    const char* own = secret.c_str();
    unsigned char differ = length != given ? 1 : 0;
    // Bits are only ever added to differ, so one mismatch stays. With "abc" stored and "abcd"
    // given, differ starts at 1 and the fourth round uses 0 instead of reading past the stored
    // text.
    for (size_t i = 0; i < given; ++i) differ |= static_cast<unsigned char>(password[i] ^ (i < length ? own[i] : 0));
    return differ == 0 ? 1 : 0;
}

void CThinClient::SetData(void* data)
{
    // Setting the same block again must not free it, as the pointer is kept; null frees the
    // current block and leaves none.
    if (m_pData && m_pData != data) std::free(m_pData);
    m_pData = data;
}

void CThinClient::RemoveRecord(uint32_t jobId)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it)
        if (*it && (*it)->GetJobId() == jobId) {
            // Erasing destroys the record and invalidates the iterator, so the loop must end here.
            m_records.erase(it);
            return;
        }
}

void CThinClient::SetSelfFilter(int kind, const char* t1, const char* t2, const char* t3, const char* t4,
                                const char* t5, const char* t6, const char* t7, const char* t8)
{
    m_nSelfFilterKind = kind;
    const char* texts[ZAV_SELF_FILTER_SLOTS - 1] = {t1, t2, t3, t4, t5, t6, t7, t8};
    std::memset(m_szSelfFilter, 0, sizeof m_szSelfFilter);
    // t1 to t8 fill slots 0 to 7 and slot 8 stays empty. At most 120 bytes are copied, so the last
    // zero from memset ends even a cut text; a null leaves its slot empty.
    for (int i = 0; i < ZAV_SELF_FILTER_SLOTS - 1; ++i)
        if (texts[i]) std::memcpy(m_szSelfFilter[i], texts[i], strnlen(texts[i], ZAV_SELF_FILTER_TEXT - 1));
}

const char* CThinClient::GetSelfFilterText(int slot) const
{
    return slot >= 0 && slot < ZAV_SELF_FILTER_SLOTS ? m_szSelfFilter[slot] : "";
}

int CThinClient::IsOptionAvailable(_CT_ENUM kind, int option, int show) const
{
    const CClientSonvaleSecurity* security = GetSecurityObject();
    return security ? security->IsOptionAvailable(int(kind), option, show) : 0;
}
