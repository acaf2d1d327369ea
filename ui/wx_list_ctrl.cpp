// The report list control on wxListCtrl.
#include "ui/wx_list_ctrl.h"

#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "ui/list_export.h"
#include "ui/list_find.h"
#include "ui/list_sort.h"
#include "ui/resource_format.h"
#include "ui/wx_text.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <cstring>
#include <mutex>

namespace {
constexpr int IDS_FIND_NOT_FOUND = 25227;
constexpr int IDS_EXPORT_FAILED = 29600;
constexpr int kSearchTextLimit = 80;   // the find dialog's buffers hold 81 characters
constexpr int kGenericScrollUnit = 15;  // pixels per horizontal scroll unit of the list

std::mutex g_chooserLock;
CKPXListCtrl::SaveAsChooser g_chooser;

bool ToolkitSaveAs(wxWindow* owner, const CString& initialName, const char* defaultExt,
                   const char* filter, CString& path)
{
    wxFileDialog dialog(owner, wxString(), wxString(), WxText(initialName), WxText(filter),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxFileName name(dialog.GetPath());
    if (!name.HasExt() && defaultExt && *defaultExt)
        name.SetExt(WxText(defaultExt));
    path = TextFromWx(name.GetFullPath());
    return true;
}

bool ChooseSavePath(wxWindow* owner, const CString& initialName, const char* defaultExt,
                    const char* filter, CString& path)
{
    CKPXListCtrl::SaveAsChooser chooser;
    {
        std::lock_guard<std::mutex> guard(g_chooserLock);
        chooser = g_chooser;
    }
    return chooser ? chooser(owner, initialName, defaultExt, filter, path)
                   : ToolkitSaveAs(owner, initialName, defaultExt, filter, path);
}
}

CKPXListCtrl::SaveAsChooser CKPXListCtrl::SetSaveAsChooser(SaveAsChooser chooser)
{
    std::lock_guard<std::mutex> guard(g_chooserLock);
    SaveAsChooser previous = std::move(g_chooser);
    g_chooser = std::move(chooser);
    return previous;
}

CKPXListCtrl::CKPXListCtrl()
{
    Init();
}

CKPXListCtrl::CKPXListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT)
{
    Init();
}

void CKPXListCtrl::Init()
{
    SetSortOrder(1);
    InitializeRegistryColumnArray();
    InitializePadToLengthArray();
    m_nPadInUse = 0;
    m_nLastFindDown = 0;
    m_findData.SetFlags(wxFR_DOWN);
}

CKPXListCtrl::~CKPXListCtrl()
{
    CloseFindDlg();
}

std::vector<CString> CKPXListCtrl::Texts(int count, std::initializer_list<const char*> texts)
{
    std::vector<CString> out;
    auto it = texts.begin();
    for (int i = 0; i < count; ++i, it = it == texts.end() ? it : it + 1)
        out.emplace_back(it != texts.end() && *it ? *it : "");
    if (out.empty())
        out.emplace_back(texts.size() && *texts.begin() ? *texts.begin() : "");
    return out;
}

// Columns ------------------------------------------------------------------

int CKPXListCtrl::AddColumn(const char* title, int width, int padLength)
{
    const int n = GetColumnCount();
    if (n >= LIST_MAX_COLUMNS)
        return -1;
    if (m_bWidthsLoaded && m_widths[static_cast<size_t>(n)] != -1)
        width = m_widths[static_cast<size_t>(n)];
    const long at = InsertColumn(n, WxText(title), wxLIST_FORMAT_LEFT, width);
    if (at < 0)
        return -1;
    m_padLength[static_cast<size_t>(n)] = padLength;
    return static_cast<int>(at);
}

int CKPXListCtrl::AddColumn(UINT titleId, int width, int padLength)
{
    return AddColumn(CTMVString(static_cast<int>(titleId), 1), width, padLength);
}

int CKPXListCtrl::GetColWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return -1;
    return GetColumnWidth(column);
}

int CKPXListCtrl::GetColumnPosition(int column) const
{
    int x = 0;
    for (int c = 0; c < column && c < GetColumnCount(); ++c)
        x += GetColumnWidth(c);
    return x;
}

