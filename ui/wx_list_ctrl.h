// CKPXListCtrl: the report-style list of every client program.  Rows carry
// their column texts and one item-data value wide enough for a pointer;
// columns are added with remembered widths; the list sorts by a column
// (direction flipping at each call), finds through the toolkit's find
// dialog and exports its contents as fixed-width text or CSV.  The decisions
// are made by the display-free functions of list_sort, list_find,
// list_export and list_widths; this class shows and forwards.
//
// The list is virtual: the rows live in this object and the toolkit asks for
// the texts of the rows it paints, so filling and sorting cost what the data
// costs, whatever the number of rows.  Selection and focus stay the
// toolkit's; the focused row is remembered so that finding it costs nothing.
//
// A list of many rows may keep no texts at all: its owner installs a cell
// text provider and adds rows of item data alone; the texts of a cell are
// then made when the list needs them (painting the visible cells, sorting,
// finding, sizing, exporting), from the owner's record of the row.
#pragma once

#include "platform/cstring.h"
#include "platform/cstringarray.h"
#include "platform/export.h"
#include "platform/registry_api.h"
#include "platform/wintypes.h"
#include "ui/list_selection.h"
#include "ui/list_widths.h"

#include <wx/fdrepdlg.h>
#include <wx/listctrl.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <list>
#include <vector>

constexpr DWORD ERROR_EXPORT_CANCELLED = 1223;   // ERROR_CANCELLED

class ZAV_API CKPXListCtrl : public wxListCtrl {
public:
    CKPXListCtrl();
    // Makes the list window (report mode) as a child of a dialog or frame.
    CKPXListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
    ~CKPXListCtrl() override;
    // Makes the window of a list built with the default constructor; the
    // list is always a virtual report list.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

    // Columns.
    int AddColumn(const char* title, int width, int padLength);
    int AddColumn(UINT titleId, int width, int padLength);
    int GetColWidth(int column) const;
    int GetColumnPosition(int column) const;
    void GetColumnHeaderText(int column, CString& text) const;
    int ResizeLastColumnToFit();
    void SizeToFit(int withHeader);
    bool DeleteAllColumns() override;
    void Reset();
    void ResetContent();
    void SetOwnerDraw() { m_bOwnerDraw = true; }
    bool IsOwnerDraw() const { return m_bOwnerDraw; }

    // Rows.  The text forms take the row's texts after `count`; `count`
    // columns are written (missing texts are empty).
    template <class... T>
    int AddRow(LIST_ITEM_DATA data, short image, int count, const char* text, T... more)
    {
        return InsertRow(-1, data, image, Texts(count, {text, more...}), SelectBeforeData);
    }
    template <class... T>
    int AddRow(LIST_ITEM_DATA data, int count, const char* text, T... more)
    {
        return InsertRow(-1, data, -1, Texts(count, {text, more...}), SelectAfterData);
    }
    template <class... T>
    int AddRow(LIST_ITEM_DATA data, short image, int select, int count, const char* text, T... more)
    {
        return InsertRow(-1, data, image, Texts(count, {text, more...}), select ? SelectAfterData : NoSelect);
    }
    template <class... T>
    int AddRow(LIST_ITEM_DATA data, int select, int count, const char* text, T... more)
    {
        return InsertRow(-1, data, -1, Texts(count, {text, more...}), select ? SelectAfterData : NoSelect);
    }
    int AddRow(LIST_ITEM_DATA data, short image, const CStringArray& texts, int count, int select);
    int AddRow(LIST_ITEM_DATA data, const CStringArray& texts, int count, int select);
    template <class... T>
    int AddRowAt(int position, LIST_ITEM_DATA data, short image, int count, const char* text, T... more)
    {
        return InsertRow(position, data, image, Texts(count, {text, more...}), SelectAfterData);
    }
    template <class... T>
    int AddRowAt(int position, LIST_ITEM_DATA data, int count, const char* text, T... more)
    {
        return InsertRow(position, data, -1, Texts(count, {text, more...}), SelectAfterData);
    }
    template <class... T>
    int AddRowByItemData(LIST_ITEM_DATA data, short image, int count, const char* text, T... more)
    {
        return InsertByItemData(data, image, Texts(count, {text, more...}));
    }
    template <class... T>
    int AddRowByItemData(LIST_ITEM_DATA data, int count, const char* text, T... more)
    {
        return InsertByItemData(data, -1, Texts(count, {text, more...}));
    }

