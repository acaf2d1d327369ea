// One HTTP POST on libcurl, with its failures given as WinInet-style
// internet error codes (ERROR_INTERNET_* of wintypes.h).  Certificate
// verification is always on; a certificate that the user has accepted can be
// pinned for the requests that carry the pin (and only for those).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/wintypes.h"

// A server certificate that the user accepted despite a problem: the exact
// leaf certificate (DER) and whether its name did not match the host.
struct HttpCertificatePin {
    std::string leafDer;
    std::string publicKeySha256;  // "sha256//<base64>" of the leaf's public key
    bool nameMismatch = false;
    bool empty() const { return leafDer.empty(); }
};

struct HttpPostRequest {
    std::string host;  // name or address, no scheme
    int port = 80;
    std::string path;  // starts with '/'
    bool secure = false;
    std::string userAgent;
    std::string contentType;  // sent as Content-Type
    const void* body = nullptr;
    size_t bodyLength = 0;
    size_t maxReply = 1 << 20;  // a longer reply ends the request (12004)
    int timeoutMs = 0;          // the whole request, connect to last byte (12002); 0: none of its own
    const HttpCertificatePin* pin = nullptr;
};

struct HttpPostReply {
    long status = 0;    // HTTP status when a reply came
    std::string body;   // the reply's body
    // On a certificate problem: the server's leaf certificate and its subject.
    std::string leafDer;
    std::string subject;
    std::string detail;  // libcurl's text of the failure, for logs
};

// Performs the request: 0 when a reply came (whatever its HTTP status), else
// the internet error (12029 cannot connect, 12002 time-out, 12031 reset,
// 12152 invalid reply, 12157 secure channel, 12045 untrusted certificate,
// 12037 certificate date, 12038 certificate name, 12004 otherwise).
ZAV_API DWORD HttpPost(const HttpPostRequest& request, HttpPostReply* reply);

// Makes a pin from a leaf certificate in DER; false when it cannot be read.
ZAV_API bool MakeHttpCertificatePin(const std::string& leafDer, bool nameMismatch, HttpCertificatePin* pin);

// The process-wide extra file of trusted authorities in PEM (besides the
// system's).
ZAV_API void SetHttpTrustFile(const char* pemFile);
