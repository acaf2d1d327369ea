// The in-place editors' windows: creation over the cell, keys, growth and
// the end-of-label-edit event.
#include "ui/wx_cell_editor.h"

#include "ui/wx_text.h"

#include <wx/dcclient.h>

// Runs an edit in a window laid over a grid cell, from creation to self-destruction. Both editors
// take the row, the column and their starting data in the constructor, and Create then makes the
// window, so the object must come from new. Return and Escape arrive through RouteKeyToCellEditor
// or the editor's own character handler and lead to EndByKey. That path, a lost focus and a closed
// drop-down all meet in EndEdit, which reports to the parent list at most once and then queues the
// window's destruction.
wxDEFINE_EVENT(wxEVT_ZAV_END_LABEL_EDIT, CellEditEvent);

namespace {
void SendToList(wxWindow* editor, const CellEditResult& result)
{
    wxWindow* list = editor->GetParent();
    if (!list)
        return;
    // The event carries the list's id, so handlers bound for the list match it; the editor's own
    // id travels inside the result.
    CellEditEvent event(wxEVT_ZAV_END_LABEL_EDIT, list->GetId());
    event.SetEventObject(list);
    event.result = result;
    // The list applies the text first; the event then goes on to its parent.
    list->GetEventHandler()->ProcessEvent(event);
}

long AlignStyle(TreeGridAlign align)
{
    switch (align) {
    case TG_ALIGN_RIGHT: return wxTE_RIGHT;
    case TG_ALIGN_CENTER: return wxTE_CENTRE;
    default: return wxTE_LEFT;
    }
}
}

CellEditorKeyRoute RouteKeyToCellEditor(wxWindow* focus, const wxKeyEvent& event)
{
    // The key's own window when the event names one, else the focus; it may
    // be an inner window of the editor (a combo's entry).
    wxWindow* start = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!start)
        start = focus;
    CEditInListView* edit = nullptr;
    CComboInListView* combo = nullptr;
    // Climbs from the key's window until an editor is found or a top-level window is reached. For
    // a key from a combo's inner entry, the first pass finds nothing and the second finds the
    // combo as its parent.
    for (wxWindow* w = start; w && !w->IsTopLevel() && !edit && !combo; w = w->GetParent()) {
        edit = dynamic_cast<CEditInListView*>(w);
        combo = dynamic_cast<CComboInListView*>(w);
    }
    if (!edit && !combo)
        return CellEditorKeyRoute::NoEditor;
    const int code = event.GetKeyCode();
    const CellKey key = code == WXK_RETURN || code == WXK_NUMPAD_ENTER ? CELL_KEY_RETURN
                        : code == WXK_ESCAPE                            ? CELL_KEY_ESCAPE
                        : code == WXK_DELETE || code == WXK_NUMPAD_DELETE ? CELL_KEY_DELETE
                                                                          : CELL_KEY_OTHER;
    if (!EditorKeepsKey(edit ? CELL_EDITOR_TEXT : CELL_EDITOR_COMBO, key, event.ControlDown()))
        return CellEditorKeyRoute::NoEditor;
    if (key == CELL_KEY_RETURN || key == CELL_KEY_ESCAPE) {
        if (edit)
            edit->EndByKey(key == CELL_KEY_ESCAPE);
        else
            combo->EndByKey(key == CELL_KEY_ESCAPE);
        return CellEditorKeyRoute::Taken;
    }
    return CellEditorKeyRoute::ToEditor;
}

CEditInListView::CEditInListView(int row, int column, const CString& initialText)
    : m_nRow(row), m_nColumn(column), m_strInitText(initialText)
{
}

bool CEditInListView::Create(wxWindow* list, int id, const TreeGridRect& rect, TreeGridAlign align)
{
    if (!wxTextCtrl::Create(list, id, WxText(m_strInitText), wxPoint(rect.left, rect.top),
                            wxSize(rect.Width(), rect.Height()),
                            wxBORDER_SIMPLE | wxTE_PROCESS_ENTER | AlignStyle(align)))
        return false;
    SetFont(list->GetFont());
    Bind(wxEVT_CHAR, &CEditInListView::OnChar, this);
    Bind(wxEVT_KILL_FOCUS, &CEditInListView::OnKillFocus, this);
    SetFocus();
    SetInsertionPoint(0);
    ShowPosition(0);
    return true;
}

