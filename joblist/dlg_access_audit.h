// CDlgAccessAudit: the access audit search.  The user fills any of eleven
// search fields and a time range, searches the access audit table, sorts
// and fits the columns (F2 to the data, Shift+F2 to heading and data) and
// saves the list as a CSV file.  The select, the row texts and the run are
// access_audit_query's; the dialog moves values between its controls and
// them.
#pragma once

#include "joblist/access_audit_query.h"
#include "ui/wx_dialog.h"

class CCheckedDatePicker;
class CKPXListCtrl;
class wxCheckBox;
class wxDatePickerCtrl;
class wxTextCtrl;
class wxTimePickerCtrl;
class wxSizeEvent;

// Control and command ids of the dialog's template.
enum : int {
    IDD_ACCESS_AUDIT = 286,
    IDC_AUDIT_LIST = 1089,
    IDC_AUDIT_JOB_ID = 1165,
    IDC_AUDIT_DOCUMENT_ID = 1166,
    IDC_AUDIT_PATIENT_FIRST = 1167,
    IDC_AUDIT_PATIENT_LAST = 1168,
    IDC_AUDIT_MRN = 1169,
    IDC_AUDIT_VISIT = 1170,
    IDC_AUDIT_SITE_ID = 1171,
    IDC_AUDIT_ORDER = 1172,
    IDC_AUDIT_USER_ID = 1173,
    IDC_AUDIT_VIEWER_FIRST = 1174,
    IDC_AUDIT_VIEWER_LAST = 1175,
    IDC_AUDIT_SAVE = 1277,
    IDC_AUDIT_SEARCH = 1278,
    IDC_AUDIT_RESET = 1279,
    IDC_AUDIT_FROM_DATE = 1280,
    IDC_AUDIT_TO_DATE = 1281,
    IDC_AUDIT_FROM_TIME = 1282,
    IDC_AUDIT_TO_TIME = 1283,
    ID_AUDIT_FIT_WITH_HEADER = 32802,  // Shift+F2
    ID_AUDIT_FIT_TO_DATA = 32803,      // F2
};

class CDlgAccessAudit : public CXDialog {
public:
    explicit CDlgAccessAudit(wxWindow* parent = nullptr);

    // The search the controls hold now.
    AccessAuditSearch GetSearch() const;
    CKPXListCtrl* GetList() const { return m_pList; }
    // The date picker, with its check box, of the "From" (0) or "to" (1)
    // bound.
    CCheckedDatePicker* GetDateBound(int which) const { return which ? m_pToDate : m_pFromDate; }
    wxCheckBox* GetDateCheck(int which) const;
    wxDatePickerCtrl* GetDatePicker(int which) const;
    wxTimePickerCtrl* GetTimePicker(int which) const { return which ? m_pToTime : m_pFromTime; }

    void OnSearch();
    void OnReset();
    void OnSave();

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    wxTextCtrl* Edit(int id) const;
    void OnSize(wxSizeEvent& event);

    CKPXListCtrl* m_pList = nullptr;
    CCheckedDatePicker* m_pFromDate = nullptr;
    CCheckedDatePicker* m_pToDate = nullptr;
    wxTimePickerCtrl* m_pFromTime = nullptr;
    wxTimePickerCtrl* m_pToTime = nullptr;
    bool m_bInitComplete = false;
};

// Opens the access audit search modally with no parent (the report list's
// "Audit Access" entry).
void ShowAccessAuditDialog();
