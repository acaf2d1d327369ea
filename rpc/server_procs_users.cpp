// The server connection's procedures for users, passwords and the server's
// identity and time: each is one call of its row (main_delivery.cpp
// delivers the out values only from a successful call, so that a failure
// leaves the caller's own values, its presets, in place).
#include "rpc/server_rpc_connection.h"

#include <cstring>

#include "common/timestamp.h"

long CServerRpcConnection::GetSonvaleSecurityRecord(const char* p1, const char* p2, _SonvaleSecurityRecord* p3)
{
    return Call(kOpGetSonvaleSecurityRecord, p1, p2, p3);
}

long CServerRpcConnection::GetSonvaleSecurityRecordWithNoLock(const char* p1, const char* p2,
                                                              _SonvaleSecurityRecord* p3)
{
    return Call(kOpGetSonvaleSecurityRecordWithNoLock, p1, p2, p3);
}

long CServerRpcConnection::GetServerTimestamp(_qdTIMESTAMP_STRUCT* p1) { return Call(kOpGetServerTimestamp, p1); }

long CServerRpcConnection::GetServerBiasedTimestamp(_qdTIMESTAMP_STRUCT* p1)
{
    return Call(kOpGetServerBiasedTimestamp, p1);
}

long CServerRpcConnection::IsServerFeatureEnabled(DWORD p1) { return Call(kOpIsServerFeatureEnabled, p1); }

long CServerRpcConnection::IsUserLoggedOn(const char* p1, const char* p2, unsigned short p3)
{
    return Call(kOpIsUserLoggedOn, p1, p2, p3);
}

long CServerRpcConnection::GetServerTZBias(LONG* p1) { return Call(kOpGetServerTZBias, p1); }

long CServerRpcConnection::VerifyLogonClientUser(const char* p1, const char* p2)
{
    return Call(kOpVerifyLogonClientUser, p1, p2);
}

long CServerRpcConnection::GetAdminGroupPasswordRules(LONG p1, const char* p2, LONG* p3, LONG* p4)
{
    return Call(kOpGetAdminGroupPasswordRules, p1, p2, p3, p4);
}

long CServerRpcConnection::UpdateUserPassword(const char* p1, const char* p2, const char* p3)
{
    return Call(kOpUpdateUserPassword, p1, p2, p3);
}

long CServerRpcConnection::UpdateExpiredUserPassword(const char* p1, const char* p2, const char* p3)
{
    return Call(kOpUpdateExpiredUserPassword, p1, p2, p3);
}

long CServerRpcConnection::GetDaysToPasswordExpiration(const char* p1, LONG* p2, int* p3)
{
    return Call(kOpGetDaysToPasswordExpiration, p1, p2, p3);
}

long CServerRpcConnection::DoesUserAutoReconnect(const char* p1, int* p2)
{
    return Call(kOpDoesUserAutoReconnect, p1, p2);
}

long CServerRpcConnection::CallTextAnswers(uint16_t opnum, char** texts, size_t count)
{
    // The caller's buffers are known to hold their own text and nothing
    // more: the call works on copies of full capacity and each answer goes
    // back no longer than the text it replaces.
    constexpr size_t kMaxTexts = 2;
    if (count > kMaxTexts) return long(RPC_X_BAD_STUB_DATA);
    char copies[kMaxTexts][ZAV_TEXT_ANSWER_CAPACITY];
    size_t lengths[kMaxTexts] = {};
    DWORD token = 0;
    void* args[1 + kMaxTexts] = {&token};
    for (size_t i = 0; i < count; ++i) {
        if (!texts[i]) return long(RPC_X_NULL_REF_POINTER);
        lengths[i] = std::strlen(texts[i]);
        if (lengths[i] >= ZAV_TEXT_ANSWER_CAPACITY) return long(RPC_X_BAD_STUB_DATA);
        std::memset(copies[i], 0, sizeof copies[i]);
        std::memcpy(copies[i], texts[i], lengths[i]);
        args[1 + i] = copies[i];
    }
    long result = CallMainProcedure(opnum, args);
    if (result != 0) return result;
    for (size_t i = 0; i < count; ++i) {
        size_t n = strnlen(copies[i], lengths[i]);
        std::memcpy(texts[i], copies[i], n);
        texts[i][n] = '\0';
    }
    return result;
}

long CServerRpcConnection::GetSQLLoginAndPasswordStrings(char* p1, char* p2)
{
    char* texts[] = {p1, p2};
    return CallTextAnswers(kOpGetSQLLoginAndPasswordStrings, texts, 2);
}

long CServerRpcConnection::GetServerUUID(char* p1)
{
    char* texts[] = {p1};
    return CallTextAnswers(kOpGetServerUUID, texts, 1);
}

long CServerRpcConnection::GetServerName(char* p1)
{
    char* texts[] = {p1};
    return CallTextAnswers(kOpGetServerName, texts, 1);
}
