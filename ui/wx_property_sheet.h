// CXPropertyPage and CXPropertySheet: the page and sheet bases of the
// client programs.  A page is an empty window until it is first shown; its
// controls are then built from its template and its OnInitDialog runs.
// The sheet has OK (1), Cancel (2) and Apply (12321) buttons whose commands
// go to virtual operations.  Pages are made with new and added to a sheet,
// whose window then owns them.
#pragma once

#include "platform/cobject.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"
#include "ui/connection_holder.h"
#include "ui/wx_data_exchange.h"

#include <wx/bookctrl.h>
#include <wx/panel.h>
#include <wx/propdlg.h>

#include <vector>

class ZAV_API CXPropertyPage : public wxPanel, public CObject {
    DECLARE_DYNCREATE(CXPropertyPage)
public:
    using CObject::IsKindOf;
    using wxPanel::IsKindOf;

    CXPropertyPage();
    CXPropertyPage(UINT templateId, UINT captionId = 0);
    CXPropertyPage(UINT templateId, const CConnectionHolder* holder, UINT captionId = 0);
    CXPropertyPage(const char* templateName, UINT captionId = 0);
    ~CXPropertyPage() override;

    void SetHolder(const CConnectionHolder* holder);
    BOOL IsInitialized() const { return m_bInitialized; }
    BOOL IsValidated() const { return m_bValidated; }
    UINT GetTemplateId() const { return m_nTemplateId; }
    CString GetCaption() const;
    int GetHelpId() const { return m_nHelpId; }

    // The page's window inside the sheet's book, without controls.
    bool CreatePage(wxWindow* book);
    // Builds the controls and initialises the page once, when first shown.
    bool EnsureControls();
    bool HasControls() const { return m_bControls; }
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    virtual BOOL OnSetActive() { return TRUE; }
    // Takes the page's data back; FALSE (the page stays) when refused.
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnOK() {}
    virtual void OnCancel() {}
    // A page whose data changed enables its sheet's Apply button; the sheet
    // clears the flags once it applied.
    void SetModified(BOOL changed = TRUE);
    BOOL IsModified() const { return m_bModified; }
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);

protected:
    virtual void BuildTemplate() {}
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    // The validated flag becomes 1 when `invalid` is 0, else 0.
    void SetInvalid(int invalid) { m_bValidated = invalid == 0 ? 1 : 0; }

    CConnectionHolder m_holder;
    int m_bInitialized = 0;
    int m_bValidated = 1;

private:
    void OnCharHook(wxKeyEvent& event);

    UINT m_nTemplateId = 0;
    CString m_strTemplateName;
    UINT m_nCaptionId = 0;
    int m_nHelpId = 0;
    bool m_bControls = false;
    BOOL m_bModified = FALSE;
};

constexpr int ID_APPLY_NOW = 12321;

class ZAV_API CXPropertySheet : public wxPropertySheetDialog, public CObject {
    DECLARE_DYNAMIC(CXPropertySheet)
public:
    using CObject::IsKindOf;
    using wxPropertySheetDialog::IsKindOf;

    CXPropertySheet(UINT captionId, wxWindow* parent = nullptr, UINT selectPage = 0);
    CXPropertySheet(const char* caption, wxWindow* parent = nullptr, UINT selectPage = 0);
    ~CXPropertySheet() override;

    // Takes the page (made with new); before or after the sheet is shown.
    void AddPage(CXPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CXPropertyPage* GetPage(int index) const;
    CXPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int index);

    virtual int DoModal();
    BOOL CreateModeless(wxWindow* parent = nullptr);
    void EndDialog(int result);
    int GetResult() const { return m_nResult; }

    // The sheet's default processing of Apply, OK and Cancel; derived sheets
    // override these to refuse or to add to them.
    virtual void OnApplyNow();
    virtual void OnOK();
    virtual void OnCancel();
    // A sheet that never applies before OK can hide its Apply button.
    void HideApplyButton(bool hide = true);
    // Apply is enabled exactly while some page is modified.
    void UpdateApplyButton();

private:
    bool EnsureBuilt(wxWindow* parent);
    void AttachPage(CXPropertyPage* page);
    bool ApplyAll();
    void OnButton(wxCommandEvent& event);
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    CString m_strCaption;
    bool m_bHideApply = false;
    wxWindow* m_pParentWnd;
    UINT m_nStartPage;
    std::vector<CXPropertyPage*> m_pages;
    std::vector<bool> m_attached;
    int m_nResult = 0;
    bool m_bBuilt = false;
};
