// The SMTP dialogue: HELO, MAIL, RCPT, DATA, QUIT over one TCP connection.
// Replies are read line by line; a reply of several lines ("250-...")
// ends with the line whose code is followed by a blank, and its code counts.
#include "common/smtp.h"

#include "common/registry.h"

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

constexpr int kSmtpTimeoutMs = 60000;
// Bounds a server that keeps sending "250-" continuation lines: GetResponse gives up with "Socket
// Error" once this many lines have come without an end.
constexpr int kMaxReplyLines = 1000;
// Atomic, so one thread may set the port while another sends; SendSMTPMail reads it once per mail.
std::atomic<int> g_smtpPort{25};

// The reply table: the code that counts as success at each step, and the
// text used when another code comes back.
struct ReplyStep {
    int code;
    const char* text;
};
// Indexed by the kStep values below, so the two must keep the same order.
constexpr ReplyStep kReplies[] = {
    {250, "SMTP server error"},
    {220, "SMTP server not available"},
    {354, "SMTP server not ready for data"},
    {221, "SMTP server didn't terminate session"},
};
enum { kStepGeneric = 0, kStepConnect = 1, kStepData = 2, kStepQuit = 3 };

bool HasLineBreak(const CString& text)
{
    return text.FindOneOf("\r\n") >= 0;
}

// "%a, %d %b %y %H:%M:%S %Z" in local time with English names, whatever the
// process's locale.  The two-digit year is the mail's own form; it is put in
// by hand so that the compiler's warning on %y stays useful elsewhere.
CString FormatMailDate(std::time_t when)
{
    std::tm local {};
    localtime_r(&when, &local);
    char front[64] = {};
    char back[64] = {};
    // A locale object of its own leaves the process's locale, which other threads share,
    // untouched. Without one, the day and month names follow the process's locale.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c) {
        strftime_l(front, sizeof front, "%a, %d %b", &local, c);
        strftime_l(back, sizeof back, "%H:%M:%S %Z", &local, c);
        freelocale(c);
    } else {
        std::strftime(front, sizeof front, "%a, %d %b", &local);
        std::strftime(back, sizeof back, "%H:%M:%S %Z", &local);
    }
    CString text;
    // tm_year counts from 1900: 105 stands for 2005 and prints as "05".
    text.Format("%s %02d %s", front, (local.tm_year + 1900) % 100, back);
    return text;
}

} // namespace

int GetSMTPMailPort() { return g_smtpPort.load(); }
void SetSMTPMailPort(int port) { g_smtpPort.store(port); }

// ---- CSmtpMailMessage ------------------------------------------------------

CSmtpMailMessage::CSmtpMailMessage() : m_tDateTime(std::time(nullptr)) {}

CSmtpMailMessage::~CSmtpMailMessage() = default;

int CSmtpMailMessage::AddRecipient(const char* address, const char* name)
{
    m_Recipients.push_back({CString(address), CString(name)});
    return 1;
}

// Splits at semicolons and takes the address from between angle brackets when there are any: "Ops
// <a>;b" adds "a" with the name "Ops " and "b" without one. A "<" with no ">" in its piece, or
// with one before it, ends the work with 0, and the recipients already added stay. An empty piece,
// as after a trailing semicolon, is stored too and skipped when sending.
int CSmtpMailMessage::AddMultipleRecipients(const char* list)
{
    const CString all(list);
    int start = 0;
    for (;;) {
        const int semicolon = all.Find(';', start);
        const CString piece = semicolon < 0 ? all.Mid(start) : all.Mid(start, semicolon - start);
        const int open = piece.Find('<');
        if (open < 0) {
            AddRecipient(piece, "");
        } else {
            const int close = piece.Find('>');
            if (close < 0 || close < open)
                return 0;
            AddRecipient(piece.Mid(open + 1, close - open - 1), piece.Left(open));
        }
        if (semicolon < 0)
            return 1;
        start = semicolon + 1;
    }
}

int CSmtpMailMessage::GetRecipient(CString& address, CString& name, int index)
{
    if (index < 0 || index >= GetNumRecipients())
        return 0;
    address = m_Recipients[static_cast<size_t>(index)].m_sEmailAddress;
    name = m_Recipients[static_cast<size_t>(index)].m_sFriendlyName;
    return 1;
}

// ---- transparency ----------------------------------------------------------

CString SmtpTransparentBody(const CString& body)
{
    // Every line end becomes CR LF first: a lone LF or CR could otherwise
    // let a server that accepts them see the end of the data early.
    std::string text;
    const std::string& in = body.str();
    text.reserve(in.size() + 16);
    for (size_t i = 0; i < in.size(); ++i) {
        const char ch = in[i];
        if (ch == '\r') {
            text += "\r\n";
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
        } else if (ch == '\n') {
            text += "\r\n";
        } else {
            text += ch;
        }
    }
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        text += "\r\n";
    std::string out;
    out.reserve(text.size() + 16);
    bool lineStart = true;
    for (char ch : text) {
        // A line holding only "." ends the data in SMTP, so a leading dot is doubled and the
        // server takes one off again: ".x" travels as "..x". The scan relies on the line ends made
        // uniform above.
        if (lineStart && ch == '.')
            out += '.';
        out += ch;
        lineStart = ch == '\n';
    }
    return CString(std::move(out));
}

