// The report list control on wxListCtrl.
#include "ui/wx_list_ctrl.h"

#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "ui/list_export.h"
#include "ui/list_text_widths.h"
#include "ui/list_find.h"
#include "ui/list_sort.h"
#include "ui/save_folder.h"
#include "ui/wx_text.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cstring>
#include <mutex>

namespace {
constexpr int IDS_FIND_NOT_FOUND = 25227;
constexpr int IDS_EXPORT_FAILED = 29600;
constexpr int kSearchTextLimit = 80;   // the find dialog's buffers hold 81 characters
constexpr int kGenericScrollUnit = 15;  // pixels per horizontal scroll unit of the list

// Guards g_chooser, and is held just long enough to copy or swap it, not while a dialog is up.
std::mutex g_chooserLock;
CKPXListCtrl::SaveAsChooser g_chooser;

bool ToolkitSaveAs(wxWindow* owner, const CString& initialName, const char* defaultExt,
                   const char* filter, CString& path)
{
    // The dialog starts where the user saved last, else in the documents
    // folder, never in the process's working folder (under ./run.sh the
    // source checkout).
    const std::string documents = wxStandardPaths::Get().GetDocumentsDir().utf8_string();
    const std::string folder = ChooseSaveStartFolder(LastSaveFolder(), documents);
    wxFileDialog dialog(owner, wxString(), wxString::FromUTF8(folder), WxText(initialName), WxText(filter),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // A cancelled dialog leaves path as the caller passed it.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxFileName name(dialog.GetPath());
    // The default extension goes on when the typed name has none: with "txt", "jobs" becomes
    // "jobs.txt" while "jobs.csv" stays as typed. A null or empty default adds nothing.
    if (!name.HasExt() && defaultExt && *defaultExt)
        name.SetExt(WxText(defaultExt));
    path = TextFromWx(name.GetFullPath());
    return true;
}

// Takes the installed chooser if there is one, else the toolkit's dialog. Both answer true with
// the file in path, or false when the user backs out.
bool ChooseSavePath(wxWindow* owner, const CString& initialName, const char* defaultExt,
                    const char* filter, CString& path)
{
    // The chooser is copied under the lock and called after its release, so a chooser that itself
    // calls SetSaveAsChooser does not deadlock, and other threads do not wait for the user to
    // answer.
    CKPXListCtrl::SaveAsChooser chooser;
    {
        std::lock_guard<std::mutex> guard(g_chooserLock);
        chooser = g_chooser;
    }
    const bool chosen = chooser ? chooser(owner, initialName, defaultExt, filter, path)
                                : ToolkitSaveAs(owner, initialName, defaultExt, filter, path);
    // A cancelled choice is not remembered, so it cannot move the folder where the next dialog
    // starts.
    if (chosen) RememberSavedFile(path.GetString());
    return chosen;
}
}

// Swaps in a replacement for the save dialog and hands back the previous one, so the caller can
// put it back later. An empty chooser brings back ToolkitSaveAs.
CKPXListCtrl::SaveAsChooser CKPXListCtrl::SetSaveAsChooser(SaveAsChooser chooser)
{
    std::lock_guard<std::mutex> guard(g_chooserLock);
    SaveAsChooser previous = std::move(g_chooser);
    g_chooser = std::move(chooser);
    return previous;
}

// First half of two-step creation: the members and the focus handler are set up here, before a
// window exists, and Create() makes the window later without calling Init() again.
CKPXListCtrl::CKPXListCtrl()
{
    Init();
}

// The report and virtual styles are added whatever the caller asks for. A virtual list stores no
// texts of its own: it asks OnGetItemText and the image methods for what it paints, and they
// answer from m_rows.
CKPXListCtrl::CKPXListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
    : wxListCtrl(parent, id, pos, size, style | wxLC_REPORT | wxLC_VIRTUAL)
{
    Init();
}

// Adds the same two styles as the full constructor. Without wxLC_VIRTUAL the toolkit would not
// fetch its texts from m_rows.
bool CKPXListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    return wxListCtrl::Create(parent, id, pos, size, style | wxLC_REPORT | wxLC_VIRTUAL);
}

void CKPXListCtrl::Init()
{
    // SortItemsByColumn flips a column's flag before it sorts, so after this 1 the first sort of a
    // column passes 0 to SortListOrder, the second 1, and so on.
    SetSortOrder(1);
    InitializeRegistryColumnArray();
    InitializePadToLengthArray();
    m_nPadInUse = 0;
    m_nLastFindDown = 0;
    m_findData.SetFlags(wxFR_DOWN);
    Bind(wxEVT_LIST_ITEM_FOCUSED, &CKPXListCtrl::OnFocused, this);
}

// Keeps m_nFocus in step when the user moves the focus, so that GetCurSel can mostly answer
// without a search. Skip() lets other handlers of the event still run.
void CKPXListCtrl::OnFocused(wxListEvent& event)
{
    m_nFocus = static_cast<int>(event.GetIndex());
    event.Skip();
}

