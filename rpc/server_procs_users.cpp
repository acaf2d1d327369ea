// The server connection's procedures for users, passwords and the server's
// identity and time: each is one call of the connection's call pattern.
// Out values reach the caller only from a successful call, so that a
// failure leaves the caller's own values (presets) in place.
#include "rpc/server_rpc_connection.h"

#include <cstring>

#include "common/timestamp.h"

namespace {

// Copies `bytes` of a successful call's answer to the caller.
void Deliver(long result, void* to, const void* from, size_t bytes)
{
    if (result == 0 && to) std::memcpy(to, from, bytes);
}

}  // namespace

long CServerRpcConnection::GetSonvaleSecurityRecord(const char* p1, const char* p2, _SonvaleSecurityRecord* p3)
{
    if (!p1 || !p2 || !p3) return long(RPC_X_NULL_REF_POINTER);
    unsigned char record[ZAV_SECURITY_RECORD_SIZE] = {};
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2), record};
    long result = CallMainProcedure(kOpGetSonvaleSecurityRecord, args);
    Deliver(result, p3, record, sizeof record);
    return result;
}

long CServerRpcConnection::GetSonvaleSecurityRecordWithNoLock(const char* p1, const char* p2,
                                                              _SonvaleSecurityRecord* p3)
{
    if (!p1 || !p2 || !p3) return long(RPC_X_NULL_REF_POINTER);
    unsigned char record[ZAV_SECURITY_RECORD_SIZE] = {};
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2), record};
    long result = CallMainProcedure(kOpGetSonvaleSecurityRecordWithNoLock, args);
    Deliver(result, p3, record, sizeof record);
    return result;
}

long CServerRpcConnection::GetServerTimestamp(_qdTIMESTAMP_STRUCT* p1)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    _qdTIMESTAMP_STRUCT value{};
    DWORD token = 0;
    void* args[] = {&token, &value};
    long result = CallMainProcedure(kOpGetServerTimestamp, args);
    Deliver(result, p1, &value, sizeof value);
    return result;
}

long CServerRpcConnection::GetServerBiasedTimestamp(_qdTIMESTAMP_STRUCT* p1)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    _qdTIMESTAMP_STRUCT value{};
    DWORD token = 0;
    void* args[] = {&token, &value};
    long result = CallMainProcedure(kOpGetServerBiasedTimestamp, args);
    Deliver(result, p1, &value, sizeof value);
    return result;
}

long CServerRpcConnection::IsServerFeatureEnabled(DWORD p1)
{
    DWORD token = 0;
    void* args[] = {&token, &p1};
    return CallMainProcedure(kOpIsServerFeatureEnabled, args);
}

long CServerRpcConnection::IsUserLoggedOn(const char* p1, const char* p2, unsigned short p3)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2), &p3};
    return CallMainProcedure(kOpIsUserLoggedOn, args);
}

long CServerRpcConnection::GetServerTZBias(LONG* p1)
{
    if (!p1) return long(RPC_X_NULL_REF_POINTER);
    LONG bias = 0;
    DWORD token = 0;
    void* args[] = {&token, &bias};
    long result = CallMainProcedure(kOpGetServerTZBias, args);
    Deliver(result, p1, &bias, sizeof bias);
    return result;
}

long CServerRpcConnection::VerifyLogonClientUser(const char* p1, const char* p2)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2)};
    return CallMainProcedure(kOpVerifyLogonClientUser, args);
}

long CServerRpcConnection::GetAdminGroupPasswordRules(LONG p1, const char* p2, LONG* p3, LONG* p4)
{
    if (!p3 || !p4) return long(RPC_X_NULL_REF_POINTER);
    LONG minLength = *p3, mixRule = *p4;
    DWORD token = 0;
    void* args[] = {&token, &p1, const_cast<char*>(p2), &minLength, &mixRule};
    long result = CallMainProcedure(kOpGetAdminGroupPasswordRules, args);
    Deliver(result, p3, &minLength, sizeof minLength);
    Deliver(result, p4, &mixRule, sizeof mixRule);
    return result;
}

long CServerRpcConnection::UpdateUserPassword(const char* p1, const char* p2, const char* p3)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2), const_cast<char*>(p3)};
    return CallMainProcedure(kOpUpdateUserPassword, args);
}

long CServerRpcConnection::UpdateExpiredUserPassword(const char* p1, const char* p2, const char* p3)
{
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), const_cast<char*>(p2), const_cast<char*>(p3)};
    return CallMainProcedure(kOpUpdateExpiredUserPassword, args);
}

long CServerRpcConnection::GetDaysToPasswordExpiration(const char* p1, LONG* p2, int* p3)
{
    if (!p2 || !p3) return long(RPC_X_NULL_REF_POINTER);
    LONG days = 0;
    int flag = 0;
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &days, &flag};
    long result = CallMainProcedure(kOpGetDaysToPasswordExpiration, args);
    Deliver(result, p2, &days, sizeof days);
    Deliver(result, p3, &flag, sizeof flag);
    return result;
}

long CServerRpcConnection::DoesUserAutoReconnect(const char* p1, int* p2)
{
    if (!p2) return long(RPC_X_NULL_REF_POINTER);
    int value = 0;
    DWORD token = 0;
    void* args[] = {&token, const_cast<char*>(p1), &value};
    long result = CallMainProcedure(kOpDoesUserAutoReconnect, args);
    Deliver(result, p2, &value, sizeof value);
    return result;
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
