// The HTTP tunnel through the server's web extension: the framing of its
// request and reply bodies (text lines and raw parameter bytes), the request
// set-up, the mapping of internet and HTTP failures to status codes, the
// browser check and the general-purpose POST.  The exchanges of a connection
// (bind, call, release) are in http_tunnel_exchange.cpp.
#pragma once

#include <string>

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/http_client.h"
#include "platform/wintypes.h"
#include "rpc/client_rpc_connection.h"

// The web extension's path and the queries.
constexpr const char* kHttpTunnelExtension = "/tmv/isapi/ZavIsapi.dll";
constexpr int kHttpLineMax = 255;  // characters of one reply line

// The open connection of one exchange: host, port and transfer settings.
class ZAV_API CHttpTunnelConnection {
public:
    std::string host;
    int port = 80;
    bool secure = false;
    std::string userAgent;
    HttpCertificatePin pin;  // the certificate accepted for this connection
};

// One POST request: the body is written first (its length is known before
// it is sent), then EndRequest sends it and receives the whole reply, which
// the read functions take apart.  A failure sticks: later writes and reads
// do nothing (reads give zeros) and Error() tells it.
class ZAV_API CHttpTunnelRequest {
public:
    std::string path;
    std::string body;
    // The largest reply accepted; the call exchange sets it from its out bytes.
    size_t maxReply = 1 << 20;
    // The longest the whole request may take (0: no bound of its own).
    int timeoutMs = 0;
    // The connection the request was opened on.
    CHttpTunnelConnection* connection = nullptr;

    // Sends the body: 0 or the internet error.  Status() is then the HTTP status.
    DWORD EndRequest(CHttpTunnelConnection* connection);
    long Status() const { return m_status; }
    DWORD Error() const { return m_error; }
    void Fail(DWORD error)
    {
        if (!m_error) m_error = error;
    }
    // Reads exactly n reply bytes into p; a shorter reply fails with 12004.
    void Read(void* p, size_t n);
    // Reads one line of at most 255 characters up to its carriage return.
    void ReadLine(std::string* text);
    const HttpPostReply& Reply() const { return m_reply; }
    // Forgets the reply and the failure, for the body to be sent again.
    void Reset();

private:
    HttpPostReply m_reply;
    size_t m_pos = 0;
    long m_status = 0;
    DWORD m_error = 0;
};

// Opens the connection and request (port 443 and secure transfer when the
// secure flag is set, else the given port); 0, or the internet error with
// both outputs empty.
ZAV_API unsigned long CreateHttpConnection(CRpcInternetSession* session, CHttpTunnelConnection*& connection,
                                           CHttpTunnelRequest*& request, const char* host, const char* path,
                                           BOOL verbose, BOOL secure, int port);
ZAV_API void FreeHttpConnection(CHttpTunnelConnection*& connection, CHttpTunnelRequest*& request);

ZAV_API void WriteHttpInputLine(CHttpTunnelRequest* request, const char* text);
ZAV_API void WriteHttpInputLine(CHttpTunnelRequest* request, int32_t number);
ZAV_API void WriteHttpInputULongLine(CHttpTunnelRequest* request, uint32_t number);
// Direction-0 bytes: nothing for size 0 or less, the byte and 'a' for size 1.
ZAV_API void WriteHttpBytes(CHttpTunnelRequest* request, const void* p, int size);
ZAV_API int HttpInputLength(const char* text);
ZAV_API int HttpInputLength(int32_t number);
ZAV_API int HttpInputULongLength(uint32_t number);
ZAV_API void ReadHttpOutputLine(CHttpTunnelRequest* request, CString& text);
// The caller's buffer has room for 256 characters.
ZAV_API void ReadHttpOutputLine(CHttpTunnelRequest* request, char* buffer);
ZAV_API void ReadHttpOutputLine(CHttpTunnelRequest* request, int32_t* number);
ZAV_API void ReadHttpBytes(CHttpTunnelRequest* request, void* p, int size);

// 1 when the browser component is usable (see http_tunnel.cpp).
ZAV_API int CheckIEVersion();
// The version rule on one version text: 1 usable, 0 not.
ZAV_API int IsUsableBrowserVersion(const char* version);
// Forgets the remembered answer of CheckIEVersion (tests).
ZAV_API void ResetIEVersionCheck();

ZAV_API unsigned long DoHttp(CRpcInternetSession*& session, const void* data, int dataLength, void* reply,
                             int replyLength, const char* host, const char* path, BOOL verbose, BOOL secure,
                             int port);
ZAV_API unsigned long DoHttp(CRpcInternetSession*& session, const char* host, const char* path, BOOL verbose,
                             BOOL secure, int port);

ZAV_API long HTTPErrorToKVError(long httpStatus);
ZAV_API long InternetErrorToKVError(unsigned long internetError);
ZAV_API int IsInternetError(long status);
ZAV_API int IsRetryableInternetError(long status);

// The ports the tunnel uses for plain and secure connections: those set
// here, else the machine setting (rpc/endpoint_ports.h), else 80 and 443.
ZAV_API void SetHttpTunnelPorts(int httpPort, int httpsPort);
ZAV_API int GetHttpTunnelPort(BOOL secure);

// The answer to a certificate problem of a tunnel binding: the internet
// error (12045, 12037 or 12038), the host and the certificate's subject.
// 0 accepts the certificate for this connection and repeats the exchange,
// 12032 repeats it without accepting, 1223 cancels (-448); any other answer
// ends the binding with the certificate error.  Without a handler the
// binding ends with the certificate error.
typedef DWORD (*HttpCertificateErrorHandler)(DWORD internetError, const char* host, const char* subject,
                                             void* context);
ZAV_API void SetHttpCertificateErrorHandler(HttpCertificateErrorHandler handler, void* context);
constexpr DWORD kCertificateAnswerAccept = 0;
constexpr DWORD kCertificateAnswerRetry = 12032;
constexpr DWORD kCertificateAnswerCancel = 1223;

void GetHttpCertificateErrorHandler(HttpCertificateErrorHandler* handler, void** context);

// Reports an internet failure to the user (the verbose flag's error box).
void ReportInternetError(DWORD error);
