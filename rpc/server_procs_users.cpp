// The server connection's procedures for users, passwords and the server's
// identity and time that do more than the one call of their row (the
// others are generated from rpc/main_interface.idl; main_delivery.cpp
// delivers the out values only from a successful call, so that a failure
// leaves the caller's own values, its presets, in place).
#include "rpc/server_rpc_connection.h"

#include <cstring>

#include "common/timestamp.h"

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

long CServerRpcConnection::GetSQLLoginAndPasswordStrings(char* login, char* password)
{
    char* texts[] = {login, password};
    return CallTextAnswers(kOpGetSQLLoginAndPasswordStrings, texts, 2);
}

long CServerRpcConnection::GetServerUUID(char* uuid)
{
    char* texts[] = {uuid};
    return CallTextAnswers(kOpGetServerUUID, texts, 1);
}

long CServerRpcConnection::GetServerName(char* name)
{
    char* texts[] = {name};
    return CallTextAnswers(kOpGetServerName, texts, 1);
}