void CEditInListView::EndByKey(bool escape)
{
    // The flag must be set before the focus moves, because SetFocus can trigger OnKillFocus, whose
    // EndEdit reads it. The EndEdit below then does nothing.
    if (escape)
        m_bCancelled = 1;
    GetParent()->SetFocus();
    EndEdit();
}

void CEditInListView::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        EndByKey(key == WXK_ESCAPE);
        return;
    }
    event.Skip();
    // The typed character is not in the text yet, so the width is measured only after the control
    // has handled the key.
    CallAfter([this] { Grow(); });
}

void CEditInListView::Grow()
{
    wxClientDC dc(GetParent());
    dc.SetFont(GetParent()->GetFont());
    const int width = dc.GetTextExtent(GetValue()).GetWidth();
    const wxRect r = GetRect();
    // The right edge is left plus width, one more than wxRect::GetRight gives: left 10 and width
    // 80 make 90, not 89.
    const int right = GrownEditorRight(r.GetLeft(), r.GetLeft() + r.GetWidth(), width,
                                       GetParent()->GetClientSize().GetWidth());
    if (right != r.GetLeft() + r.GetWidth()) {
        SetSize(r.GetLeft(), r.GetTop(), right - r.GetLeft(), r.GetHeight());
        Refresh();
    }
}

void CEditInListView::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    EndEdit();
}

void CEditInListView::EndEdit()
{
    if (m_ended)
        return;
    // Set before the event goes out, because the list's handler may move the focus and so enter
    // EndEdit again through OnKillFocus.
    m_ended = true;
    SendToList(this, MakeEditResult(GetId(), m_nRow, m_nColumn, m_bCancelled != 0, TextFromWx(GetValue())));
    // Destroy deletes a child window at once, and EndEdit can be running inside one of this
    // window's own handlers, so the deletion waits for the event loop.
    CallAfter([this] { Destroy(); });
}

CComboInListView::CComboInListView(int row, int column, const CStringArray& choices)
    : m_nRow(row), m_nColumn(column), m_lstItems(choices), m_data(static_cast<size_t>(choices.GetSize()), 0)
{
}

bool CComboInListView::Create(wxWindow* list, int id, const TreeGridRect& rect)
{
    if (!wxComboBox::Create(list, id, wxString(), wxPoint(rect.left, rect.top),
                            wxSize(rect.Width(), -1), 0, nullptr, wxCB_READONLY | wxBORDER_SIMPLE))
        return false;
    SetFont(list->GetFont());
    // The entries are appended in order and the box has no sorting style, so entry i belongs to
    // m_data[i]. Sorting would pair texts with the wrong data.
    for (const CString& choice : m_lstItems)
        Append(WxText(choice));
    Bind(wxEVT_CHAR, &CComboInListView::OnChar, this);
    Bind(wxEVT_KILL_FOCUS, &CComboInListView::OnKillFocus, this);
    Bind(wxEVT_COMBOBOX_CLOSEUP, &CComboInListView::OnCloseUp, this);
    SetFocus();
    return true;
}

void CComboInListView::SetItemDataOf(int index, LIST_ITEM_DATA data)
{
    // An index outside the choices is ignored: with three choices, -1 and 3 change nothing.
    if (index >= 0 && static_cast<size_t>(index) < m_data.size())
        m_data[static_cast<size_t>(index)] = data;
}

void CComboInListView::EndByKey(bool escape)
{
    if (escape)
        m_bCancelled = 1;
    GetParent()->SetFocus();
    EndEdit();
}

void CComboInListView::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_RETURN) {
        EndByKey(key == WXK_ESCAPE);
        return;
    }
    event.Skip();
}

void CComboInListView::OnCloseUp(wxCommandEvent& event)
{
    event.Skip();
    GetParent()->SetFocus();
    // The focus change above may already have ended the edit through OnKillFocus; this queued call
    // then returns at once.
    CallAfter([this] { EndEdit(); });
}

void CComboInListView::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    EndEdit();
}

void CComboInListView::EndEdit()
{
    if (m_ended)
        return;
    m_ended = true;
    const int selected = GetSelection();
    // With no entry selected the list gets no event, even after Escape, and the editor just goes
    // away.
    if (selected != wxNOT_FOUND)
        SendToList(this, MakeComboResult(GetId(), m_nRow, m_nColumn, m_bCancelled != 0,
                                         TextFromWx(GetString(static_cast<unsigned>(selected))),
                                         m_data[static_cast<size_t>(selected)]));
    CallAfter([this] { Destroy(); });
}