void CKPXListCtrl::GetColumnHeaderText(int column, CString& text) const
{
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    if (GetColumn(column, item))
        text = TextFromWx(item.GetText()).Left(119);
}

int CKPXListCtrl::ResizeLastColumnToFit()
{
    const int n = GetColumnCount();
    if (n == 0)
        return 0;
    const int room = GetClientSize().GetWidth() - GetColumnPosition(n);
    if (room <= 0)
        return 0;
    SetColumnWidth(n - 1, GetColumnWidth(n - 1) + room);
    return 1;
}

void CKPXListCtrl::SizeToFit(int withHeader)
{
    wxBusyCursor wait;
    Freeze();
    for (int c = 0; c < GetColumnCount(); ++c) {
        SetColumnWidth(c, wxLIST_AUTOSIZE);
        if (withHeader) {
            const int data = GetColumnWidth(c);
            SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
            if (GetColumnWidth(c) < data)
                SetColumnWidth(c, data);
        }
    }
    Thaw();
}

bool CKPXListCtrl::DeleteAllColumns()
{
    while (GetColumnCount() > 0 && DeleteColumn(0)) {
    }
    return GetColumnCount() == 0;
}

void CKPXListCtrl::Reset()
{
    ResetContent();
    DeleteAllColumns();
}

void CKPXListCtrl::ResetContent()
{
    DeleteAllItems();
}

// Rows ---------------------------------------------------------------------

void CKPXListCtrl::SetRowData(int row, LIST_ITEM_DATA data)
{
    SetItemPtrData(row, static_cast<wxUIntPtr>(data));
}

int CKPXListCtrl::InsertRow(int position, LIST_ITEM_DATA data, int image,
                            const std::vector<CString>& texts, SelectMode mode)
{
    const long at = position < 0 || position > GetItemCount() ? GetItemCount() : position;
    const long row = InsertItem(at, WxText(texts.front()), image);
    if (row < 0)
        return -1;
    const int r = static_cast<int>(row);
    for (size_t c = 1; c < texts.size() && static_cast<int>(c) < GetColumnCount(); ++c)
        SetItem(row, static_cast<int>(c), WxText(texts[c]));
    if (mode == SelectBeforeData) {
        SetRowData(r, 0);
        SetCurSel(r);
    }
    SetRowData(r, data);
    if (mode == SelectAfterData)
        SetCurSel(r);
    return r;
}

int CKPXListCtrl::AddRow(LIST_ITEM_DATA data, short image, const CStringArray& texts, int count,
                         int select)
{
    std::vector<CString> t;
    for (int i = 0; i < count; ++i)
        t.push_back(i < texts.GetSize() ? texts[i] : CString());
    if (t.empty())
        t.emplace_back();
    return InsertRow(-1, data, image, t, select ? SelectAfterData : NoSelect);
}

int CKPXListCtrl::AddRow(LIST_ITEM_DATA data, const CStringArray& texts, int count, int select)
{
    return AddRow(data, static_cast<short>(-1), texts, count, select);
}

int CKPXListCtrl::InsertByItemData(LIST_ITEM_DATA data, int image, const std::vector<CString>& texts)
{
    std::vector<intptr_t> existing;
    for (int r = 0; r < GetItemCount(); ++r)
        existing.push_back(GetItemData(r));
    return InsertRow(InsertPositionByItemData(existing, data), data, image, texts, SelectAfterData);
}

int CKPXListCtrl::RewriteRow(LIST_ITEM_DATA data, int row, const std::vector<CString>& texts)
{
    if (row < 0 || row >= GetItemCount() || !SetItem(row, 0, WxText(texts.front())))
        return 0;
    for (size_t c = 1; c < texts.size() && static_cast<int>(c) < GetColumnCount(); ++c)
        SetItem(row, static_cast<int>(c), WxText(texts[c]));
    SetRowData(row, data);
    return 1;
}

