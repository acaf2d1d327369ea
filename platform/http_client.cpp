// HTTP POST on libcurl with OpenSSL: the request, the mapping of libcurl's
// failures to internet error codes, and the certificate check with its
// per-request pin of an accepted certificate.
#include "platform/http_client.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

// HttpPost builds one libcurl handle per call, runs it to the end in the calling thread and turns
// the outcome into an internet error code and a filled reply. For https, SslContextCallback
// attaches the call's VerifyState to the SSL_CTX, VerifyCallback records in it what OpenSSL found,
// and MapCurlError reads it afterwards to tell one certificate problem from another. The leafDer
// of a reply that failed this way can go through MakeHttpCertificatePin, and a later request
// carries the pin. The trust file path is shared between calls: this mutex guards it, and each
// request works on its own copy.
std::mutex g_settingsMutex;
std::string g_trustFile;
// The connect time-out, and the stall time-out: no byte received for that
// long ends a request.
constexpr int kConnectSeconds = 30;
constexpr int kStallSeconds = 60;

// Threads that arrive together wait here until the first has finished the set-up, so none creates
// a handle before it is done.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the certificate check of one request saw.
struct VerifyState {
    // Borrowed from the request, so it must stay alive until HttpPost returns; null forgives
    // nothing.
    const HttpCertificatePin* pin = nullptr;
    std::string trustFile;
    int firstError = X509_V_OK;  // first verification error not forgiven
    std::string leafDer;
    std::string subject;
};

// The slot number is reserved once for the process. Storing and fetching the state must both use
// it, or VerifyCallback finds no state and falls back to OpenSSL's own verdict.
int VerifyStateIndex()
{
    static int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Encodes in two passes: the first, without a buffer, gives the length and the second writes.
// i2d_X509 advances the pointer it is given, hence the separate p. A null or unencodable
// certificate gives an empty string.
std::string CertDer(X509* cert)
{
    std::string der;
    if (!cert) return der;
    int n = i2d_X509(cert, nullptr);
    if (n <= 0) return der;
    der.resize(size_t(n));
    auto* p = reinterpret_cast<unsigned char*>(der.data());
    i2d_X509(cert, &p);
    return der;
}

// OpenSSL calls this during the chain check, possibly several times per handshake, with
// preverifyOk 0 for a problem. Returning 1 lets the check go on, 0 ends the handshake.
int VerifyCallback(int preverifyOk, X509_STORE_CTX* ctx)
{
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (!ssl) return preverifyOk;
    auto* state = static_cast<VerifyState*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), VerifyStateIndex()));
    if (!state) return preverifyOk;
    X509* leaf = X509_STORE_CTX_get0_cert(ctx);
    // The leaf is recorded before the verdict is looked at, because a chain that passes here can
    // still fail libcurl's later host name check, and the caller needs the certificate then too.
    if (state->leafDer.empty() && leaf) {
        state->leafDer = CertDer(leaf);
        char name[256];
        X509_NAME_oneline(X509_get_subject_name(leaf), name, sizeof name);
        state->subject = name;
    }
    if (preverifyOk) return 1;
    // The problem is forgiven only for the very certificate the user accepted.
    if (state->pin && !state->pin->empty() && leaf && CertDer(leaf) == state->pin->leafDer) {
        // The comparison is with the leaf even when the problem lies with an issuer further up.
        // The error must be cleared as well: libcurl reads the stored verify result after the
        // handshake and would still refuse the connection.
        X509_STORE_CTX_set_error(ctx, X509_V_OK);
        return 1;
    }
    if (state->firstError == X509_V_OK) state->firstError = X509_STORE_CTX_get_error(ctx);
    return 0;
}

// libcurl calls this once its own set-up of the context is done, so the callback set here is the
// one that stays. The state lives on HttpPost's stack and is not owned by the context.
CURLcode SslContextCallback(CURL*, void* sslctx, void* userptr)
{
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    auto* state = static_cast<VerifyState*>(userptr);
    if (!state->trustFile.empty())
        X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), state->trustFile.c_str());
    SSL_CTX_set_ex_data(ctx, VerifyStateIndex(), state);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, VerifyCallback);
    return CURLE_OK;
}

struct Sink {
    std::string* body;
    size_t max;
    bool overflow = false;
};

