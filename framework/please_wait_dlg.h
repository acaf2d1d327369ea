// PleaseWaitDlg: the "Please wait..." note shown while a client connects:
// a message and the server with its protocol.  Usually started modeless
// and destroyed when the connection attempt ends.
#pragma once

#include <wx/dialog.h>

#include "framework/portico_export.h"
#include "platform/cstring.h"

class wxStaticText;

// The template and its two texts.
constexpr int IDD_PLEASE_WAIT = 24002;
constexpr int IDC_WAIT_MESSAGE = 24003;
constexpr int IDC_WAIT_SERVER = 24018;

class PORTICO_API PleaseWaitDlg : public wxDialog {
public:
    PleaseWaitDlg(const char* message, const char* address, const char* protocolText, wxWindow* parent = nullptr);
    ~PleaseWaitDlg() override;

    // Creates the window without a parent and shows it at once: 1, or 0
    // when it could not be made.
    int StartModeless();
    // 2 (cancel) without showing anything when started modeless.
    int DoModal();
    void SetMessageText(const char* message);

    const CString& GetServerText() const { return m_strServer; }

private:
    bool Build(wxWindow* parent);

    CString m_strMessage;
    CString m_strServer;
    int m_bModeless = 0;
    bool m_bBuilt = false;
    wxWindow* m_pParent;
    wxStaticText* m_pMessage = nullptr;
    wxStaticText* m_pServer = nullptr;
};
