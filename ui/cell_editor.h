// The decisions of the in-place cell editors, apart from their windows:
// the end-of-label-edit record they send, which keys they keep for
// themselves, and how far the text editor grows.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/list_selection.h"

constexpr int LVN_ENDLABELEDIT_CODE = -106;
constexpr unsigned LVIF_TEXT_MASK = 0x0001;
constexpr unsigned LVIF_PARAM_MASK = 0x0004;
constexpr int IDC_TREEGRID_LABEL_EDIT = 4659;
constexpr int IDC_TREEGRID_CELL_EDIT = 4660;

// What an editor reports when it ends: the text is absent when cancelled.
struct CellEditResult {
    int senderId = 0;
    int code = LVN_ENDLABELEDIT_CODE;
    unsigned mask = LVIF_TEXT_MASK;
    int item = -1;
    int subItem = -1;
    bool hasText = false;
    CString text;
    int textLength = 0;
    LIST_ITEM_DATA itemData = 0;
};

ZAV_API CellEditResult MakeEditResult(int senderId, int row, int column, bool cancelled, const CString& text);
ZAV_API CellEditResult MakeComboResult(int senderId, int row, int column, bool cancelled, const CString& text,
                                       LIST_ITEM_DATA itemData);

enum CellEditorKind { CELL_EDITOR_TEXT, CELL_EDITOR_COMBO };
enum CellKey { CELL_KEY_RETURN, CELL_KEY_ESCAPE, CELL_KEY_DELETE, CELL_KEY_OTHER };
// 1 when the editor handles the key itself before the dialog sees it.
ZAV_API int EditorKeepsKey(CellEditorKind kind, CellKey key, bool controlDown);

// The new right edge of the text editor for a text `textWidth` pixels wide,
// or `right` unchanged when it is wide enough.
ZAV_API int GrownEditorRight(int left, int right, int textWidth, int parentClientRight);
