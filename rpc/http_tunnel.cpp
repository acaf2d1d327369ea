// The tunnel's framing helpers, request set-up, status mapping, browser
// check and the general-purpose POST.
#include "rpc/http_tunnel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string.h>
#include <mutex>
#include <thread>

#include "common/registry.h"
#include "platform/message_box.h"
#include "platform/system_messages.h"
#include "rpc/endpoint_ports.h"

namespace {

// Builds the tunnel's HTTP requests and takes their replies apart. CreateHttpConnection makes a
// connection and request pair, the write functions fill the body, EndRequest posts it and keeps
// the whole reply, and the read functions walk through that reply from front to back. The first
// failure stays in the request, so a caller may do several reads and check Error() once. DoHttp
// runs its own POST in a retry loop steered by the status mapping. This mutex guards the ports and
// the certificate handler.
std::mutex g_tunnelSettingsMutex;
int g_httpPort = 80;
int g_httpsPort = 443;
bool g_tunnelPortsSet = false;  // set by SetHttpTunnelPorts: then the machine setting is not read
HttpCertificateErrorHandler g_certificateHandler = nullptr;
void* g_certificateContext = nullptr;

std::mutex g_browserMutex;
int g_browserAnswer = -1;  // -1 not yet computed

void Append(CHttpTunnelRequest* request, const void* p, size_t n)
{
    if (request->Error() || n == 0) return;
    // The body may carry a secret (a logon's password): when it must grow,
    // the bytes it leaves behind are wiped.
    std::string& body = request->body;
    // Growing by hand keeps append from reallocating, which would free the old bytes unwiped. With
    // capacity 100, 90 bytes held and 20 to add, the new room is max(110, 200) = 200; after the
    // swap, room holds and frees the wiped buffer.
    if (body.capacity() < body.size() + n) {
        std::string room;
        room.reserve(std::max(body.size() + n, 2 * body.capacity()));
        room.assign(body);
        explicit_bzero(body.data(), body.size());
        body.swap(room);
    }
    body.append(static_cast<const char*>(p), n);
}

void SleepMs(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

DWORD CHttpTunnelRequest::EndRequest(CHttpTunnelConnection* connection)
{
    // A recorded failure is returned without sending, so a repeat needs Reset first. The body is
    // left in place and can be sent again.
    if (m_error) return m_error;
    HttpPostRequest post;
    post.host = connection->host;
    post.port = connection->port;
    post.path = path;
    post.secure = connection->secure;
    post.userAgent = connection->userAgent;
    post.contentType = "application/vorrin";
    post.body = body.data();
    post.bodyLength = body.size();
    post.maxReply = maxReply;
    post.timeoutMs = timeoutMs;
    post.pin = &connection->pin;
    m_pos = 0;
    // The reply is kept even when HttpPost fails: the binding exchange reads the certificate's
    // subject and leafDer from it.
    m_error = HttpPost(post, &m_reply);
    m_status = m_error ? 0 : m_reply.status;
    return m_error;
}

void CHttpTunnelRequest::Read(void* p, size_t n)
{
    if (n == 0) return;
    // m_pos never passes the end of the body, so the subtraction cannot wrap. With 10 bytes and
    // m_pos at 6, n = 4 succeeds; n = 5 fails, zeroes the whole of p and leaves m_pos at 6.
    if (m_error || m_reply.body.size() - m_pos < n) {
        Fail(ERROR_INTERNET_INTERNAL_ERROR);
        std::memset(p, 0, n);
        return;
    }
    std::memcpy(p, m_reply.body.data() + m_pos, n);
    m_pos += n;
}

// A missing carriage return or a line over kHttpLineMax fails the request and leaves text empty.
// From "-434\r\n7\r\n" the first call finds the return at 4 and moves m_pos to 6. A return as the
// last byte puts m_pos at the body's end, the bound that Read relies on.
void CHttpTunnelRequest::ReadLine(std::string* text)
{
    text->clear();
    if (m_error) return;
    const std::string& b = m_reply.body;
    size_t cr = b.find('\r', m_pos);
    if (cr == std::string::npos || cr - m_pos > size_t(kHttpLineMax)) {
        Fail(ERROR_INTERNET_INTERNAL_ERROR);
        return;
    }
    text->assign(b, m_pos, cr - m_pos);
    // The byte after the carriage return (the line feed) is dropped.
    m_pos = cr + 1 < b.size() ? cr + 2 : cr + 1;
}

void CHttpTunnelRequest::Reset()
{
    m_reply = HttpPostReply();
    m_pos = 0;
    m_status = 0;
    m_error = 0;
}

unsigned long CreateHttpConnection(CRpcInternetSession* session, CHttpTunnelConnection*& connection,
                                   CHttpTunnelRequest*& request, const char* host, const char* path, BOOL verbose,
                                   BOOL secure, int port)
{
    // Both outputs are overwritten without being freed, so the caller passes pointers that own
    // nothing.
    connection = nullptr;
    request = nullptr;
    DWORD error = 0;
    if (!session) error = ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    else if (!host || !*host) error = ERROR_INTERNET_NAME_NOT_RESOLVED;
    else if (!path || path[0] != '/') error = ERROR_INTERNET_INVALID_URL;
    if (error) {
        if (verbose) ReportInternetError(error);
        return error;
    }
    connection = new CHttpTunnelConnection;
    connection->host = host;
    connection->secure = secure != 0;
    connection->port = secure ? GetHttpTunnelPort(TRUE) : port;
    connection->userAgent = static_cast<const char*>(session->strUserAgent);
    request = new CHttpTunnelRequest;
    request->path = path;
    request->connection = connection;
    return 0;
}

void FreeHttpConnection(CHttpTunnelConnection*& connection, CHttpTunnelRequest*& request)
{
    // The wipe has to come before delete, which would otherwise give back the memory with the body
    // still in it.
    if (request) explicit_bzero(request->body.data(), request->body.size());
    delete request;
    delete connection;
    request = nullptr;
    connection = nullptr;
}

// Null or empty text still gives a line, so the lines after it keep their place in the body.
void WriteHttpInputLine(CHttpTunnelRequest* request, const char* text)
{
    if (text && *text) Append(request, text, std::strlen(text));
    Append(request, "\n", 1);
}

void WriteHttpInputLine(CHttpTunnelRequest* request, int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(number));
    WriteHttpInputLine(request, text);
}

void WriteHttpInputULongLine(CHttpTunnelRequest* request, uint32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", unsigned(number));
    WriteHttpInputLine(request, text);
}

void WriteHttpBytes(CHttpTunnelRequest* request, const void* p, int size)
{
    if (size <= 0) return;
    Append(request, p, size_t(size));
    if (size == 1) Append(request, "a", 1);
}

// Counts what WriteHttpInputLine would add, its line feed included: "abc" gives 4, null gives 1.
// The two must change together.
int HttpInputLength(const char* text) { return int(text ? std::strlen(text) : 0) + 1; }

int HttpInputLength(int32_t number)
{
    char text[16];
    return std::snprintf(text, sizeof text, "%d", int(number)) + 1;
}

int HttpInputULongLength(uint32_t number)
{
    char text[16];
    return std::snprintf(text, sizeof text, "%u", unsigned(number)) + 1;
}

void ReadHttpOutputLine(CHttpTunnelRequest* request, CString& text)
{
    std::string line;
    request->ReadLine(&line);
    text = line.c_str();
}

void ReadHttpOutputLine(CHttpTunnelRequest* request, char* buffer)
{
    std::string line;
    request->ReadLine(&line);  // at most 255 characters: fits the caller's 256
    std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = 0;
}

void ReadHttpOutputLine(CHttpTunnelRequest* request, int32_t* number)
{
    // A failed read leaves the line empty and so yields 0, the same as a real 0; callers tell them
    // apart by Error().
    std::string line;
    request->ReadLine(&line);
    // Signed decimal: blanks skipped, stops at the first non-digit, no digits 0.
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
    // Gathered in 64 bits and cut to the low 32: "4294967295" gives -1, the same bits as the
    // unsigned value, while a larger number is held at 2^32 and ends as 0.
    int64_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > int64_t(1) << 32) value = int64_t(1) << 32;  // no overflow on long digit runs
    }
    if (negative) value = -value;
    *number = int32_t(uint32_t(uint64_t(value)));
}

