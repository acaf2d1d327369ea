// CThinClient: the server session of one web request's user.  It is a
// CZAVClient whose user, password and identity come from the web layer
// instead of dialogs: the session id is its unique client id, it never
// shows a message, and it finds the commander from the machine's default
// server.  The client types that log on with the server's burning number
// derive their password from it.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "common/locked_secret.h"
#include "framework/portico_export.h"
#include "framework/zav_client.h"
#include "platform/cstring.h"
#include "platform/cstringarray.h"

class CAudioFixedRecord;

// The self-filter: nine text slots of 120 characters and their ending.
constexpr int ZAV_SELF_FILTER_SLOTS = 9;
constexpr int ZAV_SELF_FILTER_TEXT = 121;
// The security client kind of every web session.
constexpr int ZAV_THIN_CLIENT_SECURITY_KIND = 10;

class PORTICO_API CThinClient : public CZAVClient {
public:
    using DisconnectCallback = void (*)(void* data);

    CThinClient(const char* sessionId, const char* user, const char* password, int appIndex,
                int registrationClientType);
    ~CThinClient() override;

    int GetUserNameA(CString& user) override;
    CString GetUserNameA() const { return m_strUser; }
    int GetPassword(CString& password) override;
    long GetCommanderData(int forceDialog, CCommanderRpcConnection* commander, CString& protocol,
                          CString& address) override;

    // 1 when the user matches without regard to case, the password exactly
    // and the app-name index is the session's.
    int HasSameLogin(const char* user, const char* password, int appIndex) const;
    // Takes a malloc'ed block; the previous one is freed.
    void SetData(void* data);
    void* GetData() const { return m_pData; }
    void SetDisconnectCallback(DisconnectCallback callback) { m_pfnDisconnect = callback; }
    // Removes the first cached job record with the job id.
    void RemoveRecord(uint32_t jobId);
    void SetSelfFilter(int kind, const char* t1, const char* t2, const char* t3, const char* t4, const char* t5,
                       const char* t6, const char* t7, const char* t8);
    const char* GetSelfFilterText(int slot) const;
    int GetSelfFilterKind() const { return m_nSelfFilterKind; }
    // The rights test of the session's user; 0 before the rights are loaded.
    int IsOptionAvailable(_CT_ENUM kind, int option, int show) const;

    // For the web layer's use; nothing in the session reads them.
    CStringArray m_strArray;
    uint32_t m_dwWords[4] = {0, 0, 0, 0};
    // The session's cached job records, owned by the session.
    std::list<std::unique_ptr<CAudioFixedRecord>> m_records;

private:
    char m_szSelfFilter[ZAV_SELF_FILTER_SLOTS][ZAV_SELF_FILTER_TEXT] = {};
    int m_nSelfFilterKind = 0;
    CString m_strUser;
    LockedSecret m_password;
    void* m_pData = nullptr;
    DisconnectCallback m_pfnDisconnect = nullptr;
};
