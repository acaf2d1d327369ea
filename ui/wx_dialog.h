// CXDialog: the dialog base of the client programs.  A dialog is built from
// its template (the controls that a derived class creates in BuildTemplate,
// with the template id as the window id and the control ids as the
// controls' window ids), exchanges its data through DoDataExchange, maps its
// template to a help context through the process-wide help map and opens
// help on F1.  It carries the program's connection holder.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"
#include "ui/connection_holder.h"
#include "ui/help_map.h"
#include "ui/wx_data_exchange.h"

#include <wx/dialog.h>

class ZAV_API CXDialog : public wxDialog {
public:
    CXDialog(UINT templateId, wxWindow* parent);
    CXDialog(const char* templateName, wxWindow* parent);
    CXDialog(UINT templateId, const CConnectionHolder* holder, wxWindow* parent);
    CXDialog(const char* templateName, const CConnectionHolder* holder, wxWindow* parent);
    CXDialog();
    ~CXDialog() override;

    // The help map of the process: (template id, help context) rows that
    // programs append once at start-up.
    static CHelpListArray m_dwHelpMap;
    // Opens the application's help book at a context, owned by a window.
    static void DisplayHelp(UINT context, wxWindow* window);

    void SetHolder(const CConnectionHolder* holder);
    // Builds, initialises and runs the dialog modally: IDOK, IDCANCEL, the
    // result given to EndDialog, or -1 when the window cannot be made.
    virtual int DoModal();
    // Builds, initialises and shows the dialog without a modal loop.
    BOOL CreateModeless(wxWindow* parent = nullptr);
    // Ends a modal run with the result, or hides a modeless dialog.
    void EndDialog(int result);
    // Moves member values to the controls (FALSE) or back with checks (TRUE).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    wxWindow* GetDlgItem(int id) const { return FindWindow(id); }
    UINT GetTemplateId() const { return m_nTemplateId; }
    int GetHelpId() const { return m_nHelpId; }
    // The result of the last EndDialog (0 while running).
    int GetResult() const { return m_nResult; }
    // What WM_COMMANDHELP does: 1 when help was asked for a context.
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

protected:
    // Derived dialogs create their template's controls here.
    virtual void BuildTemplate() {}
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

    CConnectionHolder m_holder;

private:
    bool EnsureBuilt(wxWindow* parent);
    void BindEvents();
    void OnCharHook(wxKeyEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnHelpEvent(wxHelpEvent& event);

    UINT m_nTemplateId = 0;
    CString m_strTemplateName;
    wxWindow* m_pParentWnd = nullptr;
    int m_nHelpId = 0;
    int m_nResult = 0;
    bool m_bBuilt = false;
};

// Disables every child window of the dialog except OK (1) and Cancel (2).
ZAV_API void DisableAllDialogItems(wxWindow* dialog);