void ReadHttpBytes(CHttpTunnelRequest* request, void* p, int size)
{
    if (size > 0) request->Read(p, size_t(size));
}

int IsUsableBrowserVersion(const char* version)
{
    if (!version) return 0;
    int a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(version, "%d.%d.%d.%d", &a, &b, &c, &d) != 4) return 0;
    return a > 4 || (a == 4 && b > 70);
}

int CheckIEVersion()
{
    std::lock_guard<std::mutex> lock(g_browserMutex);
    if (g_browserAnswer >= 0) return g_browserAnswer;
    // The HTTP component is built in; the version value, when an installation
    // sets it, can still declare it unusable.
    CRegistry key("SOFTWARE\\Microsoft\\Internet Explorer", HKEY_LOCAL_MACHINE, 0, 1);
    CString version;
    if (key.GetOpened() && key.GetValue("Version", version)) {
        if (version.GetLength() > 1024) version = version.Left(1024);
        g_browserAnswer = IsUsableBrowserVersion(version);
    } else {
        g_browserAnswer = 1;
    }
    return g_browserAnswer;
}

void ResetIEVersionCheck()
{
    std::lock_guard<std::mutex> lock(g_browserMutex);
    g_browserAnswer = -1;
}

long HTTPErrorToKVError(long httpStatus)
{
    switch (httpStatus) {
    case 400: return -437;
    case 404: return -436;
    case 405: return -435;
    case 500: return -434;
    case 503: return -433;
    default: return httpStatus;
    }
}