// ---- CSmtpMailSession ------------------------------------------------------

CSmtpMailSession::CSmtpMailSession(const char* host, int port)
    : m_sError("OK"), m_nPort(port), m_sMailerName("QM Mail"), m_sMailHost(host)
{
    m_sResponseBuffer[0] = '\0';
}

CSmtpMailSession::~CSmtpMailSession()
{
    if (m_bConnected)
        Disconnect();
    CloseSocket();
}

void CSmtpMailSession::SetServerProperties(const char* host, int port)
{
    if (host) {
        m_sMailHost = host;
        m_nPort = port;
    }
}

void CSmtpMailSession::CloseSocket()
{
    SocketClose(m_socket);
    m_reader = SocketLineReader(-1);
}

int CSmtpMailSession::SendText(const CString& text)
{
    if (SocketSendAll(m_socket, text.GetString(), static_cast<size_t>(text.GetLength())) != 0) {
        m_sError = "Socket Error";
        return 0;
    }
    return 1;
}

// Reads one whole reply and compares its code with the one expected at the step. A wrong code
// leaves text such as "550:SMTP server error" in m_sError, while a failed read leaves "Socket
// Error"; SendMessage tells a refusal from a lost connection by that text.
int CSmtpMailSession::GetResponse(int step)
{
    std::string line;
    for (int count = 0;; ++count) {
        if (count == kMaxReplyLines || m_reader.ReadLine(line, sizeof m_sResponseBuffer - 1) != 0) {
            m_sError = "Socket Error";
            return 0;
        }
        // "250-" continues the reply, "250 " or a bare "250" ends it.
        if (line.size() < 4 || line[3] != '-')
            break;
    }
    std::memcpy(m_sResponseBuffer, line.c_str(), line.size() + 1);
    int code = 0;
    // Stops at the first character that is no digit; a line without a leading digit gives 0, which
    // matches no step.
    for (size_t i = 0; i < 3 && i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
        code = code * 10 + (line[i] - '0');
    const ReplyStep& expected = kReplies[step];
    if (code == expected.code)
        return 1;
    m_sError.Format("%d:%s", code, expected.text);
    return 0;
}

// Opens the connection, waits for the greeting and says HELO. m_bConnected is set only after HELO
// is accepted, so a failure on the way leaves a session that SendMessage refuses and that sends no
// QUIT.
int CSmtpMailSession::Connect()
{
    if (m_bConnected)
        return 1;
    const DWORD rc = SocketConnectTcp(m_sMailHost, m_nPort, kSmtpTimeoutMs, m_socket);
    if (rc != 0) {
        m_sError = (rc == WSAEMFILE || rc == WSAENOBUFS) ? "Unable to create the socket."
                                                         : "Unable to connect to server";
        CloseSocket();
        return 0;
    }
    m_reader = SocketLineReader(m_socket);
    if (!GetResponse(kStepConnect)) {
        m_sError = "Server didn't respond.";
        CloseSocket();
        return 0;
    }
    std::string host = SocketLocalHostName();
    if (host.size() > 80)
        host.resize(80);
    CString helo;
    helo.Format("HELO %s\r\n", host.c_str());
    if (!SendText(helo) || !GetResponse(kStepGeneric)) {
        CloseSocket();
        return 0;
    }
    m_bConnected = 1;
    return 1;
}

// Completes the message in place: the date becomes the time of sending, the header is built anew,
// and the body gains a final CR LF if it lacks one. Calling it again for the same message
// therefore does not make the body grow.
int CSmtpMailSession::PrepareMessage(CSmtpMailMessage& message)
{
    if (message.GetNumRecipients() == 0) {
        m_sError = "No Recipients";
        return 0;
    }
    CString to;
    CString address, name;
    for (int i = 0; message.GetRecipient(address, name, i); ++i) {
        if (address.IsEmpty())
            continue; // an empty piece of a list names nobody
        if (!to.IsEmpty())
            to += ",";
        to += name + "<" + address + ">";
    }
    message.m_tDateTime = std::time(nullptr);
    const CString date = FormatMailDate(message.m_tDateTime);
    message.m_sHeader.Format("Date: %s\r\nFrom: %s\r\nTo: %s\r\nSubject: %s\r\nX-Mailer: <%s>\r\n\r\n",
                             date.GetString(), message.m_sFrom.GetString(), to.GetString(),
                             message.m_sSubject.GetString(), m_sMailerName.GetString());
    if (message.m_sBody.Right(2) != "\r\n")
        message.m_sBody += "\r\n";
    return 1;
}

// Runs one mail through MAIL, RCPT for each non-empty address, and DATA, on a session already
// connected. A refused recipient does not stop the mail for the others, yet the answer is then 0
// with the refused addresses in m_refused, so a caller that repeats the mail to everybody after a
// 0 may deliver it twice.
int CSmtpMailSession::SendMessage(CSmtpMailMessage& message)
{
    m_refused.clear();
    if (!m_bConnected) {
        m_sError = "Must be connected";
        return 0;
    }
    // A line break in an address or the subject would let the text add
    // commands or header lines of its own.
    bool lineBreak = HasLineBreak(message.m_sFrom) || HasLineBreak(message.m_sSubject);
    CString address, name;
    for (int i = 0; !lineBreak && message.GetRecipient(address, name, i); ++i)
        lineBreak = HasLineBreak(address) || HasLineBreak(name);
    if (lineBreak) {
        m_sError = "Line break in an address or the subject";
        return 0;
    }
    if (!PrepareMessage(message))
        return 0;

    CString command;
    command.Format("MAIL From: <%s>\r\n", message.m_sFrom.GetString());
    if (!SendText(command) || !GetResponse(kStepGeneric))
        return 0;

    int accepted = 0;
    CString refusal;
    for (int i = 0; message.GetRecipient(address, name, i); ++i) {
        if (address.IsEmpty())
            continue;
        command.Format("RCPT TO: <%s>\r\n", address.GetString());
        if (!SendText(command))
            return 0;
        if (GetResponse(kStepGeneric)) {
            ++accepted;
        } else {
            // After a lost connection no further command can be answered; other errors concern
            // this recipient only.
            if (m_sError == "Socket Error")
                return 0;
            // Only the first refusal is reported, and it is copied now because the next reply can
            // overwrite m_sError.
            if (refusal.IsEmpty())
                refusal.Format("%s for <%s>", m_sError.GetString(), address.GetString());
            m_refused.push_back(address);
        }
    }
    // If no refusal was noted either, the stored addresses were all empty, as with an empty
    // recipient list.
    if (accepted == 0) {
        m_sError = refusal.IsEmpty() ? CString("No Recipients") : refusal;
        return 0;
    }

    if (!SendText("DATA\r\n") || !GetResponse(kStepData))
        return 0;
    // The order matters: the dot line ends the data, and only then does the server answer whether
    // it took the mail. Only the body needs dot doubling, as header lines start with their field
    // names.
    if (!SendText(message.m_sHeader) || !SendText(SmtpTransparentBody(message.m_sBody)) ||
        !SendText("\r\n.\r\n") || !GetResponse(kStepGeneric))
        return 0;
    // The mail went to the others, but a refused recipient is not a success.
    if (!refusal.IsEmpty()) {
        m_sError = refusal;
        return 0;
    }
    return 1;
}

// The socket is closed even when QUIT fails, and the flag is cleared so that the destructor does
// not say QUIT again.
int CSmtpMailSession::Disconnect()
{
    if (!m_bConnected)
        return 1;
    const int result = SendText("QUIT\r\n") && GetResponse(kStepQuit);
    CloseSocket();
    m_bConnected = 0;
    return result;
}

// ---- SendSMTPMail ----------------------------------------------------------

int SendSMTPMail(const char* server, const char* from, const char* recipients,
                 const char* subject, const char* body, CString& error)
{
    CSmtpMailSession session(server, GetSMTPMailPort());
    CSmtpMailMessage message;
    message.m_sFrom = from;
    message.AddMultipleRecipients(recipients);
    message.m_sSubject = subject;
    message.m_sBody = body;
    // The error is copied while the session still exists. A failed QUIT also answers 0, although
    // the server has taken the mail by then.
    if (!session.Connect() || !session.SendMessage(message) || !session.Disconnect()) {
        error = session.GetLastErrorText();
        return 0;
    }
    return 1;
}

int SendSMTPMail(const char* from, const char* recipients, const char* subject, const char* body,
                 CString& error)
{
    // Filled in an inner block, so the registry key is closed again before the mail dialogue
    // starts.
    CString server;
    {
        CRegistry key(ZAV_REGISTRY_ROOT, HKEY_LOCAL_MACHINE, 1, 0);
        int found = key.GetOpened() && key.GetValue("SMTPServer", server);
        // Only a failed open is tried again; if the key opened but the value could not be read,
        // the answer stands.
        if (!key.GetOpened()) {
            // Reading needs no right to create the key.
            CRegistry readOnly(ZAV_REGISTRY_ROOT, HKEY_LOCAL_MACHINE, 0, 1);
            found = readOnly.GetOpened() && readOnly.GetValue("SMTPServer", server);
        }
        if (!found) {
            error = "No SMTP server specified in the registry";
            return 0;
        }
    }
    return SendSMTPMail(server, from, recipients, subject, body, error);
}
