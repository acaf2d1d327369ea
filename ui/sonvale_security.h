// The logged-on user's rights: SonvaleSecurity holds the user-rights record
// with the user's credentials and answers every permission test locally;
// CClientSonvaleSecurity fetches the record from the server.  The record and
// the password are never logged or written anywhere and are wiped when the
// object lets go of them.
//
// The object is shared by the user-interface thread (every test) and the
// check-in thread (the reload after a reconnection): its state is read and
// written under its lock, and a reload fetches into a record of its own that
// replaces the held one only once it came back whole, so that no reader
// ever sees a record half written or wiped for the fetch.
#pragma once

#include "common/locked_secret.h"
#include "common/records.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"
#include "ui/logon_data.h"
#include "ui/privilege.h"

#include <functional>
#include <mutex>

class CServerRpcConnection;

// Status given after a refused client kind.
constexpr int ZAV_STATUS_BAD_CLIENT_KIND = -235;
// Status of a password that does not match.
constexpr int ZAV_STATUS_BAD_PASSWORD = -263;
// Status of a call without a server connection.
constexpr int ZAV_STATUS_NO_BINDING = -9;

// Runs the logon dialog on a block: IDOK or IDCANCEL.
using LogonPromptRunner = std::function<int(_LogonDialogData*)>;

class ZAV_API SonvaleSecurity {
public:
    SonvaleSecurity(int kind, const char* domain, const char* login, const char* password,
                    const char* server, int reserved);
    explicit SonvaleSecurity(const _RPC_AdminGroupFixedRecord* group);
    SonvaleSecurity(const SonvaleSecurity& other);
    SonvaleSecurity& operator=(const SonvaleSecurity& other);
    virtual ~SonvaleSecurity();

    // Fetches the record anew into a record of its own; status 0 puts it in
    // place of the held one, any other status leaves the object not loaded.
    // The loaded flag.
    int LoadUser();
    int UserLoaded() const;
    // -1..13 are taken (1); anything else gives kind -1, status -235 and 0.
    int SetClientType(int kind);
    int GetSecurityClientKind() const;
    int GetLastStatus() const;
    CString GetLoginName() const;
    CString GetServerName() const;

    int GetFieldSubst(int field, char* buffer) const;
    int GetPermissionMask(_PermissionMaskStruct* masks) const;
    int GetAdminGroupUniqueId() const;
    int GetPrivilegeInformation(_RPC_AdminGroupFixedRecord* group) const;
    // Copies of the record and of its site part as they are now (the
    // administration password blank: it stays in the locked store).
    _SonvaleSecurityRecord GetRecord() const;
    _SonvaleSitePart GetSite() const;

    int IsOptionAvailable(int option, int show) const;
    int IsOptionAvailable(int kind, int option, int show) const;
    static int IsOptionAvailable(const _RPC_AdminGroupFixedRecord* group, const char* login, int kind,
                                 int option, int show);
    // The kind's permission word for the option's row: 1 when the kind has
    // one (the word and the row are copied out), else 0.
    static int GetWorkingWord(const _RPC_AdminGroupFixedRecord* group, int kind, uint32_t* word,
                              _PrivilegeStruct* row, int option);
    int GetWorkingWord(int kind, uint32_t* word, _PrivilegeStruct* row, int option) const;
    // Sets or clears the option's bit in memory for the object's own kind.
    void SetOption(int option);
    void ClearOption(int option);

    static int GroupAccountAddressToPrivelegeName(int offset, uint32_t mask, CString& name);
    static int GetSecurityClientType(int registrationType);

    int VerifyAndValidateUser(int option, const char* login, const char* password);
    int VerifyAndValidateUser(int option);
    int ExecuteValidated(int option, const char* appName) const;

    // Runs the logon prompt (the logon dialog unless a runner is given); on
    // OK takes domain, login and password back and loads the user: 1; 0 on
    // Cancel.
    int LoginPrompt(const LogonPromptRunner& runner = nullptr);

protected:
    // Fills `record` (zero on entry) for the domain and login; the base
    // leaves it zero and answers 0.  Runs without the object's lock.
    virtual int GetSonvaleSecurityRecord(const CString& domain, const CString& login,
                                         _SonvaleSecurityRecord* record);
    // With the lock held: the record and the administration password.
    void WipeRecord();

    // Guards every member below.
    mutable std::mutex m_lock;

    _SonvaleSecurityRecord m_record;
    CString m_strDomain;
    CString m_strLogin;
    // The password the user was checked with, in locked memory.
    LockedSecret m_password;
    // The record's User.AdminPassword, taken out of it when it arrives.
    LockedSecret m_adminPassword;
    CString m_strServer;
    int m_bLoaded = 0;
    int m_nLastStatus = 0;
    int m_nClientType = CT_NONE;
    int m_nReserved = 0;
    char m_szFieldSubst[ZAV_ID_FIELDS][ZAV_FIELD_SUBST_SIZE];

private:
    // The three below with the lock held.
    void CopyFrom(const SonvaleSecurity& other);
    void LoadFieldSubst();
    int PasswordMatchesAdminPassword() const;
};

// How the record is fetched through a server connection: fills the
// 1184-byte record for the domain and login and answers the call's status.
using SecurityRecordFetch =
    std::function<int(const char* domain, const char* login, _SonvaleSecurityRecord* record)>;
// The process-wide way to fetch through a given server connection; the
// server connection installs it.
using SecurityRecordFetcher = int (*)(CServerRpcConnection* rpc, const char* domain, const char* login,
                                      _SonvaleSecurityRecord* record);
ZAV_API void SetSecurityRecordFetcher(SecurityRecordFetcher fetcher);

class ZAV_API CClientSonvaleSecurity : public SonvaleSecurity {
public:
    CClientSonvaleSecurity(CServerRpcConnection* rpc, int kind, DWORD appCode, const char* domain,
                           const char* login, const char* password, const char* server, int reserved);
    CClientSonvaleSecurity(const CClientSonvaleSecurity& other) = default;
    CClientSonvaleSecurity& operator=(const CClientSonvaleSecurity& other) = default;
    ~CClientSonvaleSecurity() override;

    int UpdateRPCClientInformation(CServerRpcConnection* rpc);
    using SonvaleSecurity::ExecuteValidated;
    int ExecuteValidated(int option) const;
    // A fetch of this object's own, used before the process-wide one.
    void SetRecordFetch(SecurityRecordFetch fetch);

protected:
    int GetSonvaleSecurityRecord(const CString& domain, const CString& login,
                                 _SonvaleSecurityRecord* record) override;

private:
    DWORD m_dwAppCode = 0;
    CServerRpcConnection* m_pRpc = nullptr;
    SecurityRecordFetch m_fetch;
};