int CKPXListCtrl::UpdateRow(LIST_ITEM_DATA data, int row, const CStringArray& texts, int count)
{
    std::vector<CString> t;
    for (int i = 0; i < count; ++i)
        t.push_back(i < texts.GetSize() ? texts[i] : CString());
    if (t.empty())
        t.emplace_back();
    return RewriteRow(data, row, t);
}

int CKPXListCtrl::RewriteRowInPlace(LIST_ITEM_DATA data, int row, const std::vector<CString>& texts)
{
    if (row < 0 || row >= GetItemCount())
        return 0;
    for (size_t c = 0; c < texts.size() && static_cast<int>(c) < GetColumnCount(); ++c) {
        CString current;
        GetItemText(row, static_cast<int>(c), current);
        if (current.Left(199) != texts[c]) {
            SetItem(row, static_cast<int>(c), WxText(texts[c]));
            RefreshItem(row);
        }
    }
    SetRowData(row, data);
    return 1;
}

int CKPXListCtrl::UpdateCol(int row, int column, const char* text, int select)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount() ||
        !SetItem(row, column, WxText(text)))
        return 0;
    if (select)
        SetCurSel(row);
    return 1;
}

LIST_ITEM_DATA CKPXListCtrl::GetItemData(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return -1;
    return static_cast<LIST_ITEM_DATA>(wxListCtrl::GetItemData(row));
}

