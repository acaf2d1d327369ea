// CTranscoderRpcConnection: the client of the transcoder service (client
// type 10), which transcodes, encrypts and decrypts files named by path.
// The service has no tunnel path: on a connection configured for HTTP or
// HTTPS every method answers -415 ("Unsupported operation.") without a
// call.  Otherwise each method runs the services' call pattern
// (rpc/service_call.h).
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

class ZAV_API CTranscoderRpcConnection : public CClientRpcConnection {
public:
    // The endpoint comes from the endpoint table for type 10 and `protocol`.
    explicit CTranscoderRpcConnection(const char* networkAddress = nullptr, const char* protocol = nullptr);
    CTranscoderRpcConnection(const CTranscoderRpcConnection&) = delete;
    ~CTranscoderRpcConnection() override;

    // Procedures 0-5.
    long Testit();
    long RedirectSinkTo(const char* p1);
    long TranscodeFile(const char* p1, const char* p2, const char* p3);
    // The n bytes of buffer are sent and replaced by those the service
    // answers.
    long EncryptFileA(const char* file, unsigned char* buffer, LONG n);
    long DecryptFileA(const char* file, unsigned char* buffer, LONG n);
    long TranscodeFileInPlace(const char* p1, const char* p2);
};