    int UpdateRow(LIST_ITEM_DATA data, int row, const CStringArray& texts, int count);
    template <class... T>
    int UpdateRow(LIST_ITEM_DATA data, int row, int count, const char* text, T... more)
    {
        const int ok = RewriteRow(data, row, Texts(count, {text, more...}));
        if (ok)
            SetCurSel(row);
        return ok;
    }
    template <class... T>
    int UpdateRowInPlace(LIST_ITEM_DATA data, int row, int count, const char* text, T... more)
    {
        return RewriteRowInPlace(data, row, Texts(count, {text, more...}));
    }
    int UpdateCol(int row, int column, const char* text, int select);

    // Rows whose texts come from the owner: `provider` gives the text of a
    // cell from the row's item data and the column.  A row added with texts
    // keeps its own; the others ask the provider.
    using CellTextProvider = std::function<CString(LIST_ITEM_DATA data, int column)>;
    void SetCellTextProvider(CellTextProvider provider);
    // Appends `count` rows of item data alone (their texts from the
    // provider), setting the toolkit's row count once, without selecting or
    // scrolling; the position of the first new row, -1 when none was added.
    int AddDataRows(const LIST_ITEM_DATA* data, int count);
    // Repaints one row, or every row, after the owner's records changed.
    void RedrawRow(int row);
    void RedrawAllRows();

    int GetCount() const { return static_cast<int>(m_rows.size()); }
    LIST_ITEM_DATA GetItemData(int row) const;
    LIST_ITEM_DATA GetCurItemData() const { return GetItemData(GetCurSel()); }
    int GetItemText(int row, int column, char* buffer, int size) const;
    int GetItemText(int row, int column, CString& text) const;
    using wxListCtrl::GetItemText;   // the text the toolkit paints
    int FindRowByData(LIST_ITEM_DATA data) const;

    // Selection.
    int GetCurSel() const;
    void SetCurSel(int row);
    int DeselectAllItems();
    int GetSelItems(int capacity, long* rows) const;
    int GetSelItemData(int capacity, LIST_ITEM_DATA* data) const;
    int GetSelItemData(std::vector<LIST_ITEM_DATA>* data) const;
    int SetSelItems(int count, const int* rows, int focusRow);
    void ToggelSelection(int row);
    int SetCurSelByCount(int row);
    int DeleteItemPlus(int row, int reselect);
    // Frees what each row's item data points to with `freeItem`, then the
    // row; only for lists whose item data are owned objects.
    void DeleteAllItemData(void (*freeItem)(LIST_ITEM_DATA));
    int MoveUp(int row);
    int MoveDown(int row);
    void SwapRows(int a, int b);

    // The toolkit's row operations, kept working on the rows of this list.
    bool DeleteItem(long row);
    bool DeleteAllItems();
    bool SetItemText(long row, const wxString& text) { return SetItem(row, 0, text); }
    bool SetItem(long row, int column, const wxString& text, int image = -1);
    bool SetItemState(long row, long state, long stateMask);

    // Scrolling.  Sideways scrolling goes through the list's own scroll
    // helper, in its pixel units (the toolkit's ScrollList ignores dx).
    void EnsureVisible(int row, int column, int unused);
    void EnsureColumnVisible(int x);
    int GetCurColPosition() const;
    void SetCurColPosition(int x);

    // Sorting.
    void SortItemsByColumn(int column, int padWidth);
    void SetSortOrder(int ascending);

