// The date and time selector dialogs: template 278 picks one date and time
// and shows it as text; template 26155 writes the date criterion of a
// report ("after", "before" or "between") as text.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/date_criterion.h"
#include "ui/wx_dialog.h"

class wxDateEvent;

constexpr UINT IDD_BASIC_DATE_TIME_SELECTOR = 278;
constexpr int IDC_SELECTOR_RESULT = 1053;
constexpr int IDC_DTP_DATE = 1142;
constexpr int IDC_DTP_TIME = 1143;

constexpr UINT IDD_DATE_TIME_PICKER = 26155;
constexpr int IDC_RANGE_SELECTION = 28075;
constexpr int IDC_FIRST_TIME = 28076;
constexpr int IDC_FIRST_DATE = 28077;
constexpr int IDC_SECOND_TIME = 28078;
constexpr int IDC_SECOND_DATE = 28079;

class ZAV_API CBasicDateTimeSelector : public CXDialog {
public:
    explicit CBasicDateTimeSelector(wxWindow* parent = nullptr);

    void OnDatetimechangeDtpDate();
    void OnDatetimechangeDtpTime();

    DateTimeParts m_dtDate;
    DateTimeParts m_dtTime;
    // After IDOK: the date as "%m/%d/%Y", a blank and the time as "%H:%M".
    CString m_strResult;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    void RefreshResult();
};

class ZAV_API CDlgDateTimePicker : public CXDialog {
public:
    CDlgDateTimePicker(CString& criterion, wxWindow* parent = nullptr);

    void OnSelendokRangeselection();
    // Enables the second row for "Between", disables it for "After" and
    // "Before"; nothing without a selection.
    void DisableForSelection();

    DateTimeParts m_firstDate, m_firstTime, m_secondDate, m_secondTime;

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    int Selection() const;
    CString& m_criterion;
    int m_nSelection = DATE_RANGE_NONE;
};