CKPXListCtrl::~CKPXListCtrl()
{
    // The toolkit's own destruction still reports focus changes.
    Unbind(wxEVT_LIST_ITEM_FOCUSED, &CKPXListCtrl::OnFocused, this);
    CloseFindDlg();
}

// Builds exactly count texts, but at least one: missing and null entries become "", and surplus
// ones are dropped. Count 3 with {"a", nullptr} gives "a", "", "". The minimum of one matters
// because CellText takes a row with an empty text vector for one whose texts come from the
// provider.
std::vector<CString> CKPXListCtrl::Texts(int count, std::initializer_list<const char*> texts)
{
    std::vector<CString> out;
    out.reserve(static_cast<size_t>(std::max(count, 1)));
    auto it = texts.begin();
    for (int i = 0; i < count; ++i, it = it == texts.end() ? it : it + 1)
        out.emplace_back(it != texts.end() && *it ? *it : "");
    if (out.empty())
        out.emplace_back(texts.size() && *texts.begin() ? *texts.begin() : "");
    return out;
}

// As Texts(), for a string array: places past its end become empty, and a count of 0 still yields
// one empty text, so that the row counts as having its own texts.
std::vector<CString> CKPXListCtrl::TextsOf(const CStringArray& texts, int count)
{
    std::vector<CString> t;
    t.reserve(static_cast<size_t>(std::max(count, 1)));
    for (int i = 0; i < count; ++i)
        t.push_back(i < texts.GetSize() ? texts[i] : CString());
    if (t.empty())
        t.emplace_back();
    return t;
}

// The texts the toolkit paints ------------------------------------------

wxString CKPXListCtrl::OnGetItemText(long item, long column) const
{
    if (item < 0 || item >= static_cast<long>(m_rows.size()) || column < 0)
        return wxString();
    return WxText(CellText(m_rows[static_cast<size_t>(item)], static_cast<int>(column)));
}

// Finds a cell's text in two ways. A row with texts of its own answers from them, and a column
// beyond them is empty; the provider is asked just for rows that have none. Column 0 is valid even
// before a column exists, hence the max with 1.
CString CKPXListCtrl::CellText(const Row& row, int column) const
{
    if (column < 0)
        return CString();
    if (static_cast<size_t>(column) < row.texts.size())
        return row.texts[static_cast<size_t>(column)];
    if (m_provider && row.texts.empty() && column < std::max(1, GetColumnCount()))
        return m_provider(row.data, column);
    return CString();
}

std::vector<CString>& CKPXListCtrl::OwnTexts(size_t row)
{
    // A row whose texts came from the provider takes them as its own before
    // one of them is rewritten.
    Row& r = m_rows[row];
    // Once filled, the row no longer follows the provider, even if its item data changes. Without
    // a provider the vector may come back empty, so callers grow it before they write a cell. The
    // reference holds until m_rows is next changed.
    if (r.texts.empty() && m_provider)
        for (int c = 0; c < std::max(1, GetColumnCount()); ++c)
            r.texts.push_back(m_provider(r.data, c));
    return r.texts;
}

void CKPXListCtrl::SetCellTextProvider(CellTextProvider provider)
{
    // Provider texts are not cached in the rows, so a repaint is enough to show the new provider's
    // answers. Rows with their own texts keep them.
    m_provider = std::move(provider);
    if (!m_rows.empty())
        RefreshItems(0, static_cast<long>(m_rows.size()) - 1);
}

// Appends rows that carry item data but no texts, leaving their cells to the provider. Returns the
// index of the first new row, or -1 when there is nothing to add.
int CKPXListCtrl::AddDataRows(const LIST_ITEM_DATA* data, int count)
{
    if (!data || count <= 0)
        return -1;
    const int first = GetCount();
    for (int i = 0; i < count; ++i) {
        Row row;
        row.data = data[i];
        m_rows.push_back(std::move(row));
    }
    // The toolkit learns the new count once, after the whole batch, and not row by row.
    SyncCount();
    return first;
}

void CKPXListCtrl::RedrawRow(int row)
{
    if (row >= 0 && row < GetCount())
        RefreshItem(row);
}

void CKPXListCtrl::RedrawAllRows()
{
    if (!m_rows.empty())
        RefreshItems(0, static_cast<long>(m_rows.size()) - 1);
}

int CKPXListCtrl::OnGetItemImage(long item) const
{
    return item >= 0 && item < static_cast<long>(m_rows.size()) ? m_rows[static_cast<size_t>(item)].image : -1;
}

int CKPXListCtrl::OnGetItemColumnImage(long item, long column) const
{
    // The row's image is drawn in the first column; -1 means no image for the others.
    return column == 0 ? OnGetItemImage(item) : -1;
}

// Brings the toolkit's row count in line with m_rows. Code that adds rows must call this before it
// selects or focuses them, since the toolkit does not know them until then.
void CKPXListCtrl::SyncCount()
{
    if (GetItemCount() != static_cast<long>(m_rows.size()))
        SetItemCount(static_cast<long>(m_rows.size()));
}

