// The in-place cell editors on the toolkit: CEditInListView, a text editor
// that grows with its text, and CComboInListView, a drop-down list of given
// choices.  Each is made over a cell as a child of the list, ends when it
// loses the focus (Return, Escape, a click elsewhere, a closed drop-down),
// sends the list an end-of-label-edit event, which goes on to the list's
// parent, and then destroys itself.
#pragma once

#include "platform/cstringarray.h"
#include "ui/cell_editor.h"
#include "ui/tree_grid_geometry.h"

#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/textctrl.h>

#include <vector>

class ZAV_API CellEditEvent : public wxCommandEvent {
public:
    CellEditEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    wxEvent* Clone() const override { return new CellEditEvent(*this); }
    CellEditResult result;
};
wxDECLARE_EXPORTED_EVENT(ZAV_API, wxEVT_ZAV_END_LABEL_EDIT, CellEditEvent);

// What a dialog's key hook does with a key while a cell editor has the
// focus: the editor took it (Return, Escape: the edit ends, the dialog stays),
// the key goes on to the editor untouched (Delete, Control keys of the text
// editor), or the dialog handles it as usual.
enum class CellEditorKeyRoute { NoEditor, Taken, ToEditor };
ZAV_API CellEditorKeyRoute RouteKeyToCellEditor(wxWindow* focus, const wxKeyEvent& event);

class ZAV_API CEditInListView : public wxTextCtrl {
public:
    CEditInListView(int row, int column, const CString& initialText);
    // Makes the window over `rect` of `list`; `align` is the column's.
    bool Create(wxWindow* list, int id, const TreeGridRect& rect, TreeGridAlign align);
    // Ends the edit as losing the focus does (once).
    void EndEdit();
    int IsCancelled() const { return m_bCancelled; }
    // Return or Escape: the edit ends (Escape cancels it).
    void EndByKey(bool escape);

private:
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void Grow();

    int m_nRow;
    int m_nColumn;
    CString m_strInitText;
    int m_bCancelled = 0;
    bool m_ended = false;
};

class ZAV_API CComboInListView : public wxComboBox {
public:
    CComboInListView(int row, int column, const CStringArray& choices);
    bool Create(wxWindow* list, int id, const TreeGridRect& rect);
    void SetItemDataOf(int index, LIST_ITEM_DATA data);
    void EndEdit();
    int IsCancelled() const { return m_bCancelled; }
    void EndByKey(bool escape);

private:
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnCloseUp(wxCommandEvent& event);

    int m_nRow;
    int m_nColumn;
    CStringArray m_lstItems;
    std::vector<LIST_ITEM_DATA> m_data;
    int m_bCancelled = 0;
    bool m_ended = false;
};
