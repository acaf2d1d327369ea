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
    return CallServiceProcedure(*this, TranscoderServiceTable, kTranscoderTestit, nullptr);
}

long CTranscoderRpcConnection::RedirectSinkTo(const char* p1)
{
    void* args[] = {const_cast<char*>(p1)};
    return CallServiceProcedure(*this, TranscoderServiceTable, kTranscoderRedirectSinkTo, args);
}

long CTranscoderRpcConnection::TranscodeFile(const char* p1, const char* p2, const char* p3)
{
    void* args[] = {const_cast<char*>(p1), const_cast<char*>(p2), const_cast<char*>(p3)};
    return CallServiceProcedure(*this, TranscoderServiceTable, kTranscoderTranscodeFile, args);
}

long CTranscoderRpcConnection::EncryptFileA(const char* file, unsigned char* buffer, LONG n)
{
    void* args[] = {const_cast<char*>(file), buffer, &n};
    return CallServiceProcedure(*this, TranscoderServiceTable, kTranscoderEncryptFileA, args);
}

long CTranscoderRpcConnection::DecryptFileA(const char* file, unsigned char* buffer, LONG n)
{
    void* args[] = {const_cast<char*>(file), buffer, &n};
    return CallServiceProcedure(*this, TranscoderServiceTable, kTranscoderDecryptFileA, args);
}

long CTranscoderRpcConnection::TranscodeFileInPlace(const char* p1, const char* p2)
{
    void* args[] = {const_cast<char*>(p1), const_cast<char*>(p2)};
    return CallServiceProcedure(*this, TranscoderServiceTable, kTranscoderTranscodeFileInPlace, args);
}
