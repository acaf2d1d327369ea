// Plain-text mail through an SMTP server: the message with its recipients
// (CSmtpMailMessage), the connection and the dialogue (CSmtpMailSession), and
// the one call that client programs use (SendSMTPMail).
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/socket.h"

#include <ctime>
#include <vector>

struct ZAV_API CSmtpRecipient {
    CString m_sEmailAddress;
    CString m_sFriendlyName;
};

class ZAV_API CSmtpMailMessage {
public:
    CSmtpMailMessage();
    virtual ~CSmtpMailMessage();

    // Appends one entry; always 1.
    int AddRecipient(const char* address, const char* name = "");
    // Adds every ';'-separated piece of the list, "name <address>" or a bare
    // address; 0 (the pieces before kept) at a piece with '<' but no '>'
    // after it.
    int AddMultipleRecipients(const char* list);
    // 1 and the entry for an index from 0 to count - 1, else 0.
    int GetRecipient(CString& address, CString& name, int index);
    int GetNumRecipients() const { return static_cast<int>(m_Recipients.size()); }

    CString m_sFrom;
    CString m_sSubject;
    CString m_sHeader;        // built when the message is prepared
    std::time_t m_tDateTime;  // set when the message is prepared
    CString m_sBody;

private:
    std::vector<CSmtpRecipient> m_Recipients;
};

class ZAV_API CSmtpMailSession {
public:
    CSmtpMailSession(const char* host, int port = 25);
    virtual ~CSmtpMailSession();
    CSmtpMailSession(const CSmtpMailSession&) = delete;
    CSmtpMailSession& operator=(const CSmtpMailSession&) = delete;

    int Connect();
    int SendMessage(CSmtpMailMessage& message);
    int Disconnect();

    CString GetLastErrorText() const { return m_sError; }
    CString GetServerHostName() const { return m_sMailHost; }
    int GetPort() const { return m_nPort; }
    CString GetMailerName() const { return m_sMailerName; }
    void SetServerProperties(const char* host, int port = 25);

    // The addresses that the server refused in the last SendMessage.
    const std::vector<CString>& GetRefusedRecipients() const { return m_refused; }

protected:
    // Builds the header and the date, ends the body with CR LF.
    virtual int PrepareMessage(CSmtpMailMessage& message);

private:
    int GetResponse(int step);
    int SendText(const CString& text);
    void CloseSocket();

    CString m_sError;
    int m_bConnected = 0;
    int m_nPort;
    CString m_sMailerName;
    CString m_sMailHost;
    int m_socket = -1;
    SocketLineReader m_reader{-1};
    char m_sResponseBuffer[1024];
    std::vector<CString> m_refused;
};

// Sends one mail; 1 when the server accepted it for every recipient, else 0
// with the reason in error.  Without a server the host is the machine-wide
// setting "SMTPServer".
ZAV_API int SendSMTPMail(const char* server, const char* from, const char* recipients,
                         const char* subject, const char* body, CString& error);
ZAV_API int SendSMTPMail(const char* from, const char* recipients, const char* subject,
                         const char* body, CString& error);

// The port that SendSMTPMail connects to: 25 unless changed (tests run a
// server of their own on another port).
int GetSMTPMailPort();
void SetSMTPMailPort(int port);

// The body as it travels inside DATA: every line end CR LF, a final CR LF,
// and one more period before every line that begins with one.
CString SmtpTransparentBody(const CString& body);
