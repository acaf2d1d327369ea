// Date and time selector dialogs: templates, exchange and the criterion
// text (written and read in month/day/year order by date_criterion).
#include "ui/wx_date_time_dialogs.h"

#include "ui/wx_text.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

namespace {
// Builds two dialogs on CXDialog: one shows a picked date and time as text, the other edits a date
// criterion held in the caller's string. BuildTemplate creates the controls under the ids by which
// the DDX functions later find them. The first dialog reads its pickers and rewrites its text
// after each change; the second parses the criterion when it opens and writes it back only on OK.
// Date and time are kept in separate DateTimeParts, since each picker fills only its own half.
wxSize Units(wxWindow* w, int x, int y)
{
    return w->ConvertDialogToPixels(wxSize(x, y));
}
}

// Template 278 ---------------------------------------------------------------

CBasicDateTimeSelector::CBasicDateTimeSelector(wxWindow* parent)
    : CXDialog(IDD_BASIC_DATE_TIME_SELECTOR, parent)
{
    // The pickers are loaded from these members when the dialog opens, so both need a valid moment
    // before that.
    m_dtDate = m_dtTime = CurrentDateTime();
}

void CBasicDateTimeSelector::BuildTemplate()
{
    SetTitle(_("Select Date & Time"));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* date = new wxDatePickerCtrl(this, IDC_DTP_DATE, wxDefaultDateTime, wxDefaultPosition,
                                      wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    auto* time = new wxTimePickerCtrl(this, IDC_DTP_TIME);
    top->Add(date, 0, wxRIGHT, 4);
    top->Add(time, 0, wxRIGHT, 4);
    top->AddStretchSpacer();
    auto* ok = new wxButton(this, IDOK, _("OK"));
    ok->SetDefault();
    top->Add(ok, 0);
    // Only the width comes from dialog units; -1 leaves the height to the control.
    auto* result = new wxTextCtrl(this, IDC_SELECTOR_RESULT, wxString(), wxDefaultPosition,
                                  wxSize(Units(this, 184, 14).GetWidth(), -1), wxTE_READONLY);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 0, wxEXPAND | wxALL, 7);
    all->Add(result, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
    SetSizer(all);
    // The handlers are bound here and not in the constructor because showing the dialog again
    // destroys the controls and calls BuildTemplate for new ones.
    date->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { OnDatetimechangeDtpDate(); });
    time->Bind(wxEVT_TIME_CHANGED, [this](wxDateEvent&) { OnDatetimechangeDtpTime(); });
}

void CBasicDateTimeSelector::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    DDX_DateTimeCtrl(pDX, IDC_DTP_DATE, m_dtDate);
    DDX_DateTimeCtrl(pDX, IDC_DTP_TIME, m_dtTime);
    DDX_Text(pDX, IDC_SELECTOR_RESULT, m_strResult);
}

void CBasicDateTimeSelector::RefreshResult()
{
    // Two exchanges are needed because the text is computed between them: the pickers are saved
    // first, then the new text is loaded. UpdateData(TRUE) would also read the old text back into
    // m_strResult. No failure is caught here, so a DDX or DDV call that can refuse does not belong
    // in this method.
    CDataExchange dx(this, TRUE);
    DDX_DateTimeCtrl(&dx, IDC_DTP_DATE, m_dtDate);
    DDX_DateTimeCtrl(&dx, IDC_DTP_TIME, m_dtTime);
    m_strResult = FormatSelectorResult(m_dtDate, m_dtTime);
    CDataExchange show(this, FALSE);
    DDX_Text(&show, IDC_SELECTOR_RESULT, m_strResult);
}

BOOL CBasicDateTimeSelector::OnInitDialog()
{
    // The base loads the pickers from the members; only then can RefreshResult read them back.
    CXDialog::OnInitDialog();
    RefreshResult();
    return TRUE;
}

void CBasicDateTimeSelector::OnDatetimechangeDtpDate()
{
    RefreshResult();
}

void CBasicDateTimeSelector::OnDatetimechangeDtpTime()
{
    RefreshResult();
}

void CBasicDateTimeSelector::OnOK()
{
    // Reads the pickers once more so that the members and m_strResult match what is shown when the
    // dialog ends.
    RefreshResult();
    EndDialog(IDOK);
}

// Template 26155 -------------------------------------------------------------

CDlgDateTimePicker::CDlgDateTimePicker(CString& criterion, wxWindow* parent)
    : CXDialog(IDD_DATE_TIME_PICKER, parent), m_criterion(criterion)
{
    // m_criterion is a reference, so the caller's string must outlive the dialog. OnInitDialog
    // replaces these four values with the parsed ones.
    m_firstDate = m_firstTime = m_secondDate = m_secondTime = CurrentDateTime();
}

