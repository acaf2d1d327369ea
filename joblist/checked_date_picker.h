// CCheckedDatePicker: a date picker that carries its own check box, as the
// access audit search's two date bounds need: while the box is clear the
// date part is disabled and the control holds no date ("no bound").  The
// window id is the control's own, so the template's id finds the pair.
#pragma once

#include <wx/datetime.h>
#include <wx/panel.h>

class wxCheckBox;
class wxDatePickerCtrl;

class CCheckedDatePicker : public wxPanel {
public:
    CCheckedDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date, bool checked);

    bool IsChecked() const;
    // Sets the box and enables or disables the date part with it.
    void SetChecked(bool checked);
    // The date while checked; an invalid date while clear.
    wxDateTime GetValue() const;
    void SetValue(const wxDateTime& date);

    wxCheckBox* GetCheckBox() const { return m_pCheck; }
    wxDatePickerCtrl* GetDatePicker() const { return m_pDate; }

private:
    wxCheckBox* m_pCheck = nullptr;
    wxDatePickerCtrl* m_pDate = nullptr;
};
