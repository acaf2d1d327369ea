// The tunnel's exchanges: the attempt loop with session renewal, the
// binding exchange with its certificate-error loop, the call and the release.
#include "rpc/http_tunnel_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/client_log.h"
#include "common/seh_exception.h"
#include "platform/seh.h"
#include "rpc/binding_slot.h"
#include "rpc/http_tunnel.h"
#include "rpc/wire_privacy.h"

// Per connection: one exchange at a time.  The certificate the user
// accepted belongs to the connection's binding slot, so that the copies
// that borrow the binding (the remote database channel) pass with it too.
struct CHttpTunnelState {
    std::mutex exchange;
    // The last exchange ended at its deadline without an answer (guarded
    // by `exchange`).
    bool lastTimedOut = false;
};

namespace {

std::mutex g_stateMutex;
thread_local int t_lastAttempts = 0;

constexpr long kCertificateCancelled = -448;
constexpr long kNoBrowser = -439;
constexpr long kExceptionInCall = -314;
constexpr long kSecureChannelRequired = -424;  // "A Secure SSL connection is required. ..."
// A release after an exchange that timed out: the server that did not
// answer then is given this long, not a whole deadline more.
constexpr int kReleaseAfterTimeOutMs = 1000;

enum Query { kBind, kCall, kFree };
const char* const kQueryNames[] = {"ServerBinding2", "ServerRpc2", "ServerFree2"};

void SleepMs(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool IsCertificateError(DWORD e)
{
    return e == ERROR_INTERNET_INVALID_CA || e == ERROR_INTERNET_SEC_CERT_DATE_INVALID ||
           e == ERROR_INTERNET_SEC_CERT_CN_INVALID;
}

}  // namespace

struct CHttpTunnelExchange::Hooks {
    std::function<void(CHttpTunnelRequest*)> body;
    // Reads the reply of a 200 answer: the server's result.
    std::function<long(CHttpTunnelRequest*)> reply;
    size_t maxReply = 1 << 20;
    BOOL callerVerbose = 0;
    // The exchange's own deadline when shorter than the connection's (0:
    // the connection's).
    int deadlineMs = 0;
    // Set by a reply reader once the server's result line has arrived.
    const bool* resultArrived = nullptr;
};

namespace {

std::shared_ptr<CHttpTunnelState> StateFor(std::shared_ptr<CHttpTunnelState>& member)
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    if (!member) member = std::make_shared<CHttpTunnelState>();
    return member;
}

}  // namespace

int CHttpTunnelExchange::LastAttempts() { return t_lastAttempts; }

std::unique_lock<std::mutex> CHttpTunnelExchange::LockSession(CClientRpcConnection& c)
{
    std::shared_ptr<CHttpTunnelState> state = StateFor(c.m_pTunnelState);
    // The state lives as long as the connection: the lock may outlive this
    // reference.
    return std::unique_lock<std::mutex>(state->exchange);
}

