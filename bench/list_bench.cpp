// The report list filled with 10,000 and 100,000 rows of 20 columns and
// sorted twice by one column, against the toolkit's own virtual list showing
// the same texts (its rows in a vector, sorted through an index).  Both are
// painted after each step.  Also the time to the first paint after the
// first 50 rows, and a fill that selects every row as it is added (each add
// should cost the same).  Runs on a display (xvfb-run); prints seconds and
// ratios.
#include "bench/table_line.h"
#include "ui/wx_list_ctrl.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// FillOurs passes the texts t[0] to t[19] one by one, so this number can't change without changing
// that call; a smaller one would make it read past the end of a row.
constexpr int kColumns = 20;
using Texts = std::vector<std::vector<std::string>>;

// The seed is fixed, so all runs and both lists work on the same texts. Column 0 gets a number
// that always has six digits (100000 to 999999), and column 3, the one sorted by, gets a patient
// text whose number can repeat.
Texts MakeTexts(int rows)
{
    Texts texts(static_cast<size_t>(rows));
    unsigned seed = 12345;
    for (int r = 0; r < rows; ++r) {
        auto& row = texts[static_cast<size_t>(r)];
        row.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The low bits of
            // such a sequence repeat quickly, so the texts use the shifted value: the first seed
            // is 3554416254, shifted by 8 it is 13884438, and the first cell becomes "484438".
            seed = seed * 1103515245u + 12345u;
            if (c == 0)
                row.push_back(std::to_string(100000 + (seed >> 8) % 900000));
            else if (c == 3)
                row.push_back("Patient " + std::to_string((seed >> 4) % 100000) + ", Name");
            else
                row.push_back("cell " + std::to_string(r) + "/" + std::to_string(c));
        }
    }
    return texts;
}

// The toolkit's virtual list over a vector of texts, sorted by an index.
class PlainVirtualList : public wxListCtrl {
public:
    explicit PlainVirtualList(wxWindow* parent)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(1000, 700), wxLC_REPORT | wxLC_VIRTUAL)
    {
        for (int c = 0; c < kColumns; ++c)
            InsertColumn(c, wxString::Format("Column %d", c), wxLIST_FORMAT_LEFT, 80);
    }
    // Replaces whatever the list held, with the index back in the order of the texts. The rows and
    // the index are ready before the count is set, because from then on the control may ask for
    // any of these items.
    void Fill(const Texts& texts, size_t rows)
    {
        m_rows.assign(texts.begin(), texts.begin() + static_cast<long>(rows));
        m_index.resize(rows);
        std::iota(m_index.begin(), m_index.end(), 0);
        SetItemCount(static_cast<long>(rows));
    }
    // Appends without clearing, so the list must be empty at the start; otherwise item r would not
    // be the row just added.
    void SelectEachWhileFilling(const Texts& texts, size_t rows)
    {
        for (size_t r = 0; r < rows; ++r) {
            m_rows.push_back(texts[r]);
            m_index.push_back(m_rows.size() - 1);
            SetItemCount(static_cast<long>(m_rows.size()));
            // Item -1 stands for all items: the old selection is dropped before the new row is
            // selected, so one row at a time stays selected.
            SetItemState(-1, 0, wxLIST_STATE_SELECTED);
            SetItemState(static_cast<long>(r), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            EnsureVisible(static_cast<long>(r));
        }
    }
    void Sort(int column)
    {
        // Starts as false, so the first sort is ascending and the second descending. After the two
        // sorts of a run it is false again.
        m_ascending = !m_ascending;
        const bool asc = m_ascending;
        // Only the index moves, not the rows: texts "b", "a", "c" turn the index 0, 1, 2 into 1,
        // 0, 2. Equal texts compare as false in both directions, as a strict ordering requires,
        // and the stable sort leaves them in their former order.
        std::stable_sort(m_index.begin(), m_index.end(), [&](size_t a, size_t b) {
            const int r = strcasecmp(m_rows[a][static_cast<size_t>(column)].c_str(),
                                     m_rows[b][static_cast<size_t>(column)].c_str());
            return asc ? r < 0 : r > 0;
        });
        RefreshItems(0, GetItemCount() - 1);
    }
    // The item is a position on the screen list, so it goes through the index to find its row.
    wxString OnGetItemText(long item, long column) const override
    {
        return wxString::FromUTF8(m_rows[m_index[static_cast<size_t>(item)]][static_cast<size_t>(column)]);
    }

private:
    Texts m_rows;
    std::vector<size_t> m_index;
    bool m_ascending = false;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Refresh only marks the window as dirty; Update paints it at once, so that the painting falls
// inside the measured time.
void Paint(wxWindow* w)
{
    w->Refresh();
    w->Update();
}

// Adds the first rows of the texts with the row number as item data. The select value is handed on
// with each row: 0 for the plain fills, 1 for the one that selects.
void FillOurs(CKPXListCtrl* list, const Texts& texts, size_t rows, int select = 0)
{
    for (size_t r = 0; r < rows; ++r) {
        const auto& t = texts[r];
        list->AddRow(static_cast<LIST_ITEM_DATA>(r), select, kColumns, t[0].c_str(), t[1].c_str(), t[2].c_str(),
                     t[3].c_str(), t[4].c_str(), t[5].c_str(), t[6].c_str(), t[7].c_str(), t[8].c_str(),
                     t[9].c_str(), t[10].c_str(), t[11].c_str(), t[12].c_str(), t[13].c_str(), t[14].c_str(),
                     t[15].c_str(), t[16].c_str(), t[17].c_str(), t[18].c_str(), t[19].c_str());
    }
}

CKPXListCtrl* MakeOurs(wxWindow* parent)
{
    auto* list = new CKPXListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(1000, 700));
    for (int c = 0; c < kColumns; ++c) {
        CString title;
        title.Format("Column %d", c);
        list->AddColumn(title.GetString(), 80, 0);
    }
    return list;
}