int CKPXListCtrl::GetItemText(int row, int column, char* buffer, int size) const
{
    if (!buffer || size <= 0 || row < 0 || row >= GetItemCount() || column < 0 ||
        column >= std::max(1, GetColumnCount()))
        return -1;
    const CString text = TextFromWx(wxListCtrl::GetItemText(row, column));
    const int n = std::min(text.GetLength(), size - 1);
    std::memcpy(buffer, text.GetString(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return 0;
}

int CKPXListCtrl::GetItemText(int row, int column, CString& text) const
{
    char buffer[1024];
    if (GetItemText(row, column, buffer, sizeof buffer) != 0)
        return -1;
    text = buffer;
    return 0;
}

int CKPXListCtrl::FindRowByData(LIST_ITEM_DATA data) const
{
    const int n = GetItemCount();
    for (int r = 0; r < n; ++r)
        if (GetItemData(r) == data)
            return r;
    return n;
}

// Selection ----------------------------------------------------------------

int CKPXListCtrl::GetCurSel() const
{
    return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
}

void CKPXListCtrl::SetCurSel(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    DeselectAllItems();
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(row, 0, 0);
}

int CKPXListCtrl::DeselectAllItems()
{
    if (!GetHandle())
        return 0;
    int result = 0;
    for (long r = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
         r = GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        result = SetItemState(r, 0, wxLIST_STATE_SELECTED) ? 1 : 0;
    for (long r = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED); r >= 0;
         r = GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED))
        result = SetItemState(r, 0, wxLIST_STATE_FOCUSED) ? 1 : 0;
    return result;
}

int CKPXListCtrl::GetSelItems(int capacity, long* rows) const
{
    if (!rows || capacity <= 0)
        return 0;
    std::fill(rows, rows + capacity, 0L);
    int n = 0;
    for (long r = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0 && n < capacity;
         r = GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows[n++] = r;
    return n;
}

int CKPXListCtrl::GetSelItemData(int capacity, LIST_ITEM_DATA* data) const
{
    if (!data || capacity <= 0)
        return 0;
    std::fill(data, data + capacity, 0);
    int n = 0;
    for (long r = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0 && n < capacity;
         r = GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        data[n++] = GetItemData(static_cast<int>(r));
    return n;
}

int CKPXListCtrl::GetSelItemData(std::vector<LIST_ITEM_DATA>* data) const
{
    if (!data || GetSelectedItemCount() == 0)
        return 0;
    data->clear();
    data->reserve(static_cast<size_t>(GetSelectedItemCount()));
    for (long r = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
         r = GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        data->push_back(GetItemData(static_cast<int>(r)));
    return static_cast<int>(data->size());
}

int CKPXListCtrl::SetSelItems(int count, const int* rows, int focusRow)
{
    DeselectAllItems();
    int last = -1;
    for (int i = 0; rows && i < count; ++i) {
        const int r = rows[i];
        if (r < 0 || r >= GetItemCount())
            continue;
        SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        if (r == focusRow)
            SetItemState(r, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        last = r;
    }
    if (focusRow == -1 && last >= 0)
        SetItemState(last, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    return last;
}

void CKPXListCtrl::ToggelSelection(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    const bool selected = GetItemState(row, wxLIST_STATE_SELECTED) != 0;
    SetItemState(row, selected ? 0 : wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

int CKPXListCtrl::SetCurSelByCount(int row)
{
    const int choice = ChooseRowAfterDelete(GetItemCount(), row);
    SetCurSel(choice);
    return choice;
}

int CKPXListCtrl::DeleteItemPlus(int row, int reselect)
{
    if (row == -1)
        row = GetCurSel();
    if (row < 0 || row >= GetItemCount())
        return -1;
    DeleteItem(row);
    const int remaining = GetItemCount();
    if (reselect)
        SetCurSel(ReselectAfterRemoval(remaining, row));
    return remaining;
}

void CKPXListCtrl::DeleteAllItemData(void (*freeItem)(LIST_ITEM_DATA))
{
    while (GetItemCount() > 0) {
        if (freeItem)
            freeItem(GetItemData(0));
        DeleteItem(0);
    }
}

void CKPXListCtrl::SwapRows(int a, int b)
{
    if (a < 0 || b < 0 || a >= GetItemCount() || b >= GetItemCount() || a == b)
        return;
    for (int c = 0; c < std::max(1, GetColumnCount()); ++c) {
        const wxString ta = wxListCtrl::GetItemText(a, c), tb = wxListCtrl::GetItemText(b, c);
        SetItem(a, c, tb);
        SetItem(b, c, ta);
    }
    const LIST_ITEM_DATA da = GetItemData(a), db = GetItemData(b);
    SetRowData(a, db);
    SetRowData(b, da);
}

int CKPXListCtrl::MoveUp(int row)
{
    if (row <= 0 || row >= GetItemCount())
        return 0;
    SwapRows(row, row - 1);
    SetCurSel(row - 1);
    return 1;
}

int CKPXListCtrl::MoveDown(int row)
{
    if (row < 0 || row >= GetItemCount() - 1)
        return 0;
    SwapRows(row, row + 1);
    SetCurSel(row + 1);
    return 1;
}

// Scrolling ----------------------------------------------------------------

void CKPXListCtrl::EnsureVisible(int row, int column, int)
{
    if (row >= 0 && row < GetItemCount())
        wxListCtrl::EnsureVisible(row);
    EnsureColumnVisible(GetColumnPosition(column));
}

void CKPXListCtrl::EnsureColumnVisible(int x)
{
    const int pos = GetCurColPosition();
    const int page = GetClientSize().GetWidth();
    if (x < pos || x > pos + page)
        ScrollList(x - pos, 0);
}

int CKPXListCtrl::GetCurColPosition() const
{
    return GetScrollPos(wxHORIZONTAL) * kGenericScrollUnit;
}

void CKPXListCtrl::SetCurColPosition(int x)
{
    ScrollList(x - GetCurColPosition(), 0);
}

// Sorting ------------------------------------------------------------------

void CKPXListCtrl::SetSortOrder(int ascending)
{
    m_direction.fill(ascending);
}

int CKPXListCtrl::GetSortDirection(int column) const
{
    return column >= 0 && column < LIST_MAX_COLUMNS ? m_direction[static_cast<size_t>(column)] : 1;
}

void CKPXListCtrl::SortItemsByColumn(int column, int padWidth)
{
    if (column < 0 || column >= LIST_MAX_COLUMNS)
        return;
    const int rows = GetItemCount(), cols = std::max(1, GetColumnCount());
    struct Row {
        std::vector<wxString> texts;
        LIST_ITEM_DATA data;
        int image;
        long state;
    };
    std::vector<Row> before;
    std::vector<CString> keys;
    for (int r = 0; r < rows; ++r) {
        Row row{{}, GetItemData(r), -1, GetItemState(r, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED)};
        for (int c = 0; c < cols; ++c)
            row.texts.push_back(wxListCtrl::GetItemText(r, c));
        wxListItem item;
        item.SetId(r);
        item.SetMask(wxLIST_MASK_IMAGE);
        if (GetItem(item))
            row.image = item.GetImage();
        keys.push_back(column < cols ? TextFromWx(row.texts[static_cast<size_t>(column)]) : CString());
        before.push_back(std::move(row));
    }
    m_nSortColumn = column;
    int& direction = m_direction[static_cast<size_t>(column)];
    direction = direction ? 0 : 1;
    m_nPadInUse = m_padLength[static_cast<size_t>(column)] ? m_padLength[static_cast<size_t>(column)] : padWidth;
    const std::vector<int> order = SortListOrder(keys, m_nPadInUse, direction);
    Freeze();
    for (int r = 0; r < rows; ++r) {
        const Row& src = before[static_cast<size_t>(order[static_cast<size_t>(r)])];
        SetItem(r, 0, src.texts[0], src.image);
        for (int c = 1; c < cols; ++c)
            SetItem(r, c, src.texts[static_cast<size_t>(c)]);
        SetRowData(r, src.data);
        SetItemState(r, src.state, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    Thaw();
    m_nPadInUse = 0;
}

// Remembered widths --------------------------------------------------------

void CKPXListCtrl::InitializeRegistryColumnArray()
{
    m_widths.fill(-1);
    m_bWidthsLoaded = 0;
}

void CKPXListCtrl::InitializePadToLengthArray()
{
    m_padLength.fill(0);
}

int CKPXListCtrl::ReadRegistryInformation(const char* keyPath, const char* valueName, HKEY root)
{
    m_strRegKey = keyPath ? keyPath : "";
    m_strRegValue = valueName ? valueName : "";
    m_hRegRoot = root;
    m_bWidthsLoaded = ReadRegistryWidths(m_strRegKey, m_strRegValue, root, m_widths);
    return m_bWidthsLoaded;
}

int CKPXListCtrl::WriteRegistryInformation()
{
    std::vector<int> widths;
    for (int c = 0; c < GetColumnCount(); ++c)
        widths.push_back(GetColumnWidth(c));
    return WriteRegistryWidths(m_strRegKey, m_strRegValue, m_hRegRoot, widths);
}

// Find ---------------------------------------------------------------------

void CKPXListCtrl::FindDlg()
{
    if (m_pFindDlg)
        return;
    m_findData.SetFindString(wxString());
    m_findData.SetFlags(wxFR_DOWN);
    m_pFindDlg = new wxFindReplaceDialog(this, &m_findData, _("Find"), 0);
    m_pFindDlg->Bind(wxEVT_FIND, &CKPXListCtrl::OnFindEvent, this);
    m_pFindDlg->Bind(wxEVT_FIND_NEXT, &CKPXListCtrl::OnFindEvent, this);
    m_pFindDlg->Bind(wxEVT_FIND_CLOSE, &CKPXListCtrl::OnFindEvent, this);
    m_pFindDlg->Show();
}

void CKPXListCtrl::CloseFindDlg()
{
    if (!m_pFindDlg)
        return;
    wxFindReplaceDialog* dialog = m_pFindDlg;
    m_pFindDlg = nullptr;
    dialog->Destroy();
}

void CKPXListCtrl::OnFindEvent(wxFindDialogEvent& event)
{
    if (event.GetEventType() == wxEVT_FIND_CLOSE) {
        CloseFindDlg();
        return;
    }
    const CString text = TextFromWx(event.GetFindString()).Left(kSearchTextLimit);
    const int flags = event.GetFlags();
    DoFindNextOccurence(text, (flags & wxFR_DOWN) != 0, (flags & wxFR_MATCHCASE) != 0,
                        (flags & wxFR_WHOLEWORD) != 0);
    m_strLastFind = text;
    m_nLastFindDown = (flags & wxFR_DOWN) ? 1 : 0;
}

int CKPXListCtrl::DoFindNextOccurence(const CString& text, int down, int matchCase, int wholeWord)
{
    int start = GetCurSel();
    if (start < 0)
        start = 0;
    const ListFindHit hit = FindNextListCell(
        GetItemCount(), std::max(1, GetColumnCount()), start, down != 0, text, matchCase != 0,
        wholeWord != 0, [this](int r, int c) {
            CString cell;
            GetItemText(r, c, cell);
            return cell;
        });
    if (hit.row >= 0) {
        SetCurSel(hit.row);
        EnsureVisible(hit.row, hit.column, 0);
        return 1;
    }
    CommonMessageBox(FormatStringId(IDS_FIND_NOT_FOUND, {text}), IDS_ERROR_CAPTION,
                     MB_OK | MB_ICONINFORMATION);
    SetCurSel(start);
    return 0;
}

// Export -------------------------------------------------------------------

std::vector<CString> CKPXListCtrl::HeaderTexts() const
{
    std::vector<CString> headers;
    for (int c = 0; c < GetColumnCount(); ++c) {
        CString text;
        GetColumnHeaderText(c, text);
        headers.push_back(text);
    }
    return headers;
}

std::vector<std::vector<CString>> CKPXListCtrl::RowTexts(bool selectedOnly) const
{
    std::vector<std::vector<CString>> rows;
    for (int r = 0; r < GetItemCount(); ++r) {
        if (selectedOnly && !GetItemState(r, wxLIST_STATE_SELECTED))
            continue;
        std::vector<CString> row;
        for (int c = 0; c < GetColumnCount(); ++c) {
            CString cell;
            GetItemText(r, c, cell);
            row.push_back(cell);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void CKPXListCtrl::ToStringList(std::list<CString>& lines, int selectedOnly) const
{
    wxWindow* measured = GetParent() ? GetParent() : const_cast<CKPXListCtrl*>(this);
    wxClientDC dc(measured);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    std::vector<int> pixels;
    for (int c = 0; c < GetColumnCount(); ++c)
        pixels.push_back(GetColumnWidth(c));
    const std::vector<CString> headers = HeaderTexts();
    const auto rows = RowTexts(selectedOnly != 0);
    const std::vector<int> chars = ColumnCharacterWidths(
        pixels, dc.GetCharWidth(), headers, rows,
        [&dc](const CString& t) { return dc.GetTextExtent(WxText(t)).GetWidth(); });
    for (const CString& line : FixedWidthLines(headers, rows, chars))
        lines.push_back(line);
}

void CKPXListCtrl::ToCSVList(std::list<CString>& lines) const
{
    for (const CString& line : CsvLines(HeaderTexts(), RowTexts(false)))
        lines.push_back(line);
}

DWORD CKPXListCtrl::WriteLines(const CString& path, const std::list<CString>& lines)
{
    const DWORD code = WriteExportFile(path, std::vector<CString>(lines.begin(), lines.end()));
    if (code) {
        CString reason;
        GetOSErrorString(code, reason);
        CommonMessageBox(FormatStringId(IDS_EXPORT_FAILED, {path, reason}), IDS_ERROR_CAPTION,
                         MB_OK | MB_ICONERROR);
    }
    return code;
}

DWORD CKPXListCtrl::SaveAsText()
{
    CString path;
    if (!ChooseSavePath(this, "JobList.txt", "txt",
                        "Text Files (*.txt)|*.txt|All Files (*.*)|*.*", path) ||
        path.IsEmpty())
        return ERROR_EXPORT_CANCELLED;
    std::list<CString> lines;
    ToStringList(lines, 0);
    return WriteLines(path, lines);
}

DWORD CKPXListCtrl::SaveAsCSV(const CString& fileName, int ask)
{
    CString path = fileName;
    if (ask && !ChooseSavePath(this, fileName, "csv",
                               "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*", path))
        path.Empty();
    if (path.IsEmpty())
        return ERROR_EXPORT_CANCELLED;
    std::list<CString> lines;
    ToCSVList(lines);
    return WriteLines(path, lines);
}
