// The transcoder proxy's methods: each hands its arguments to the services'
// call pattern with the transcoder table.
#include "rpc/transcoder_rpc_connection.h"

#include "rpc/service_call.h"
#include "rpc/transcoder_procedures.h"

CTranscoderRpcConnection::CTranscoderRpcConnection(const char* networkAddress, const char* protocol)
    : CClientRpcConnection(CLIENT_TYPE_TRANSCODER, protocol, networkAddress, nullptr)
{
}

CTranscoderRpcConnection::~CTranscoderRpcConnection() = default;

long CTranscoderRpcConnection::Testit()
{
    return CallService(*this, TranscoderServiceTable, kTranscoderTestit);
}

long CTranscoderRpcConnection::RedirectSinkTo(const char* p1)
{
    return CallService(*this, TranscoderServiceTable, kTranscoderRedirectSinkTo, p1);
}

long CTranscoderRpcConnection::TranscodeFile(const char* p1, const char* p2, const char* p3)
{
    return CallService(*this, TranscoderServiceTable, kTranscoderTranscodeFile, p1, p2, p3);
}

long CTranscoderRpcConnection::EncryptFileA(const char* file, unsigned char* buffer, LONG n)
{
    return CallService(*this, TranscoderServiceTable, kTranscoderEncryptFileA, file, buffer, n);
}

long CTranscoderRpcConnection::DecryptFileA(const char* file, unsigned char* buffer, LONG n)
{
    return CallService(*this, TranscoderServiceTable, kTranscoderDecryptFileA, file, buffer, n);
}

long CTranscoderRpcConnection::TranscodeFileInPlace(const char* p1, const char* p2)
{
    return CallService(*this, TranscoderServiceTable, kTranscoderTranscodeFileInPlace, p1, p2);
}