// Columns ------------------------------------------------------------------

int CKPXListCtrl::AddColumn(const char* title, int width, int padLength)
{
    const int n = GetColumnCount();
    // m_widths and m_padLength are indexed by column number, so a column past LIST_MAX_COLUMNS is
    // refused before either is touched.
    if (n >= LIST_MAX_COLUMNS)
        return -1;
    // A remembered width wins over the caller's, and -1 marks a column without one.
    // ReadRegistryInformation therefore has to run before the columns are added for its widths to
    // count.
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

// Returns the left edge of a column in pixels from the start of the row, ignoring scrolling. With
// widths 100, 60 and 40, column 2 starts at 160, and column 3, one past the last, gives the total
// of 200.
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
    // A column the toolkit does not know leaves text unchanged. A longer title is cut to 119
    // characters.
    if (GetColumn(column, item))
        text = TextFromWx(item.GetText()).Left(119);
}

int CKPXListCtrl::ResizeLastColumnToFit()
{
    const int n = GetColumnCount();
    if (n == 0)
        return 0;
    // Room is what the columns leave free on the right. With columns of 100, 60 and 40 in a client
    // area of 260, room is 60 and the last column grows to 100. Columns that already fill the area
    // are left alone; nothing is shrunk.
    const int room = GetClientSize().GetWidth() - GetColumnPosition(n);
    if (room <= 0)
        return 0;
    SetColumnWidth(n - 1, GetColumnWidth(n - 1) + room);
    return 1;
}

void CKPXListCtrl::SizeToFit(int withHeader)
{
    // The rows live here, so the widths are measured here: per column the
    // longest texts (by characters) are measured, which finds the widest
    // one in practice without measuring every cell of a long list.
    constexpr size_t kMeasured = 32;
    constexpr int kMargin = 12;
    wxBusyCursor wait;
    Freeze();
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    for (int c = 0; c < GetColumnCount(); ++c) {
        std::vector<CString> longest;
        auto byLength = [](const CString& a, const CString& b) { return a.GetLength() > b.GetLength(); };
        for (const Row& row : m_rows) {
            CString text = CellText(row, c);
            if (text.IsEmpty())
                continue;
            longest.push_back(std::move(text));
            // Keeps the candidates bounded: when the list reaches 129 texts, nth_element moves the
            // 32 longest to the front and the rest are dropped. A long text seen early therefore
            // survives, without a full sort, and at most 128 texts per column are measured below.
            if (longest.size() > 4 * kMeasured) {
                std::nth_element(longest.begin(), longest.begin() + kMeasured, longest.end(), byLength);
                longest.resize(kMeasured);
            }
        }
        int width = 0;
        for (const CString& text : longest)
            width = std::max(width, dc.GetTextExtent(WxText(text)).GetWidth());
        // The first column also has to hold the row's image, so it gets 20 more pixels if there is
        // a small image list. This is added before the header comparison: a 90 pixel text with
        // images and a 100 pixel header end at 110, plus the margin 122.
        if (c == 0)
            width += GetImageList(wxIMAGE_LIST_SMALL) ? 20 : 0;
        if (withHeader) {
            CString header;
            GetColumnHeaderText(c, header);
            width = std::max(width, dc.GetTextExtent(WxText(header)).GetWidth());
        }
        SetColumnWidth(c, width + kMargin);
    }
    Thaw();
}

bool CKPXListCtrl::DeleteAllColumns()
{
    // Deletes from the front, as the remaining columns renumber after each step. A refused
    // deletion ends the loop, which keeps it from running forever, and the result then is false.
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
    m_rows[static_cast<size_t>(row)].data = data;
}