long CHttpTunnelExchange::Run(CClientRpcConnection& c, int query, const char* procedure, const Hooks& hooks)
{
    const int retries = c.m_nRetryCount;
    const int attempts = retries > 0 ? retries : 1;
    const std::string path =
        std::string(kHttpTunnelExtension) + "?" + kQueryNames[query] + (c.m_bSecure ? "" : "NonSSL");
    long result = 0;
    t_lastAttempts = 0;
    // The tunnel's privacy is TLS: its plain form only where the machine
    // allows clear text, and then logged at each binding.
    if (!c.m_bSecure) {
        if (!PlainRpcAllowedByMachine()) {
            if (query == kBind)
                c.NotePrivacyProblem("The HTTP tunnel to <%s> is not used without TLS (\"ncacn_http\"): use "
                                     "\"ncacn_https\", or an administrator allows clear text with the machine "
                                     "setting %s.",
                                     c.m_szHttpAddress, kPlainRpcSettingName);
            return kSecureChannelRequired;
        }
        if (query == kBind)
            ClientLog("HTTP tunnel to <%s> without TLS: the machine setting %s allows clear text.", c.m_szHttpAddress,
                      kPlainRpcSettingName);
    }
    // One deadline for the exchange, its attempts and pauses included.
    const int deadlineMs =
        hooks.deadlineMs > 0 ? std::min(hooks.deadlineMs, c.CallDeadlineMs()) : c.CallDeadlineMs();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    auto leftMs = [&deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    };
    // Whether the exchange ends at its deadline with no answer from the
    // server, which the connection's next release takes into account.
    bool timedOut = false;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const bool last = attempt == attempts;
        t_lastAttempts = attempt;
        timedOut = false;
        bool serverAnswered = false;
        bool stop = false;
        CHttpTunnelConnection* connection = nullptr;
        CHttpTunnelRequest* request = nullptr;
        DWORD opened = CreateHttpConnection(c.m_pInternetSession.get(), connection, request, c.m_szHttpAddress,
                                            path.c_str(), c.m_bVerbose, c.m_bSecure, GetHttpTunnelPort(FALSE));
        c.m_dwLastInternetError = opened;
        if (opened) {
            // A release that cannot be opened leaves its result as it stood.
            if (query != kFree) result = InternetErrorToKVError(opened);
            if (query == kCall)
                c.MsgOut("CClientRpcConnection::DoHttpRpc: CreateHttpConnection failed: <%d> <%d>", int(opened),
                         int(result));
        } else {
            // The binding reports to the user on its last attempt only.
            if (query == kBind) c.m_bVerbose = last ? hooks.callerVerbose : 0;
            bool verbose = c.m_bVerbose && last;
            const HttpCertificatePin accepted = c.m_pBinding->Pin();
            connection->pin = accepted;
            request->maxReply = hooks.maxReply;
            hooks.body(request);
            for (;;) {
                request->timeoutMs = int(std::max<long long>(leftMs(), 1));
                DWORD error = request->EndRequest(connection);
                if (error && IsCertificateError(error) && query == kBind) {
                    c.m_dwLastInternetError = error;
                    HttpCertificateErrorHandler handler = nullptr;
                    void* context = nullptr;
                    GetHttpCertificateErrorHandler(&handler, &context);
                    DWORD answer = handler ? handler(error, connection->host.c_str(),
                                                     request->Reply().subject.c_str(), context)
                                           : DWORD(-1);
                    // The time the user took in the dialog is not the server's.
                    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.CallDeadlineMs());
                    if (answer == kCertificateAnswerAccept) {
                        HttpCertificatePin pin;
                        bool nameMismatch = error == ERROR_INTERNET_SEC_CERT_CN_INVALID ||
                                            (accepted.leafDer == request->Reply().leafDer && accepted.nameMismatch);
                        if (MakeHttpCertificatePin(request->Reply().leafDer, nameMismatch, &pin)) {
                            c.m_pBinding->SetPin(pin);
                            connection->pin = pin;
                        }
                        request->Reset();
                        continue;
                    }
                    if (answer == kCertificateAnswerRetry) {
                        request->Reset();
                        continue;
                    }
                    result = answer == kCertificateAnswerCancel ? kCertificateCancelled : long(error);
                    stop = true;
                    break;
                }
                if (error) {
                    result = InternetErrorToKVError(error);
                    c.m_dwLastInternetError = error;
                    timedOut = error == ERROR_INTERNET_TIMEOUT;
                    // A secure connection that cannot connect gives -427 without the box.
                    if (verbose && !(query == kBind && c.m_bSecure && error == ERROR_INTERNET_CANNOT_CONNECT))
                        ReportInternetError(error);
                } else if (request->Status() != 200) {
                    c.m_dwLastInternetError = DWORD(request->Status());
                    result = HTTPErrorToKVError(request->Status());
                } else {
                    long answer = hooks.reply(request);
                    if (request->Error()) {
                        // A line too long or a reply cut short.
                        c.m_dwLastInternetError = request->Error();
                        timedOut = request->Error() == ERROR_INTERNET_TIMEOUT;
                        result = InternetErrorToKVError(request->Error());
                        if (verbose) ReportInternetError(request->Error());
                        // Cut after its result line: the server has run the
                        // call, which is not run again.
                        if (hooks.resultArrived && *hooks.resultArrived) stop = true;
                    } else {
                        result = answer;
                        serverAnswered = true;
                    }
                }
                break;
            }
            FreeHttpConnection(connection, request);
        }
        // The server's own result ends the exchange, whatever its value:
        // a call the server has run is not run again.
        if (serverAnswered || stop || last || !IsRetryableInternetError(result)) break;
        // The time is up: the exchange ends with the time-out status.
        if (leftMs() <= c.m_nRetrySleep) {
            if (result != InternetErrorToKVError(ERROR_INTERNET_TIMEOUT)) {
                result = InternetErrorToKVError(ERROR_INTERNET_TIMEOUT);
                c.m_dwLastInternetError = ERROR_INTERNET_TIMEOUT;
            }
            timedOut = true;
            break;
        }
        if (query == kCall)
            c.MsgOut("CClientRpcConnection::DoHttpRpc: (%s) Encountered retriable error <%d> <%d>",
                     procedure ? procedure : "", int(c.m_dwLastInternetError), int(result));
        SleepMs(c.m_nRetrySleep);
        if (attempt == 1 && c.m_pInternetSession) {
            // A new session with the same settings before the next attempt.
            auto renewed = std::make_unique<CRpcInternetSession>(*c.m_pInternetSession);
            c.m_pInternetSession = std::move(renewed);
        }
    }
    // The caller holds the connection's exchange lock.
    StateFor(c.m_pTunnelState)->lastTimedOut = timedOut;
    return result;
}