struct Figures {
    double fill = 0, sort = 0, firstPaint = 0, fillSelecting = 0;
};

// Goes through the same steps as RunPlain on a list of its own, so the figures can be compared one
// by one. The clock starts anew for each step.
Figures RunOurs(wxFrame* frame, const Texts& texts, size_t rows)
{
    Figures f;
    CKPXListCtrl* list = MakeOurs(frame);
    auto t0 = std::chrono::steady_clock::now();
    FillOurs(list, texts, 50);
    Paint(list);
    f.firstPaint = Seconds(t0);
    // AddRow appends, so the 50 rows have to go before the full fill. This happens outside the
    // measured time.
    list->ResetContent();
    t0 = std::chrono::steady_clock::now();
    FillOurs(list, texts, rows);
    Paint(list);
    f.fill = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    list->SortItemsByColumn(3, 0);
    Paint(list);
    list->SortItemsByColumn(3, 0);
    Paint(list);
    f.sort = Seconds(t0);
    // Every added row selected as it comes: each add costs the same.
    list->ResetContent();
    t0 = std::chrono::steady_clock::now();
    FillOurs(list, texts, rows, 1);
    Paint(list);
    f.fillSelecting = Seconds(t0);
    // A child window is deleted at once by Destroy, so the lists of different runs are not in the
    // frame together.
    list->Destroy();
    return f;
}

// No reset is needed between the first two fills, as Fill replaces the content. The fill with 0
// rows before the last step is needed, because that step appends.
Figures RunPlain(wxFrame* frame, const Texts& texts, size_t rows)
{
    Figures f;
    auto* list = new PlainVirtualList(frame);
    auto t0 = std::chrono::steady_clock::now();
    list->Fill(texts, 50);
    Paint(list);
    f.firstPaint = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    list->Fill(texts, rows);
    Paint(list);
    f.fill = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    list->Sort(3);
    Paint(list);
    list->Sort(3);
    Paint(list);
    f.sort = Seconds(t0);
    // The toolkit's list selecting each row as it is added.
    list->Fill(texts, 0);
    t0 = std::chrono::steady_clock::now();
    list->SelectEachWhileFilling(texts, rows);
    Paint(list);
    f.fillSelecting = Seconds(t0);
    list->Destroy();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "list_bench: no display (run under xvfb-run)\n");
        return 1;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1040, 760));
    frame->Show();
    // Made once at the larger size; the pass with 10,000 rows uses the first 10,000 of them.
    const Texts texts = MakeTexts(100000);
    const ReportTable table(28, "step", "ours [s]", "toolkit [s]", 4);
    for (size_t rows : {size_t(10000), size_t(100000)}) {
        // Best of three runs of each.
        Figures ours{1e9, 1e9, 1e9, 1e9}, plain{1e9, 1e9, 1e9, 1e9};
        // The two lists take turns, so a slow spell of the machine is likely to touch both. The
        // minimum is taken for each figure separately, so the best fill and the best sort may come
        // from different runs; the 1e9 start values give way to the first run.
        for (int i = 0; i < 3; ++i) {
            const Figures o = RunOurs(frame, texts, rows), p = RunPlain(frame, texts, rows);
            ours = {std::min(ours.fill, o.fill), std::min(ours.sort, o.sort), std::min(ours.firstPaint, o.firstPaint),
                    std::min(ours.fillSelecting, o.fillSelecting)};
            plain = {std::min(plain.fill, p.fill), std::min(plain.sort, p.sort),
                     std::min(plain.firstPaint, p.firstPaint), std::min(plain.fillSelecting, p.fillSelecting)};
        }
        auto line = [&table](const std::string& step, double a, double b) {
            table.Row(step.c_str(), a, b);
            PrintTableLine("bench_list", step.c_str(), a * 1e3, "toolkit's virtual list", b * 1e3, "ms");
        };
        const std::string n = std::to_string(rows);
        line("fill " + n + " x 20", ours.fill, plain.fill);
        line("sort twice " + n, ours.sort, plain.sort);
        line("fill " + n + " selecting each", ours.fillSelecting, plain.fillSelecting);
        // This step uses 50 rows whatever the size of the pass, so one line is enough.
        if (rows == 10000)
            line("first paint after 50 rows", ours.firstPaint, plain.firstPaint);
    }
    frame->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