// Returning less than was offered makes libcurl stop with CURLE_WRITE_ERROR; the overflow flag
// tells MapCurlError why. With max 1000 and 900 bytes held, a block of 100 is taken and one of 101
// is refused whole, leaving the 900 in the body.
size_t WriteCallback(char* data, size_t size, size_t count, void* userp)
{
    auto* sink = static_cast<Sink*>(userp);
    size_t n = size * count;
    if (sink->body->size() + n > sink->max) {
        sink->overflow = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

DWORD CertificateError(int x509Error)
{
    switch (x509Error) {
    case X509_V_OK:  // chain fine: the host name check failed
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    default:
        // Self-signed certificates and unknown issuers end here, with every other chain problem.
        return ERROR_INTERNET_INVALID_CA;
    }
}

DWORD MapCurlError(CURLcode code, long osErrno, const VerifyState& verify, bool overflow)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION:
        return CertificateError(verify.firstError);
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        // The server showed another key than the pinned one. This code is among those for which
        // HttpPost hands back the leaf, so the caller gets the new certificate.
        return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
        // A handshake ended by our own check is a certificate problem.
        if (verify.firstError != X509_V_OK) return CertificateError(verify.firstError);
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return osErrno == ECONNRESET || osErrno == EPIPE ? ERROR_INTERNET_CONNECTION_RESET
                                                          : ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
        return ERROR_INTERNET_OUT_OF_HANDLES;
    case CURLE_WRITE_ERROR:
        return overflow ? ERROR_INTERNET_INTERNAL_ERROR : ERROR_INTERNET_CONNECTION_ABORTED;
    default:  // a cut reply (CURLE_PARTIAL_FILE) and anything else
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

}  // namespace

// Null removes the extra file. Requests already running keep the path they copied.
void SetHttpTrustFile(const char* pemFile)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_trustFile = pemFile ? pemFile : "";
}

// The pin is written only on success. X509_get_X509_PUBKEY returns a pointer into the certificate,
// so only the certificate itself is freed.
bool MakeHttpCertificatePin(const std::string& leafDer, bool nameMismatch, HttpCertificatePin* pin)
{
    const auto* p = reinterpret_cast<const unsigned char*>(leafDer.data());
    X509* cert = d2i_X509(nullptr, &p, long(leafDer.size()));
    if (!cert) return false;
    int n = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), nullptr);
    bool ok = n > 0;
    if (ok) {
        std::string spki(size_t(n), '\0');
        auto* q = reinterpret_cast<unsigned char*>(spki.data());
        i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), &q);
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(spki.data()), spki.size(), digest);
        unsigned char b64[64] = {};
        // The 32 digest bytes become 44 base64 characters and a terminating zero, 45 bytes in all,
        // which fits the buffer.
        EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
        pin->leafDer = leafDer;
        pin->publicKeySha256 = std::string("sha256//") + reinterpret_cast<char*>(b64);
        pin->nameMismatch = nameMismatch;
    }
    X509_free(cert);
    return ok;
}

DWORD HttpPost(const HttpPostRequest& request, HttpPostReply* reply)
{
    GlobalInit();
    *reply = HttpPostReply();
    CURL* curl = curl_easy_init();
    if (!curl) return ERROR_INTERNET_OUT_OF_HANDLES;

    VerifyState verify;
    verify.pin = request.pin;
    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        verify.trustFile = g_trustFile;
    }

    // An address with a colon is an IPv6 literal and goes in brackets.
    std::string host = request.host.find(':') != std::string::npos ? "[" + request.host + "]" : request.host;
    std::string url = std::string(request.secure ? "https://" : "http://") + host + ":" +
                      std::to_string(request.port) + request.path;
    curl_slist* headers = nullptr;
    std::string contentType = "Content-Type: " + request.contentType;
    if (!request.contentType.empty()) headers = curl_slist_append(headers, contentType.c_str());
    headers = curl_slist_append(headers, "Expect:");  // the body goes at once

    Sink sink{&reply->body, request.maxReply};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for time-outs, which would disturb a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so it must stay valid until the transfer ends. An empty body
    // is passed as "" because a null pointer would make libcurl ask its read callback for the
    // data.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.bodyLength ? request.body : "");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.bodyLength));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(kConnectSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(kStallSeconds));
    if (request.timeoutMs > 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
        // The connect limit never exceeds the whole limit: 5000 ms lowers it to 5 seconds, while
        // 45000 ms leaves it at 30.
        if (request.timeoutMs < kConnectSeconds * 1000)
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeoutMs));
    }
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (request.secure) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, SslContextCallback);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &verify);
        // The TLS session of an accepted certificate is not reused elsewhere.
        curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        if (request.pin && !request.pin->empty() && request.pin->nameMismatch) {
            // The user accepted this certificate for a host it does not name:
            // the name check gives way to the exact key of that certificate.
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
            // VerifyCallback compares the pin only after a chain problem, so with the name check
            // off a different certificate with a valid chain would pass it. The key pin turns that
            // one away.
            curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, request.pin->publicKeySha256.c_str());
        }
    }

    CURLcode code = curl_easy_perform(curl);
    long osErrno = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
    DWORD error = MapCurlError(code, osErrno, verify, sink.overflow);
    // The status is set only on success; after an error the body may still hold the part that had
    // arrived.
    if (error == 0) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply->status);
    if (error == ERROR_INTERNET_INVALID_CA || error == ERROR_INTERNET_SEC_CERT_DATE_INVALID ||
        error == ERROR_INTERNET_SEC_CERT_CN_INVALID) {
        reply->leafDer = verify.leafDer;
        reply->subject = verify.subject;
    }
    // libcurl may leave the buffer empty, and the general text for the code stands in; after a
    // success this is its "no error" text.
    reply->detail = errorText[0] ? errorText : curl_easy_strerror(code);
    // libcurl uses the header list without copying it, so it is freed only after the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return error;
}