long CHttpTunnelExchange::ReadBindReply(CClientRpcConnection& c, void* request)
{
    auto* r = static_cast<CHttpTunnelRequest*>(request);
    int32_t result = 0, binding = 0, count = 0;
    char line[256];
    ReadHttpOutputLine(r, &result);
    ReadHttpOutputLine(r, &binding);
    ReadHttpOutputLine(r, line);
    ReadHttpOutputLine(r, &count);
    if (r->Error()) return result;
    char endpoint[sizeof c.m_szEndpoint];
    // The endpoint field holds 32 characters: a longer text is cut.
    size_t length = strnlen(line, sizeof endpoint - 1);
    std::memcpy(endpoint, line, length);
    endpoint[length] = 0;
    // The table holds 20 entries: further ones are not read.
    int stored = count < 0 ? 0 : count > ZAV_MAX_SERVER_INTERFACES ? ZAV_MAX_SERVER_INTERFACES : count;
    unsigned short major[ZAV_MAX_SERVER_INTERFACES] = {}, minor[ZAV_MAX_SERVER_INTERFACES] = {};
    CString uuid[ZAV_MAX_SERVER_INTERFACES], name[ZAV_MAX_SERVER_INTERFACES];
    for (int i = 0; i < stored; ++i) {
        int32_t v = 0;
        ReadHttpOutputLine(r, &v);
        major[i] = uint16_t(v);
        ReadHttpOutputLine(r, &v);
        minor[i] = uint16_t(v);
        ReadHttpOutputLine(r, uuid[i]);
        ReadHttpOutputLine(r, name[i]);
    }
    if (r->Error()) return result;
    // Only a whole reply changes the connection.  A binding held before is
    // released by the caller once this one is in place.
    c.m_pBinding->Exchange({reinterpret_cast<void*>(intptr_t(binding)), CRpcBindingSlot::kTunnel});
    c.m_bOwnsBinding = TRUE;
    std::memcpy(c.m_szEndpoint, endpoint, sizeof endpoint);
    std::lock_guard<std::mutex> tables(c.m_interfaceMutex);
    for (int i = 0; i < stored; ++i) {
        c.m_wMajor[i] = major[i];
        c.m_wMinor[i] = minor[i];
        c.m_strUUID[i] = uuid[i];
        c.m_strName[i] = name[i];
    }
    c.m_nInterfaces = stored;
    return result;
}