// Inserts one row and returns its index; a negative position or one past the end appends. The mode
// says whether the row becomes current, and whether that happens before or after its item data is
// stored, which matters to handlers that read the data when the selection changes.
int CKPXListCtrl::InsertRow(int position, LIST_ITEM_DATA data, int image, std::vector<CString> texts,
                            SelectMode mode)
{
    const int count = static_cast<int>(m_rows.size());
    const int r = position < 0 || position > count ? count : position;
    const int columns = std::max(1, GetColumnCount());
    // Texts beyond the last column are dropped; with no columns yet, one text is kept.
    if (static_cast<int>(texts.size()) > columns)
        texts.resize(static_cast<size_t>(columns));
    Row row;
    row.texts = std::move(texts);
    row.image = image;
    m_rows.insert(m_rows.begin() + r, std::move(row));
    if (r < count) {
        // Rows below move down: the toolkit's selection does not know that,
        // so the new row takes the selection (as the inserting forms do) or
        // the selected rows are moved along with theirs.
        if (mode == NoSelect) {
            // The selection and the focus are read before SyncCount, while the toolkit's numbers
            // still mean the old rows. With an insertion at 2, selected rows 1 and 3 become 1 and
            // 4.
            std::vector<long> selected;
            for (long s = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); s >= 0;
                 s = GetNextItem(s, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
                selected.push_back(s);
            const int focus = GetCurSel();
            SyncCount();
            DeselectAllItems();
            for (long s : selected)
                wxListCtrl::SetItemState(s >= r ? s + 1 : s, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            if (focus >= 0)
                SetItemState(focus >= r ? focus + 1 : focus, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        } else {
            SyncCount();
            DeselectAllItems();
        }
        RefreshItems(r, static_cast<long>(m_rows.size()) - 1);
    } else {
        SyncCount();
    }
    // Here the row is selected while its data is still 0, so a handler that runs on the selection
    // sees 0 and not the new data. The real data follows below.
    if (mode == SelectBeforeData) {
        SetRowData(r, 0);
        SetCurSel(r);
    }
    SetRowData(r, data);
    // In this mode the data is already in place when the selection handlers run.
    if (mode == SelectAfterData)
        SetCurSel(r);
    return r;
}

int CKPXListCtrl::AddRow(LIST_ITEM_DATA data, short image, const CStringArray& texts, int count,
                         int select)
{
    return InsertRow(-1, data, image, TextsOf(texts, count), select ? SelectAfterData : NoSelect);
}

int CKPXListCtrl::AddRow(LIST_ITEM_DATA data, const CStringArray& texts, int count, int select)
{
    return AddRow(data, static_cast<short>(-1), texts, count, select);
}

int CKPXListCtrl::InsertByItemData(LIST_ITEM_DATA data, int image, const std::vector<CString>& texts)
{
    // Before the first row whose item data is greater; equal data stays first.
    int at = 0;
    const int n = static_cast<int>(m_rows.size());
    // The scan passes equal data, so rows added with the same value keep their order of arrival:
    // with 10, 20, 20, 30 a new 20 goes to index 3. It stops at the first greater value, so the
    // rows must already be in ascending order of data for the place to be right.
    while (at < n && m_rows[static_cast<size_t>(at)].data <= data)
        ++at;
    return InsertRow(at, data, image, texts, SelectAfterData);
}

// Rewrites one cell in m_rows and repaints the row. A row fed by the provider first takes over its
// texts, and gaps before the column are filled with empty ones. An image of -1 keeps the present
// one, and an image given for a column other than 0 is ignored.
bool CKPXListCtrl::SetItem(long row, int column, const wxString& text, int image)
{
    if (row < 0 || row >= static_cast<long>(m_rows.size()) || column < 0 ||
        column >= std::max(1, GetColumnCount()))
        return false;
    std::vector<CString>& texts = OwnTexts(static_cast<size_t>(row));
    if (static_cast<int>(texts.size()) <= column)
        texts.resize(static_cast<size_t>(column) + 1);
    texts[static_cast<size_t>(column)] = TextFromWx(text);
    if (column == 0 && image != -1)
        m_rows[static_cast<size_t>(row)].image = image;
    RefreshItem(row);
    return true;
}

// Passes the change on to the toolkit and mirrors focus changes in m_nFocus. Row -1 stands for the
// whole list, as in the toolkit.
bool CKPXListCtrl::SetItemState(long row, long state, long stateMask)
{
    if (row < -1 || row >= static_cast<long>(m_rows.size()))
        return false;
    const bool ok = wxListCtrl::SetItemState(row, state, stateMask);
    // The mask says which states change, so a call about the selection alone does not disturb the
    // remembered focus.
    if (stateMask & wxLIST_STATE_FOCUSED) {
        if (state & wxLIST_STATE_FOCUSED)
            m_nFocus = static_cast<int>(row);
        else if (row == -1 || row == m_nFocus)
            m_nFocus = -1;
    }
    return ok;
}

bool CKPXListCtrl::DeleteItem(long row)
{
    if (row < 0 || row >= static_cast<long>(m_rows.size()))
        return false;
    // Read before the erase, while the row numbers of m_rows and of the toolkit still agree.
    const int focus = GetCurSel();
    m_rows.erase(m_rows.begin() + row);
    // The toolkit moves the selection of the rows below up by one.
    if (!wxListCtrl::DeleteItem(row))
        SyncCount();
    // A focus below the deleted row moves up with its row: with row 2 gone, focus 5 becomes 4. If
    // the focused row itself went, the memory is cleared and GetCurSel asks the toolkit the next
    // time.
    if (focus > row)
        SetItemState(focus - 1, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    else if (focus == row)
        m_nFocus = -1;
    if (row < static_cast<long>(m_rows.size()))
        RefreshItems(row, static_cast<long>(m_rows.size()) - 1);
    return true;
}

bool CKPXListCtrl::DeleteAllItems()
{
    // The rows and the remembered focus must go together with the toolkit's items; clearing just
    // one side would leave row numbers that point nowhere.
    m_rows.clear();
    m_nFocus = -1;
    return wxListCtrl::DeleteAllItems();
}

// Overwrites the leading cells of a row and its item data. Columns for which no text is passed
// keep what they show, and surplus texts are ignored. Returns 1, or 0 for a row outside the list.
int CKPXListCtrl::RewriteRow(LIST_ITEM_DATA data, int row, const std::vector<CString>& texts)
{
    if (row < 0 || row >= GetCount())
        return 0;
    const int columns = std::max(1, GetColumnCount());
    // Taken before SetRowData, so a provider is asked with the row's old item data.
    std::vector<CString>& cells = OwnTexts(static_cast<size_t>(row));
    for (size_t c = 0; c < texts.size() && static_cast<int>(c) < columns; ++c) {
        if (cells.size() <= c)
            cells.resize(c + 1);
        cells[c] = texts[c];
    }
    SetRowData(row, data);
    RefreshItem(row);
    return 1;
}

int CKPXListCtrl::UpdateRow(LIST_ITEM_DATA data, int row, const CStringArray& texts, int count)
{
    return RewriteRow(data, row, TextsOf(texts, count));
}

// Like RewriteRow, but it repaints the row just when a cell differs, which avoids needless
// redrawing in lists that are refreshed often. The item data is stored in either case.
int CKPXListCtrl::RewriteRowInPlace(LIST_ITEM_DATA data, int row, const std::vector<CString>& texts)
{
    if (row < 0 || row >= GetCount())
        return 0;
    const int columns = std::max(1, GetColumnCount());
    std::vector<CString>& cells = OwnTexts(static_cast<size_t>(row));
    bool changed = false;
    for (size_t c = 0; c < texts.size() && static_cast<int>(c) < columns; ++c) {
        if (cells.size() <= c)
            cells.resize(c + 1);
        // The comparison sees what a 200-byte read of the cell would.
        if (cells[c].Left(199) != texts[c]) {
            cells[c] = texts[c];
            changed = true;
        }
    }
    if (changed)
        RefreshItem(row);
    SetRowData(row, data);
    return 1;
}

int CKPXListCtrl::UpdateCol(int row, int column, const char* text, int select)
{
    // Stricter than SetItem, which accepts column 0 in a list without columns; here the column
    // must exist.
    if (row < 0 || row >= GetCount() || column < 0 || column >= GetColumnCount() ||
        !SetItem(row, column, WxText(text)))
        return 0;
    if (select)
        SetCurSel(row);
    return 1;
}

LIST_ITEM_DATA CKPXListCtrl::GetItemData(int row) const
{
    if (row < 0 || row >= GetCount())
        return -1;
    return m_rows[static_cast<size_t>(row)].data;
}

// Copies a cell into the caller's buffer, cut to size - 1 bytes and terminated: "Hello" into 4
// bytes gives "Hel". Returns 0, or -1 with the buffer untouched when an argument is out of range.
int CKPXListCtrl::GetItemText(int row, int column, char* buffer, int size) const
{
    if (!buffer || size <= 0 || row < 0 || row >= GetCount() || column < 0 ||
        column >= std::max(1, GetColumnCount()))
        return -1;
    const CString text = CellText(m_rows[static_cast<size_t>(row)], column);
    const int n = std::min(text.GetLength(), size - 1);
    std::memcpy(buffer, text.GetString(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return 0;
}

int CKPXListCtrl::GetItemText(int row, int column, CString& text) const
{
    // The buffer caps the text at 1023 bytes, as RowTexts does for exports. On failure the
    // caller's string stays as it was.
    char buffer[1024];
    if (GetItemText(row, column, buffer, sizeof buffer) != 0)
        return -1;
    text = buffer;
    return 0;
}

int CKPXListCtrl::FindRowByData(LIST_ITEM_DATA data) const
{
    const int n = GetCount();
    for (int r = 0; r < n; ++r)
        if (m_rows[static_cast<size_t>(r)].data == data)
            return r;
    // Not found is reported as the row count and not as -1, so callers compare with GetCount().
    return n;
}

// Selection ----------------------------------------------------------------

int CKPXListCtrl::GetCurSel() const
{
    // The remembered row, checked against the toolkit's own state; only when
    // they differ is the toolkit asked to search.
    if (m_nFocus >= 0 && m_nFocus < GetCount() && GetItemState(m_nFocus, wxLIST_STATE_FOCUSED))
        return m_nFocus;
    // The answer is the focused row, which need not be a selected one. The search result is stored
    // even though the method is const, and -1 is kept when no row has the focus.
    m_nFocus = static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
    return m_nFocus;
}

// Makes one row the sole selection, gives it the focus and scrolls to it. A row outside the list
// is ignored altogether, so the old selection then stays.
void CKPXListCtrl::SetCurSel(int row)
{
    if (row < 0 || row >= GetCount())
        return;
    DeselectAllItems();
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(row, 0, 0);
}

// Clears the focus as well as the selection, so GetCurSel finds no row afterwards. Callers that
// want to keep the focus must read it first, as InsertRow and SortItemsByColumn do.
int CKPXListCtrl::DeselectAllItems()
{
    // A list built with the default constructor has no window before Create().
    if (!GetHandle())
        return 0;
    int result = 0;
    if (GetSelectedItemCount() > 0)
        result = wxListCtrl::SetItemState(-1, 0, wxLIST_STATE_SELECTED) ? 1 : 0;
    const int focus = GetCurSel();
    if (focus >= 0)
        result = SetItemState(focus, 0, wxLIST_STATE_FOCUSED) ? 1 : 0;
    return result;
}

// Writes the selected row numbers in ascending order, up to capacity, and returns how many were
// written. Unused places hold 0, which is also a valid row number, so go by the returned count.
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
    // With nothing selected the method returns 0 before clear(), so the vector keeps its former
    // contents.
    if (!data || GetSelectedItemCount() == 0)
        return 0;
    data->clear();
    data->reserve(static_cast<size_t>(GetSelectedItemCount()));
    for (long r = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
         r = GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        data->push_back(GetItemData(static_cast<int>(r)));
    return static_cast<int>(data->size());
}

// Replaces the selection with the given rows, skipping numbers outside the list, and returns the
// last valid one or -1. In a list of 6 rows, {2, 9, 4} selects 2 and 4 and returns 4.
int CKPXListCtrl::SetSelItems(int count, const int* rows, int focusRow)
{
    DeselectAllItems();
    int last = -1;
    for (int i = 0; rows && i < count; ++i) {
        const int r = rows[i];
        if (r < 0 || r >= GetCount())
            continue;
        SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        if (r == focusRow)
            SetItemState(r, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        last = r;
    }
    // A focusRow of -1 puts the focus on the last row selected. Another focusRow gets the focus
    // just when it is among the given rows.
    if (focusRow == -1 && last >= 0)
        SetItemState(last, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    return last;
}

void CKPXListCtrl::ToggelSelection(int row)
{
    if (row < 0 || row >= GetCount())
        return;
    const bool selected = GetItemState(row, wxLIST_STATE_SELECTED) != 0;
    // The mask names the selected state alone, so the focus and the other rows stay as they are.
    SetItemState(row, selected ? 0 : wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

int CKPXListCtrl::SetCurSelByCount(int row)
{
    const int choice = ChooseRowAfterDelete(GetCount(), row);
    // SetCurSel ignores a choice outside the list, but the choice is returned all the same.
    SetCurSel(choice);
    return choice;
}

// Deletes a row, or the focused one for -1, and returns how many rows are left. -1 means that no
// row was deleted, while 0 means that the list is now empty.
int CKPXListCtrl::DeleteItemPlus(int row, int reselect)
{
    if (row == -1)
        row = GetCurSel();
    if (row < 0 || row >= GetCount())
        return -1;
    DeleteItem(row);
    const int remaining = GetCount();
    // The helper gets the count after the removal together with the old index, which by now names
    // the row that moved up, or lies one past the end if the last row went.
    if (reselect)
        SetCurSel(ReselectAfterRemoval(remaining, row));
    return remaining;
}

void CKPXListCtrl::DeleteAllItemData(void (*freeItem)(LIST_ITEM_DATA))
{
    // The callback sees the item data while the rows still exist, and must not add or delete rows,
    // since that would upset the loop over m_rows. Without a callback the rows are just removed.
    if (freeItem)
        for (const Row& row : m_rows)
            freeItem(row.data);
    DeleteAllItems();
}

void CKPXListCtrl::SwapRows(int a, int b)
{
    if (a < 0 || b < 0 || a >= GetCount() || b >= GetCount() || a == b)
        return;
    // Texts and item data change places; images and states stay.
    Row& ra = m_rows[static_cast<size_t>(a)];
    Row& rb = m_rows[static_cast<size_t>(b)];
    std::swap(ra.texts, rb.texts);
    std::swap(ra.data, rb.data);
    RefreshItem(a);
    RefreshItem(b);
}

int CKPXListCtrl::MoveUp(int row)
{
    // The first row cannot move up. The return value 0 tells the caller that nothing changed.
    if (row <= 0 || row >= GetCount())
        return 0;
    SwapRows(row, row - 1);
    SetCurSel(row - 1);
    return 1;
}

int CKPXListCtrl::MoveDown(int row)
{
    // The last row cannot move down. In an empty list the limit is -1, so row 0 is refused too.
    if (row < 0 || row >= GetCount() - 1)
        return 0;
    SwapRows(row, row + 1);
    SetCurSel(row + 1);
    return 1;
}

// Scrolling ----------------------------------------------------------------

void CKPXListCtrl::EnsureVisible(int row, int column, int)
{
    if (row >= 0 && row < GetCount())
        wxListCtrl::EnsureVisible(row);
    // Runs even when the row is invalid, so a call can serve to scroll sideways alone.
    EnsureColumnVisible(GetColumnPosition(column));
}

void CKPXListCtrl::EnsureColumnVisible(int x)
{
    const int pos = GetCurColPosition();
    const int page = GetClientSize().GetWidth();
    // Tests the left edge alone: with the view at 150 and 400 wide, an x of 100 scrolls and one of
    // 500 does not, even if the column there runs past the right border.
    if (x < pos || x > pos + page)
        SetCurColPosition(x);
}

int CKPXListCtrl::GetCurColPosition() const
{
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    // The view start is counted in scroll units, so 4 units of 15 pixels give 60. The fallback
    // applies when the helper reports no unit.
    return GetViewStart().x * (unitX > 0 ? unitX : kGenericScrollUnit);
}

void CKPXListCtrl::SetCurColPosition(int x)
{
    // The generic list scrolls sideways through its scroll helper, in units
    // of its own; the toolkit's ScrollList moves only up and down.
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitX <= 0)
        unitX = kGenericScrollUnit;
    // The division rounds down, so the wanted edge is not scrolled out on the left: 100 in units
    // of 15 becomes 6 units, or 90 pixels. The -1 leaves the vertical position alone.
    Scroll(std::max(0, x) / unitX, -1);
}

// Sorting ------------------------------------------------------------------

void CKPXListCtrl::SetSortOrder(int ascending)
{
    m_direction.fill(ascending);
}

void CKPXListCtrl::SortItemsByColumn(int column, int padWidth)
{
    // The limit is the size of the per-column arrays, not the number of columns present.
    if (column < 0 || column >= LIST_MAX_COLUMNS)
        return;
    const int rows = GetCount();
    std::vector<CString> keys;
    keys.reserve(static_cast<size_t>(rows));
    // The keys are copied through CellText, so rows fed by the provider sort by the texts they
    // show.
    for (const Row& row : m_rows)
        keys.push_back(CellText(row, column));
    m_nSortColumn = column;
    int& direction = m_direction[static_cast<size_t>(column)];
    // Each sort of a column turns its direction round, which makes repeated header clicks
    // alternate; other columns keep theirs.
    direction = direction ? 0 : 1;
    // A pad length set when the column was added goes before the caller's padWidth.
    m_nPadInUse = m_padLength[static_cast<size_t>(column)] ? m_padLength[static_cast<size_t>(column)] : padWidth;
    const std::vector<int> order = SortListOrder(keys, m_nPadInUse, direction);
    // The selection and the focus go with their rows.
    std::vector<long> selected;
    for (long r = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
         r = GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(r);
    const int focus = GetCurSel();
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<long> newPosition(m_rows.size());
    // order[r] is the old index of the row that now goes to r, and newPosition is the reverse map.
    // With order {2, 0, 1}, old row 2 comes first and newPosition is {1, 2, 0}.
    for (int r = 0; r < rows; ++r) {
        const size_t from = static_cast<size_t>(order[static_cast<size_t>(r)]);
        sorted.push_back(std::move(m_rows[from]));
        newPosition[from] = r;
    }
    m_rows = std::move(sorted);
    if (!selected.empty() || focus >= 0) {
        // The toolkit keeps its selection by row number, so after the move it would mark the wrong
        // rows. It is cleared and set again at the new positions.
        DeselectAllItems();
        for (long r : selected)
            wxListCtrl::SetItemState(newPosition[static_cast<size_t>(r)], wxLIST_STATE_SELECTED,
                                     wxLIST_STATE_SELECTED);
        if (focus >= 0)
            SetItemState(newPosition[static_cast<size_t>(focus)], wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    }
    if (rows > 0)
        RefreshItems(0, rows - 1);
    m_nPadInUse = 0;
}

// Remembered widths --------------------------------------------------------

void CKPXListCtrl::InitializeRegistryColumnArray()
{
    // -1 means no remembered width, so AddColumn uses the caller's.
    m_widths.fill(-1);
    m_bWidthsLoaded = 0;
}

void CKPXListCtrl::InitializePadToLengthArray()
{
    // 0 means no pad length, so a sort falls back on its padWidth argument.
    m_padLength.fill(0);
}

// Loads the remembered widths and keeps the location for WriteRegistryInformation. Columns that
// exist already are not resized, so call this before AddColumn.
int CKPXListCtrl::ReadRegistryInformation(const char* keyPath, const char* valueName, HKEY root)
{
    m_strRegKey = keyPath ? keyPath : "";
    m_strRegValue = valueName ? valueName : "";
    m_hRegRoot = root;
    m_bWidthsLoaded = ReadRegistryWidths(m_strRegKey, m_strRegValue, root, m_widths);
    return m_bWidthsLoaded;
}

// Saves the present widths, in column order, under the location last given to
// ReadRegistryInformation.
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
    // The dialog is modeless, so the command can come again while it is open; a second one is not
    // created.
    if (m_pFindDlg)
        return;
    // Each new dialog starts with an empty text and a downward search, whatever the last one was
    // set to.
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
    // The pointer is cleared first, so a repeated call during the closing finds nothing left to
    // do. Destroy() is used and not delete, because this also runs from within the dialog's own
    // close event.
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
    // The search starts from the focused row, or from the first row when none has the focus.
    int start = GetCurSel();
    if (start < 0)
        start = 0;
    // The cells are read through GetItemText, so text beyond its 1023 byte limit is not searched.
    const ListFindHit hit = FindNextListCell(
        GetCount(), std::max(1, GetColumnCount()), start, down != 0, text, matchCase != 0,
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
    // Nothing found is news, not a failure: an information box.
    CommonMessageBox(FormatStringId(IDS_FIND_NOT_FOUND, {text}), IDS_INFORMATION_CAPTION,
                     MB_OK | MB_ICONINFORMATION);
    // Puts the user back on the starting row. In an empty list SetCurSel does nothing.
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
    const size_t columns = static_cast<size_t>(GetColumnCount());
    std::vector<std::vector<CString>> rows;
    // Copies one row as it is shown, with a cell for each column, so short rows come out padded
    // with empty texts and the lines match the headers. Long cells are cut at 1023, as in
    // GetItemText.
    auto take = [&](const Row& row) {
        std::vector<CString> cells;
        cells.reserve(columns);
        for (size_t c = 0; c < columns; ++c) {
            CString cell = CellText(row, static_cast<int>(c));
            if (cell.GetLength() > 1023)
                cell = cell.Left(1023);
            cells.push_back(std::move(cell));
        }
        rows.push_back(std::move(cells));
    };
    if (selectedOnly) {
        for (long r = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r >= 0;
             r = GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            take(m_rows[static_cast<size_t>(r)]);
    } else {
        rows.reserve(m_rows.size());
        for (const Row& row : m_rows)
            take(row);
    }
    return rows;
}

// Appends the list as fixed-width text to lines, without clearing what is there. The columns'
// pixel widths are turned into character counts measured in the default GUI font, not in the
// list's own; wholeTexts then passes the counts on to be widened for the longest texts.
void CKPXListCtrl::ToStringList(std::list<CString>& lines, int selectedOnly, bool wholeTexts) const
{
    // The device context needs a window that is not const, hence the cast for a list without a
    // parent.
    wxWindow* measured = GetParent() ? GetParent() : const_cast<CKPXListCtrl*>(this);
    wxClientDC dc(measured);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    std::vector<int> pixels;
    for (int c = 0; c < GetColumnCount(); ++c)
        pixels.push_back(GetColumnWidth(c));
    const std::vector<CString> headers = HeaderTexts();
    const auto rows = RowTexts(selectedOnly != 0);
    std::vector<int> chars = ColumnCharacterWidths(
        pixels, dc.GetCharWidth(), headers, rows,
        [&dc](const CString& t) { return dc.GetTextExtent(WxText(t)).GetWidth(); });
    if (wholeTexts)
        chars = WidenToLongestTexts(std::move(chars), headers, rows);
    for (const CString& line : FixedWidthLines(headers, rows, chars))
        lines.push_back(line);
}

void CKPXListCtrl::ToCSVList(std::list<CString>& lines) const
{
    // The CSV form takes the whole list, whatever is selected, and appends to lines.
    for (const CString& line : CsvLines(HeaderTexts(), RowTexts(false)))
        lines.push_back(line);
}

namespace {
// Writes the lines and returns 0, or the system's error code. A failure is shown to the user here,
// so callers need not report it again.
DWORD WriteExportLines(const CString& path, const std::list<CString>& lines)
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
}

DWORD CKPXListCtrl::SaveExportAsText(wxWindow* owner, const ExportLines& lines)
{
    CString path;
    if (!ChooseSavePath(owner, "JobList.txt", "txt",
                        "Text Files (*.txt)|*.txt|All Files (*.*)|*.*", path) ||
        path.IsEmpty())
        return ERROR_EXPORT_CANCELLED;
    // The lines are produced after a path is chosen, so a cancelled export does not build them.
    return WriteExportLines(path, lines());
}

// With ask set, fileName is the dialog's suggestion; without it, the file is written there
// directly. An empty name then counts as cancelled.
DWORD CKPXListCtrl::SaveExportAsCSV(wxWindow* owner, const CString& fileName, int ask, const ExportLines& lines)
{
    CString path = fileName;
    // path still holds fileName after a cancel, so it has to be emptied, or the export would go to
    // the suggested file.
    if (ask && !ChooseSavePath(owner, fileName, "csv",
                               "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*", path))
        path.Empty();
    if (path.IsEmpty())
        return ERROR_EXPORT_CANCELLED;
    return WriteExportLines(path, lines());
}

DWORD CKPXListCtrl::SaveAsText()
{
    return SaveExportAsText(this, [this] {
        std::list<CString> lines;
        // Exports the whole list, and passes wholeTexts so that narrow columns on screen do not
        // set the widths alone.
        ToStringList(lines, 0, true);
        return lines;
    });
}

DWORD CKPXListCtrl::SaveAsCSV(const CString& fileName, int ask)
{
    return SaveExportAsCSV(this, fileName, ask, [this] {
        std::list<CString> lines;
        ToCSVList(lines);
        return lines;
    });
}
