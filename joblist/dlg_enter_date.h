// The enter-date dialog that a run shows for each date criterion holding a
// run-time prompt: a start and an end picked with date and time pickers, or
// a range statement typed; OK hands back the statement expanded by the
// shared date validator.  The statement building is plain C++ below.
#pragma once

#include "platform/cstring.h"
#include "ui/date_criterion.h"
#include "ui/wx_dialog.h"

constexpr UINT IDD_ENTER_DATE = 251;
constexpr int IDC_ENTER_DATE_STATEMENT = 1141;
constexpr int IDC_ENTER_DATE_START_DATE = 1142;
constexpr int IDC_ENTER_DATE_START_TIME = 1143;
constexpr int IDC_ENTER_DATE_STARTING = 1144;
constexpr int IDC_ENTER_DATE_END_DATE = 1146;
constexpr int IDC_ENTER_DATE_END_TIME = 1147;
constexpr int IDC_ENTER_DATE_ENDING = 1148;

// A date and time as the statements write them: "%m/%d/%Y %H:%M".
CString EnterDateText(const DateTimeParts& date, const DateTimeParts& time);
// The statement after "Starting:" with start S, and after "Ending:" with
// end E.  Each marker (">", "<", "-") is looked for once, in that order,
// in the statement held before the button acts.
CString StartingStatement(const CString& statement, const CString& start);
CString EndingStatement(const CString& statement, const CString& end);

class CDlgEnterDate : public CXDialog {
public:
    explicit CDlgEnterDate(wxWindow* parent = nullptr);

    void OnStarting();
    void OnEnding();

    DateTimeParts m_startDate, m_startTime, m_endDate, m_endTime;
    CString m_strStatement;
    CString m_strCaption;
    CString m_strRange;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};
