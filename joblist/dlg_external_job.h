// CDlgExternalJob (template 173 "External Job"): a job dictated outside
// the system, entered by hand and created on the server.  The window fills
// its site combos and field names and switches the transcription controls
// with "Enter Job as Signed Off"; "&Create" hands its texts to
// CreateExternalJob (external_job.h).
#pragma once

#include "dbclient/tables.h"
#include "joblist/external_job.h"
#include "joblist/job_dialog_context.h"
#include "ui/wx_dialog.h"

class CKPXComboBox;
class wxTextCtrl;

constexpr UINT IDD_EXTERNAL_JOB = 173;
constexpr int IDC_EJ_DICTATOR_SITE = 1256;
constexpr int IDC_EJ_DICTATOR_ID = 1118;
constexpr int IDC_EJ_DATE_CREATED = 1126;
constexpr int IDC_EJ_DATE_CLOSED = 1125;
constexpr int IDC_EJ_LENGTH = 1127;
constexpr int IDC_EJ_FIELD1 = 1119;        // ... 1124
constexpr int IDC_EJ_FIELD1_LABEL = 1130;  // ... 1135
constexpr int IDC_EJ_SIGNED_OFF = 1136;
constexpr int IDC_EJ_TRANS_SITE = 1254;
constexpr int IDC_EJ_TRANS_ID = 1138;
constexpr int IDC_EJ_DATE_TRANS_START = 1139;
constexpr int IDC_EJ_DATE_TRANS_END = 1140;
constexpr int IDC_EJ_CREATE = 1128;
constexpr int IDC_EJ_CANCEL = 1129;

class CDlgExternalJob : public CXDialog {
public:
    CDlgExternalJob(int32_t reportSite, wxWindow* parent,
                    const JobDialogContext& context = ProgramJobDialogContext());

    // The buttons' work, callable without a click.
    void OnSignedOff();
    void OnCreate();

    ExternalJobInput m_input;
    // What the last Create did.
    const ExternalJobResult& LastResult() const { return m_result; }

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    wxTextCtrl* Edit(int id) const;

    int32_t m_reportSite;
    JobDialogContext m_context;
    _SiteFixedRecord m_site{};
    CKPXComboBox* m_pDictatorSite = nullptr;
    CKPXComboBox* m_pTransSite = nullptr;
    ExternalJobResult m_result;
};

// New External Job: runs the dialog modally for the report's site; IDOK
// when the job list should be loaded again.
int RunExternalJobDialog(int32_t reportSite, wxWindow* parent,
                         const JobDialogContext& context = ProgramJobDialogContext());
