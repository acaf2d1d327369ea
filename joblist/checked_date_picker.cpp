// The date picker with its check box: the box's state and the date part's
// enabling move together, whether the user clicks or the code sets it.
#include "joblist/checked_date_picker.h"

#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>

CCheckedDatePicker::CCheckedDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date, bool checked)
    : wxPanel(parent, id)
{
    m_pCheck = new wxCheckBox(this, wxID_ANY, wxEmptyString);
    m_pDate = new wxDatePickerCtrl(this, wxID_ANY, date, wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_pCheck, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    row->Add(m_pDate, 1, wxALIGN_CENTER_VERTICAL);
    SetSizerAndFit(row);
    m_pCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_pDate->Enable(e.IsChecked()); });
    SetChecked(checked);
}

bool CCheckedDatePicker::IsChecked() const
{
    return m_pCheck->GetValue();
}

void CCheckedDatePicker::SetChecked(bool checked)
{
    m_pCheck->SetValue(checked);
    m_pDate->Enable(checked);
}

wxDateTime CCheckedDatePicker::GetValue() const
{
    return IsChecked() ? m_pDate->GetValue() : wxDateTime();
}

void CCheckedDatePicker::SetValue(const wxDateTime& date)
{
    m_pDate->SetValue(date);
}