long CHttpTunnelExchange::BindLocked(CClientRpcConnection& c, void* request, const char* clientId,
                                     const char* sequence)
{
    auto writeBody = [&c, clientId, sequence](CHttpTunnelRequest* r) {
        char endpoint[51];
        CClientRpcConnection::GetEndpointByProtocal(endpoint, c.m_ClientType, "ncacn_ip_tcp");
        WriteHttpInputLine(r, "ncacn_ip_tcp");
        WriteHttpInputLine(r, int32_t(c.m_ClientType));
        WriteHttpInputLine(r, c.m_szNetworkAddress);
        WriteHttpInputLine(r, endpoint);
        WriteHttpInputLine(r, clientId);
        WriteHttpInputLine(r, sequence);
    };
    if (request) {
        // One exchange on a request the caller opened.
        auto* r = static_cast<CHttpTunnelRequest*>(request);
        writeBody(r);
        if (!r->connection) return long(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        DWORD error = r->EndRequest(r->connection);
        if (error) {
            c.m_dwLastInternetError = error;
            return InternetErrorToKVError(error);
        }
        if (r->Status() != 200) {
            c.m_dwLastInternetError = DWORD(r->Status());
            return HTTPErrorToKVError(r->Status());
        }
        long result = ReadBindReply(c, r);
        if (r->Error()) {
            c.m_dwLastInternetError = r->Error();
            return InternetErrorToKVError(r->Error());
        }
        return result;
    }
    if (!CheckIEVersion()) return kNoBrowser;
    Hooks hooks;
    hooks.body = writeBody;
    hooks.reply = [&c](CHttpTunnelRequest* r) { return ReadBindReply(c, r); };
    hooks.callerVerbose = c.m_bVerbose;
    long result = Run(c, kBind, nullptr, hooks);
    c.m_bVerbose = hooks.callerVerbose;
    return result;
}

long CHttpTunnelExchange::Bind(CClientRpcConnection& c, void* request, const char* clientId, const char* sequence)
{
    std::shared_ptr<CHttpTunnelState> state = StateFor(c.m_pTunnelState);
    std::lock_guard<std::mutex> lock(state->exchange);
    return BindLocked(c, request, clientId ? clientId : "", sequence ? sequence : "");
}

long CHttpTunnelExchange::Release(CClientRpcConnection& c, void* id)
{
    if (!id) return 0;
    std::shared_ptr<CHttpTunnelState> state = StateFor(c.m_pTunnelState);
    std::lock_guard<std::mutex> lock(state->exchange);
    // A tunnel binding held after the protocol left HTTP is still the
    // server's to release: a session is made for the release alone.
    const bool temporary = !c.m_pInternetSession;
    if (temporary) {
        c.m_pInternetSession = std::make_unique<CRpcInternetSession>();
        c.m_pInternetSession->strUserAgent = "ZavHttpClient";
        c.m_pInternetSession->dwContext = 1;
    }
    CString clientId = CClientRpcConnection::MakeClientId();
    CString sequence;
    sequence.Format("%lu", static_cast<unsigned long>(CClientRpcConnection::NextSequenceNumber()));
    Hooks hooks;
    int32_t binding = int32_t(reinterpret_cast<intptr_t>(id));
    hooks.body = [&](CHttpTunnelRequest* r) {
        WriteHttpInputLine(r, binding);
        WriteHttpInputLine(r, clientId);
        WriteHttpInputLine(r, sequence);
    };
    hooks.reply = [](CHttpTunnelRequest* r) {
        int32_t result = 0;
        ReadHttpOutputLine(r, &result);
        return long(result);
    };
    // After an exchange that timed out the server is likely still silent
    // (or busy with the call given up on): the release is still sent, so
    // that an answering server frees the binding, but waits only briefly,
    // holding the lock no longer than that.
    if (state->lastTimedOut) hooks.deadlineMs = kReleaseAfterTimeOutMs;
    long result = Run(c, kFree, nullptr, hooks);
    if (temporary) c.m_pInternetSession.reset();
    return result;
}

long CHttpTunnelExchange::Call(CClientRpcConnection& c, const char* procedure, int selector,
                               const std::vector<HttpTunnelParam>& params)
{
    try {
        std::shared_ptr<CHttpTunnelState> state = StateFor(c.m_pTunnelState);
        std::lock_guard<std::mutex> lock(state->exchange);
        CString clientId = CClientRpcConnection::MakeClientId();
        CString sequence;
        sequence.Format("%lu", static_cast<unsigned long>(CClientRpcConnection::NextSequenceNumber()));
        int64_t inTotal = 0, outTotal = 0;
        for (const HttpTunnelParam& p : params) {
            inTotal += HttpTunnelInBytes(p);
            outTotal += HttpTunnelOutBytes(p);
        }
        if (inTotal > INT32_MAX || outTotal > INT32_MAX) return long(RPC_X_BAD_STUB_DATA);
        Hooks hooks;
        hooks.maxReply = size_t(outTotal) + 65536;
        int32_t binding = int32_t(reinterpret_cast<intptr_t>(c.GetBindingHandle()));
        bool resultArrived = false;
        hooks.resultArrived = &resultArrived;
        hooks.body = [&](CHttpTunnelRequest* r) {
            r->body.reserve(size_t(inTotal) + 512);
            WriteHttpInputLine(r, int32_t(selector));
            WriteHttpInputLine(r, binding);
            WriteHttpInputULongLine(r, c.m_dwToken);
            WriteHttpInputLine(r, procedure ? procedure : "");
            WriteHttpInputLine(r, int32_t(inTotal));
            WriteHttpInputLine(r, int32_t(outTotal));
            WriteHttpInputLine(r, clientId);
            WriteHttpInputLine(r, sequence);
            for (const HttpTunnelParam& p : params) {
                if (p.direction == HTTP_IN) {
                    WriteHttpBytes(r, p.pointer, p.size);
                } else if (p.direction == HTTP_IN_TEXT) {
                    if (p.size > 0) r->body.append(static_cast<const char*>(p.pointer), size_t(p.size));
                    r->body.push_back('\0');
                }
            }
        };
        hooks.reply = [&](CHttpTunnelRequest* r) {
            int32_t result = 0;
            ReadHttpOutputLine(r, &result);
            resultArrived = r->Error() == 0;
            for (const HttpTunnelParam& p : params) {
                if (p.direction == HTTP_OUT) {
                    ReadHttpBytes(r, p.pointer, p.size);
                } else if (p.direction == HTTP_OUT_TEXT) {
                    ReadHttpBytes(r, p.pointer, p.size);
                    char dropped;
                    ReadHttpBytes(r, &dropped, 1);
                }
            }
            return long(result);
        };
        return Run(c, kCall, procedure, hooks);
    } catch (const CSEHException&) {
        return kExceptionInCall;
    } catch (const StructuredException&) {
        return kExceptionInCall;
    } catch (const std::exception&) {
        return kExceptionInCall;
    }
}

long CHttpTunnelExchange::CallV(CClientRpcConnection& c, const char* procedure, int selector, int count,
                                va_list args)
{
    std::vector<HttpTunnelParam> params;
    for (int i = 0; i < count; ++i) {
        HttpTunnelParam p;
        p.direction = va_arg(args, int);
        p.pointer = va_arg(args, void*);
        p.size = va_arg(args, int);
        if (p.direction < HTTP_IN || p.direction > HTTP_OUT_TEXT) return long(RPC_X_BAD_STUB_DATA);
        if (!p.pointer && p.size > 0) return long(RPC_X_NULL_REF_POINTER);
        params.push_back(p);
    }
    return Call(c, procedure, selector, params);
}

long CHttpTunnelExchange::CallByTable(CClientRpcConnection& c, const char* procedure, int selector,
                                      const NdrProcedure& proc, void* const* args)
{
    std::vector<HttpTunnelParam> params;
    uint32_t status = HttpTunnelParamsFromTable(proc, args, &params);
    if (status) return long(status);
    long result = Call(c, procedure, selector, params);
    // Out texts end within their buffers.
    for (const HttpTunnelParam& p : params)
        if (p.direction == HTTP_OUT_TEXT) static_cast<char*>(p.pointer)[p.size] = 0;
    return result;
}