void CDlgDateTimePicker::BuildTemplate()
{
    SetTitle(_("Select your date and time criteria..."));
    // The position in this list is cast to DateRangeSelection in OnOK, so the order must match
    // that enum.
    const wxString ranges[] = {_("After"), _("Before"), _("Between")};
    auto* range = new wxChoice(this, IDC_RANGE_SELECTION, wxDefaultPosition,
                               wxSize(Units(this, 80, 12).GetWidth(), -1), 3, ranges);
    auto* grid = new wxFlexGridSizer(2, 4, 4);
    grid->Add(new wxDatePickerCtrl(this, IDC_FIRST_DATE, wxDefaultDateTime, wxDefaultPosition,
                                   wxSize(Units(this, 130, 15).GetWidth(), -1),
                                   wxDP_DROPDOWN | wxDP_SHOWCENTURY));
    grid->Add(new wxTimePickerCtrl(this, IDC_FIRST_TIME));
    grid->Add(new wxStaticText(this, wxID_ANY, _("and")));
    // Fills the cell beside "and", so that the second date picker starts a new row of the
    // two-column grid.
    grid->AddSpacer(0);
    grid->Add(new wxDatePickerCtrl(this, IDC_SECOND_DATE, wxDefaultDateTime, wxDefaultPosition,
                                   wxSize(Units(this, 130, 15).GetWidth(), -1),
                                   wxDP_DROPDOWN | wxDP_SHOWCENTURY));
    grid->Add(new wxTimePickerCtrl(this, IDC_SECOND_TIME));
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(range, 0, wxBOTTOM, 8);
    left->Add(grid, 0);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* ok = new wxButton(this, IDOK, _("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxBOTTOM, 4);
    buttons->Add(new wxButton(this, IDCANCEL, _("Cancel")), 0);
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    all->Add(left, 1, wxALL, 10);
    all->Add(buttons, 0, wxALL, 10);
    SetSizer(all);
    range->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelendokRangeselection(); });
}

int CDlgDateTimePicker::Selection() const
{
    // Asks the control itself, because m_nSelection changes only in an exchange and still holds
    // the old choice when the choice event arrives.
    auto* range = dynamic_cast<wxChoice*>(FindWindow(IDC_RANGE_SELECTION));
    return range ? range->GetSelection() : DATE_RANGE_NONE;
}

void CDlgDateTimePicker::DoDataExchange(CDataExchange* pDX)
{
    CXDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_RANGE_SELECTION, m_nSelection);
    DDX_DateTimeCtrl(pDX, IDC_FIRST_DATE, m_firstDate);
    DDX_DateTimeCtrl(pDX, IDC_FIRST_TIME, m_firstTime);
    DDX_DateTimeCtrl(pDX, IDC_SECOND_DATE, m_secondDate);
    DDX_DateTimeCtrl(pDX, IDC_SECOND_TIME, m_secondTime);
}

BOOL CDlgDateTimePicker::OnInitDialog()
{
    // The members are set before the base call, which loads the controls from them, and the second
    // row is adjusted after it, as that reads the loaded choice. This runs at each new showing, so
    // edits dropped by Cancel are replaced from the criterion.
    const DateCriterion criterion = ParseDateCriterion(m_criterion, CurrentDateTime());
    m_nSelection = criterion.selection;
    // One parsed moment goes into both members; the date picker uses its date half and the time
    // picker its time half.
    m_firstDate = m_firstTime = criterion.first;
    m_secondDate = m_secondTime = criterion.second;
    CXDialog::OnInitDialog();
    DisableForSelection();
    return TRUE;
}

void CDlgDateTimePicker::OnSelendokRangeselection()
{
    DisableForSelection();
}

void CDlgDateTimePicker::DisableForSelection()
{
    const int selection = Selection();
    if (selection == DATE_RANGE_NONE)
        return;
    // Only "Between" has a second moment. The other ranges disable its pickers but leave their
    // values in place.
    const bool between = selection == DATE_RANGE_BETWEEN;
    for (int id : {IDC_SECOND_DATE, IDC_SECOND_TIME})
        if (wxWindow* w = FindWindow(id))
            w->Enable(between);
}

void CDlgDateTimePicker::OnOK()
{
    // A refused exchange keeps the dialog open and the caller's string unchanged.
    if (!UpdateData(TRUE))
        return;
    m_criterion = FormatDateCriterion(static_cast<DateRangeSelection>(m_nSelection), m_firstDate,
                                      m_firstTime, m_secondDate, m_secondTime);
    EndDialog(IDOK);
}
