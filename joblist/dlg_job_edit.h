// CDlgJobEdit (template 275 "Edit"): the new values of chosen fields of
// the selected jobs.  The window fills its site combos and field names,
// keeps its coupled boxes in step and opens the flag and date pickers; what
// OK makes of its texts is DecideJobEdit's (job_edit_decision.h).  The
// dialog writes nothing to the server: the caller applies the change record
// and the two masks to each job.
#pragma once

#include "common/records.h"
#include "dbclient/tables.h"
#include "joblist/job_dialog_context.h"
#include "joblist/job_edit_decision.h"
#include "ui/wx_dialog.h"

#include <cstdint>

class CKPXComboBox;
class wxCheckBox;
class wxTextCtrl;

constexpr UINT IDD_JOB_EDIT = 275;
constexpr int IDC_JE_DICTATOR_SITE = 1253;
constexpr int IDC_JE_DICTATOR_ID = 1246;
constexpr int IDC_JE_TRANS_SITE = 1254;
constexpr int IDC_JE_TRANS_ID = 1247;
constexpr int IDC_JE_FIELD1 = 1119;        // ... 1124
constexpr int IDC_JE_FIELD1_LABEL = 1130;  // ... 1135
constexpr int IDC_JE_CLEAR_FIELD1 = 1259;  // ... 1264
constexpr int IDC_JE_DATE_DICT_CREATED = 1233;
constexpr int IDC_JE_DATE_DICT_CLOSED = 1234;
constexpr int IDC_JE_DATE_TRANS_BEGIN = 1238;
constexpr int IDC_JE_DATE_TRANS_COMPLETED = 1239;
constexpr int IDC_JE_DATE_PURGED = 1240;
constexpr int IDC_JE_DATE_SOURCE_CLOSED = 1245;
constexpr int IDC_JE_TARGET_TIME = 1243;
constexpr int IDC_JE_PICK_DICT_CREATED = 1236;
constexpr int IDC_JE_PICK_DICT_CLOSED = 1237;
constexpr int IDC_JE_PICK_TRANS_BEGIN = 1248;
constexpr int IDC_JE_PICK_TRANS_COMPLETED = 1249;
constexpr int IDC_JE_PICK_PURGED = 1250;
constexpr int IDC_JE_PICK_SOURCE_CLOSED = 1251;
constexpr int IDC_JE_PICK_TARGET_TIME = 1252;
constexpr int IDC_JE_PRIORITY = 1244;
constexpr int IDC_JE_BACK_REF = 1255;
constexpr int IDC_JE_LENGTH = 1241;
constexpr int IDC_JE_LENGTH_UNIT = 1242;
constexpr int IDC_JE_FLAGS = 1258;
constexpr int IDC_JE_PICK_FLAGS = 1257;
constexpr int IDC_JE_CLEAR_FLAGS = 1267;
constexpr int JOB_EDIT_HELP_CONTEXT = 504;

// The date edits in JobEditDate order, and their "..." buttons.
extern const int g_jobEditDateIds[JED_COUNT];
extern const int g_jobEditDatePickIds[JED_COUNT];

class CDlgJobEdit : public CXDialog {
public:
    // The change record (zeroed by the caller) and the two masks (set to 0
    // here) belong to the caller; bias: the server's time-zone bias in
    // minutes; transLocked: a selected job is Special Assigned; reportSite:
    // the report's site, whose visible sites the combos list.
    CDlgJobEdit(_AudioFixedRecord& change, uint32_t& mask, uint32_t& mask2, long bias, bool transLocked,
                int32_t reportSite, wxWindow* parent, const JobDialogContext& context = ProgramJobDialogContext());

    // The buttons' and boxes' work, callable without a click.
    void OnPickFlags();
    void OnPickDate(int date);
    void OnClearField(int n);
    void OnClearFlags();

    // The dialog's texts (transferred at OK).
    JobEditInput m_input;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    wxTextCtrl* Edit(int id) const;

    _AudioFixedRecord& m_change;
    uint32_t& m_mask;
    uint32_t& m_mask2;
    long m_bias;
    bool m_transLocked;
    int32_t m_reportSite;
    JobDialogContext m_context;
    _SiteFixedRecord m_site{};
    int m_reentry = 0;
    CKPXComboBox* m_pDictatorSite = nullptr;
    CKPXComboBox* m_pTransSite = nullptr;
    CKPXComboBox* m_pUnit = nullptr;
};

// Runs the dialog modally: IDOK with the record and masks filled, or
// IDCANCEL with both masks 0.
int RunJobEditDialog(_AudioFixedRecord& change, uint32_t& mask, uint32_t& mask2, long bias, bool transLocked,
                     int32_t reportSite, wxWindow* parent,
                     const JobDialogContext& context = ProgramJobDialogContext());
