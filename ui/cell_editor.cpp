// End records, kept keys and growth of the in-place cell editors.
#include "ui/cell_editor.h"

#include <algorithm>

// Plain functions that turn an editor's state into a result record, a key decision or a new edge,
// touching no window. A cancelled edit keeps its row and column but carries no text and length 0.
CellEditResult MakeEditResult(int senderId, int row, int column, bool cancelled, const CString& text)
{
    CellEditResult r;
    r.senderId = senderId;
    r.item = row;
    r.subItem = column;
    r.hasText = !cancelled;
    if (!cancelled) {
        r.text = text;
        r.textLength = text.GetLength();
    }
    return r;
}

CellEditResult MakeComboResult(int senderId, int row, int column, bool cancelled, const CString& text,
                               LIST_ITEM_DATA itemData)
{
    // The item data and its mask bit are set even when the edit was cancelled; hasText tells the
    // two cases apart.
    CellEditResult r = MakeEditResult(senderId, row, column, cancelled, text);
    r.mask = LVIF_TEXT_MASK | LVIF_PARAM_MASK;
    r.itemData = itemData;
    return r;
}

int EditorKeepsKey(CellEditorKind kind, CellKey key, bool controlDown)
{
    if (key == CELL_KEY_RETURN || key == CELL_KEY_ESCAPE)
        return 1;
    // With Ctrl down the text editor keeps every key; a combo keeps only Return and Escape.
    if (kind == CELL_EDITOR_TEXT && (key == CELL_KEY_DELETE || controlDown))
        return 1;
    return 0;
}

int GrownEditorRight(int left, int right, int textWidth, int parentClientRight)
{
    if (right - left >= textWidth + 5)
        return right;
    // From left 10 and right 60, a text 80 wide moves the edge to 90, or to 70 if the parent ends
    // there.
    return std::min(left + textWidth, parentClientRight);
}