    // Remembered widths.
    int ReadRegistryInformation(const char* keyPath, const char* valueName, HKEY root);
    int WriteRegistryInformation();
    void InitializeRegistryColumnArray();
    void InitializePadToLengthArray();

    // Find.
    void FindDlg();
    void CloseFindDlg();
    // 1 when a cell matched and its row was selected.
    int DoFindNextOccurence(const CString& text, int down, int matchCase, int wholeWord);
    wxFindReplaceDialog* GetFindReplaceDlg() const { return m_pFindDlg; }
    CString GetLastFindString() const { return m_strLastFind; }
    int GetLastFindDirection() const { return m_nLastFindDown; }

    // Export.  Failures are shown to the user and returned (0 written,
    // ERROR_EXPORT_CANCELLED when the user cancelled, else the Windows code).
    // wholeTexts widens each column to its longest text (Save as text);
    // otherwise the widths on screen cut longer texts (printing).
    void ToStringList(std::list<CString>& lines, int selectedOnly, bool wholeTexts = false) const;
    void ToCSVList(std::list<CString>& lines) const;
    DWORD SaveAsText();
    DWORD SaveAsCSV(const CString& fileName, int ask);

    // The Save-As dialog: the toolkit's file dialog unless a program or a
    // test installs its own chooser (true with the path, false on cancel).
    using SaveAsChooser = std::function<bool(wxWindow* owner, const CString& initialName,
                                             const char* defaultExt, const char* filter,
                                             CString& path)>;
    static SaveAsChooser SetSaveAsChooser(SaveAsChooser chooser);
    // The Save-As and write steps of the two exports, for any window that
    // exports lines as this list does; the lines are made once a path is known.
    using ExportLines = std::function<std::list<CString>()>;
    static DWORD SaveExportAsText(wxWindow* owner, const ExportLines& lines);
    static DWORD SaveExportAsCSV(wxWindow* owner, const CString& fileName, int ask, const ExportLines& lines);

private:
    struct Row {
        std::vector<CString> texts;
        LIST_ITEM_DATA data = 0;
        int image = -1;
    };
    enum SelectMode { NoSelect, SelectBeforeData, SelectAfterData };
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    void SyncCount();
    // A cell's text: the row's own, else the provider's.
    CString CellText(const Row& row, int column) const;
    std::vector<CString>& OwnTexts(size_t row);
    void OnFocused(wxListEvent& event);
    static std::vector<CString> TextsOf(const CStringArray& texts, int count);
    static std::vector<CString> Texts(int count, std::initializer_list<const char*> texts);
    std::vector<Row> m_rows;
    mutable int m_nFocus = -1;
    void Init();
    int InsertRow(int position, LIST_ITEM_DATA data, int image, std::vector<CString> texts,
                  SelectMode mode);
    int InsertByItemData(LIST_ITEM_DATA data, int image, const std::vector<CString>& texts);
    int RewriteRow(LIST_ITEM_DATA data, int row, const std::vector<CString>& texts);
    int RewriteRowInPlace(LIST_ITEM_DATA data, int row, const std::vector<CString>& texts);
    void SetRowData(int row, LIST_ITEM_DATA data);
    std::vector<std::vector<CString>> RowTexts(bool selectedOnly) const;
    std::vector<CString> HeaderTexts() const;
    void OnFindEvent(wxFindDialogEvent& event);

    int m_nSortColumn = 0;
    std::array<int, LIST_MAX_COLUMNS> m_direction{};
    int m_nPadInUse = 0;
    CString m_strRegKey;
    CString m_strRegValue;
    HKEY m_hRegRoot = nullptr;
    int m_bWidthsLoaded = 0;
    RememberedWidths m_widths{};
    CString m_strLastFind;
    int m_nLastFindDown = 0;
    wxFindReplaceDialog* m_pFindDlg = nullptr;
    wxFindReplaceData m_findData;
    std::array<int, LIST_MAX_COLUMNS> m_padLength{};
    bool m_bOwnerDraw = false;
    CellTextProvider m_provider;
};