// Codes without a case keep their number, and IsInternetError still recognises those in
// 12001-12174. Two errors share -427, so the exchanges keep the raw code apart in
// m_dwLastInternetError.
long InternetErrorToKVError(unsigned long internetError)
{
    switch (internetError) {
    case 2: return -426;
    case ERROR_INTERNET_TIMEOUT: return -465;
    case ERROR_INTERNET_CANNOT_CONNECT: return -427;
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: return -427;
    case ERROR_INTERNET_CONNECTION_RESET: return -464;
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR: return -425;
    default: return long(internetError);
    }
}

int IsInternetError(long status)
{
    return (status >= 400 && status <= 599) || (status >= 12001 && status <= 12174) || status == -420 ||
           (status >= -429 && status <= -424) || (status >= -439 && status <= -433) || status == -464 ||
           status == -465;
}

int IsRetryableInternetError(long status)
{
    // These four statuses end the attempts at once: -439, for one, means that CheckIEVersion said
    // no, which a repeat would not change.
    if (status == -424 || status == -425 || status == -426 || status == -439) return 0;
    return IsInternetError(status);
}

void SetHttpTunnelPorts(int httpPort, int httpsPort)
{
    std::lock_guard<std::mutex> lock(g_tunnelSettingsMutex);
    // An out-of-range port falls back to the default but still counts as set:
    // SetHttpTunnelPorts(0, 8443) gives 80 and 8443, and the machine setting is not consulted from
    // then on.
    g_httpPort = httpPort > 0 && httpPort < 65536 ? httpPort : 80;
    g_httpsPort = httpsPort > 0 && httpsPort < 65536 ? httpsPort : 443;
    g_tunnelPortsSet = true;
}

int GetHttpTunnelPort(BOOL secure)
{
    {
        std::lock_guard<std::mutex> lock(g_tunnelSettingsMutex);
        if (g_tunnelPortsSet) return secure ? g_httpsPort : g_httpPort;
    }
    if (int port = GetMachineTunnelPort(secure != FALSE)) return port;
    return secure ? 443 : 80;
}

void SetHttpCertificateErrorHandler(HttpCertificateErrorHandler handler, void* context)
{
    // Handler and context change under one lock so that a reader gets a matching pair. The binding
    // exchange calls the handler after the lock is released, so a replaced context may still be in
    // use.
    std::lock_guard<std::mutex> lock(g_tunnelSettingsMutex);
    g_certificateHandler = handler;
    g_certificateContext = context;
}

void GetHttpCertificateErrorHandler(HttpCertificateErrorHandler* handler, void** context)
{
    std::lock_guard<std::mutex> lock(g_tunnelSettingsMutex);
    *handler = g_certificateHandler;
    *context = g_certificateContext;
}

void ReportInternetError(DWORD error)
{
    const char* text = LookupSystemMessage(error);
    CString message;
    if (text && *text) message = text;
    else message.Format("Internet error %u", unsigned(error));
    ShowMessageBox(nullptr, message, "Error", MB_OK | MB_ICONERROR);
}

unsigned long DoHttp(CRpcInternetSession*& session, const void* data, int dataLength, void* reply, int replyLength,
                     const char* host, const char* path, BOOL verbose, BOOL secure, int port)
{
    if (!CheckIEVersion()) return static_cast<unsigned long>(-439L);
    if (!session) {
        // The new session goes to the caller through the reference and stays there after the call,
        // on failure too, for later calls to reuse.
        session = new CRpcInternetSession;
        session->strUserAgent = "ZavHttpClient";
        session->dwContext = 1;
    }
    const int attempts = 10;
    long result = 0;
    // Only the tenth attempt may show an error box; a failure that ends the loop sooner is told by
    // the return value alone. A lasting 503 becomes -433, which is retryable, and so leads to ten
    // posts.
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        bool last = attempt == attempts;
        CHttpTunnelConnection* connection = nullptr;
        CHttpTunnelRequest* request = nullptr;
        DWORD opened = CreateHttpConnection(session, connection, request, host, path, verbose && last, secure, port);
        if (opened) {
            result = InternetErrorToKVError(opened);
        } else {
            if (dataLength > 0 && data) Append(request, data, size_t(dataLength));
            if (replyLength > 0) request->maxReply = size_t(replyLength) + 65536;
            DWORD error = request->EndRequest(connection);
            if (error) {
                result = InternetErrorToKVError(error);
                if (verbose && last) ReportInternetError(error);
            } else if (request->Status() != 200) {
                result = HTTPErrorToKVError(request->Status());
            } else {
                result = 0;
                if (replyLength > 0 && reply) {
                    // One read of at most the buffer's length, then a NUL.
                    const std::string& body = request->Reply().body;
                    size_t n = body.size() < size_t(replyLength) ? body.size() : size_t(replyLength);
                    std::memcpy(reply, body.data(), n);
                    static_cast<char*>(reply)[n] = 0;
                }
            }
            FreeHttpConnection(connection, request);
        }
        if (last || !IsRetryableInternetError(result)) break;
        SleepMs(50);
        if (attempt == 1) {
            // The copy is made from the old session and so must come before the delete; the
            // caller's pointer then follows. This happens once, after the first failed attempt.
            auto* renewed = new CRpcInternetSession(*session);
            delete session;
            session = renewed;
        }
    }
    return static_cast<unsigned long>(result);
}

unsigned long DoHttp(CRpcInternetSession*& session, const char* host, const char* path, BOOL verbose, BOOL secure,
                     int port)
{
    return DoHttp(session, nullptr, 0, nullptr, 0, host, path, verbose, secure, port);
}
