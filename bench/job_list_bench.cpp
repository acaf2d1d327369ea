// The job list window with 10,000 and 50,000 jobs of the test server's
// benchmark seed, against a baseline of the same run (the same statements
// through the database library, the rows fetched in blocks of 50) without
// any window.  Prints the time to the first 50 rows (painted, for the
// window), to all rows, the resident memory per row that the window keeps,
// and the ratios against the baseline.  Each figure is the median of
// kRepeats runs (window and baseline in turn), because the machine's load
// moves single runs a lot; the memory figure is the first window run's.
// Runs on a display (xvfb-run).
#include "bench/table_line.h"
#include "support/exec_support.h"
#include "joblist/job_list_doc_template.h"
#include "joblist/job_list_run.h"
#include "joblist/quillet_captions.h"
#include "joblist/quillet_doc.h"
#include "joblist/quillet_view.h"
#include "rpc/server_rpc_connection.h"
#include "ui/sonvale_security.h"
#include "ui/wx_list_ctrl.h"

#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Odd, so that Median finds a true middle: with five runs it takes index 2 of the sorted times,
// leaving two on either side.
constexpr int kRepeats = 5;
constexpr const char* kDisplay = "0,10,1,8,2,10,5,12,6,12,12,16,13,8,19,12,25,16";

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The second number in statm is the resident size in pages, so it is multiplied by the page size:
// 2,000 pages of 4,096 bytes give 8,192,000. If the file can't be read, the result is 0.
long ResidentBytes()
{
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Both sides run this one report, so that they ask the database for the same jobs. The record is
// zeroed first, which leaves the fields not set here at 0 or as empty strings.
_ReportFixedRecord BenchReport()
{
    _ReportFixedRecord r;
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.Name, sizeof r.Name, "%s", "Bench");
    r.DatabaseMask = 1 | 2 | 4 | 8 | 16 | 64 | 128;
    r.P_Site = 1;
    std::snprintf(r.DisplayInformation, sizeof r.DisplayInformation, "%s", kDisplay);
    return r;
}

// The baseline's host: rows counted, nothing shown.
struct Baseline : JobListRunHost {
    Clock::time_point start, first50;
    int rows = 0;
    void SetStatusText(const CString&) override {}
    bool FetchPump() override { return false; }
    void ShowProgress(int, uint64_t) override {}
    void AddJobRow(ResultRow&) override
    {
        // The clock is read just once, when the count reaches 50; later rows only raise the count.
        // This keeps the baseline's cost per row close to nothing.
        if (++rows == 50) first50 = Clock::now();
    }
    void EnableList(bool) override {}
    int AskDateRange(const char*, CString&) override { return -1; }
    void ErrorBox(long) override {}
    void MessageBox(const CString&, UINT, UINT) override {}
};

// Times are in seconds. The baseline leaves bytesPerRow at 0, since it keeps no rows.
struct Figures {
    double first50 = 0, all = 0, bytesPerRow = 0;
    int rows = 0;
};

// Runs the report through CJobListRun with a host that only counts. The rights are loaded before
// the query is set up with them, and the clock starts after that set-up, so the times cover
// ExecuteReport alone.
Figures RunBaseline(CServerRpcConnection& rpc, CDBPool* pool)
{
    const _ReportFixedRecord report = BenchReport();
    CJobListManager query;
    // A loaded user without search masks: every job of the report.
    SonvaleSecurity rights(CT_DOCKETRY, "", "bench", "", "", 3);
    rights.LoadUser();
    query.SetUpQuery(TRUE, report, &rpc, &rights, pool);
    Baseline host;
    CJobListRun run(query, host);
    JobListRunContext context;
    context.rpc = &rpc;
    context.pool = pool;
    // The context holds only the address of the report, so the local record has to live until
    // ExecuteReport returns.
    context.document = &report;
    context.oneTime = 1;
    host.start = Clock::now();
    const int rows = run.ExecuteReport(context);
    const auto end = Clock::now();
    return {Seconds(host.start, host.first50), Seconds(host.start, end), 0, rows};
}

// Opens the job list as a document and times it from outside: an event filter notes the first
// paint that counts, and the return of OpenJobListDocument marks the end. The row count and the
// memory are read while the document is still open, and then it is closed so that the next run
// starts without it.
Figures RunWindow(wxDocTemplate* tmpl)
{
    Figures f;
    const _ReportFixedRecord report = BenchReport();
    Clock::time_point start, first50{};
    bool painted = false;
    // The first paint of the list once it holds 50 rows.
    struct PaintWatch : wxEventFilter {
        bool* painted;
        Clock::time_point* when;
        int FilterEvent(wxEvent& e) override
        {
            // A filter sees an event before its handlers do, so the time noted is that at which
            // the paint begins. Event_Skip lets the event go on to the window; another result
            // would keep the list from being painted.
            if (*painted || e.GetEventType() != wxEVT_PAINT) return Event_Skip;
            auto* w = dynamic_cast<wxWindow*>(e.GetEventObject());
            CKPXListCtrl* list = w ? dynamic_cast<CKPXListCtrl*>(w) : nullptr;
            // The paint may belong to a child window inside the list, so the parent is tried when
            // the window itself is not the list.
            if (w && !list) list = dynamic_cast<CKPXListCtrl*>(w->GetParent());
            if (list && list->GetCount() >= 50) {
                *painted = true;
                *when = Clock::now();
            }
            return Event_Skip;
        }
    } watch;
    watch.painted = &painted;
    watch.when = &first50;
    wxEvtHandler::AddFilter(&watch);
    // Read before the clock starts, so that reading the file is not part of the window's time.
    const long before = ResidentBytes();
    start = Clock::now();
    CQuilletDoc* doc = OpenJobListDocument(tmpl, report, 1);
    const auto end = Clock::now();
    // The filter lives on this stack frame and points to locals, so it must be taken out before
    // the function returns.
    wxEvtHandler::RemoveFilter(&watch);
    auto* view = doc ? dynamic_cast<CQuilletView*>(doc->GetFirstView()) : nullptr;
    f.rows = view ? view->GetList()->GetCount() : 0;
    f.first50 = painted ? Seconds(start, first50) : 0;
    f.all = Seconds(start, end);
    // Measured before Close, while the rows are still held. A growth of 20,480,000 bytes over
    // 10,000 rows gives 2,048 bytes per row; with no rows the figure is 0 instead of a division by
    // zero.
    f.bytesPerRow = f.rows ? double(ResidentBytes() - before) / f.rows : 0;
    if (doc) doc->Close();
    return f;
}

// Takes a copy, so sorting leaves the caller's list in run order. An even count would give the
// upper of the two middle values, and an empty list gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "job_list_bench: no display (run under xvfb-run)\n");
        return 1;
    }
    FillColumnCaptions();
    FillCriteriaCaptions();
    // The window runs inside the program's event loop.
    wxEventLoop loop;
    // Makes the loop the active one until main leaves this scope, so that code which yields finds
    // a loop although Run is not called here.
    wxEventLoopActivator active(&loop);
    auto* manager = new wxDocManager;
    wxDocTemplate* tmpl = CreateJobListTemplate(manager);
    auto* frame = new wxDocMDIParentFrame(manager, nullptr, wxID_ANY, "Bench", wxDefaultPosition, wxSize(1000, 700));
    frame->Show();
    wxTheApp->SetTopWindow(frame);

    const ReportTable table(32, "jobs, step", "window [s]", "baseline [s]", 3);
    double all10k = 0;
    // The smaller size must come first, because the last row of the 50,000 pass divides by the
    // time kept from the 10,000 pass. Each size gets its own server, seeded with that many jobs.
    for (int jobs : {10000, 50000}) {
        ExecServer server;
        ExecServerOptions options;
        options.extra = {"--seed", "bench:" + std::to_string(jobs)};
        if (!server.Start("zav-jlbench-", options)) {
            std::fprintf(stderr, "job_list_bench: the test server did not start\n");
            return 1;
        }
        ExecClient client;
        CServerRpcConnection rpc;
        DWORD token = 0;
        // The steps depend on each other and stop at the first failure. The last two report
        // success as 0, unlike Connect, which returns true.
        if (!client.Connect(server, false) || ConnectToTestServer(rpc, server.process(), false) != 0 ||
            rpc.RegisterClient("", "station-bench", "HOST", "bench", 3, 1, &token) != 0) {
            std::fprintf(stderr, "job_list_bench: no connection to the test server\n");
            return 1;
        }
        // The window's user as the baseline's: loaded, without search masks
        // (a window without rights lists nothing).
        SonvaleSecurity rights(CT_DOCKETRY, "", "bench", "", "", 3);
        rights.LoadUser();
        // The lambda refers to the connection, client and rights of this pass, so the source is
        // cleared again before they go out of scope.
        SetJobListEnvironmentSource([&] {
            JobListEnvironment env;
            env.rpc = &rpc;
            env.pool = client.pool();
            env.rights = &rights;
            return env;
        });
        std::vector<double> baseFirst, baseAll, windowFirst, windowAll;
        Figures window;
        for (int i = 0; i < kRepeats; ++i) {
            const Figures b = RunBaseline(rpc, client.pool());
            const Figures w = RunWindow(tmpl);
            // The first window run is kept for its row count and memory, since later runs can
            // reuse heap that earlier ones released and would show too little growth. Its two
            // times are replaced by the medians below.
            if (i == 0) window = w;
            baseFirst.push_back(b.first50);
            baseAll.push_back(b.all);
            windowFirst.push_back(w.first50);
            windowAll.push_back(w.all);
        }
        SetJobListEnvironmentSource({});
        Figures base;
        base.first50 = Median(baseFirst);
        base.all = Median(baseAll);
        window.first50 = Median(windowFirst);
        window.all = Median(windowAll);
        const std::string n = std::to_string(jobs) + " jobs: ";
        table.Row((n + "first 50 rows").c_str(), window.first50, base.first50);
        table.Row((n + "all rows").c_str(), window.all, base.all);
        PrintTableLine("bench_joblist", (n + "first 50 rows").c_str(), window.first50 * 1e3,
                       "same statements, no window", base.first50 * 1e3, "ms");
        PrintTableLine("bench_joblist", (n + "all rows").c_str(), window.all * 1e3, "same statements, no window",
                       base.all * 1e3, "ms");
        const std::string rowCount = "(" + std::to_string(window.rows) + " rows)";
        table.Row((n + "bytes per row").c_str(), window.bytesPerRow, -1, -1, rowCount.c_str());
        table.Row((n + "first 50 less baseline").c_str(), window.first50 - base.first50, -1);
        // Shows how the time grows with the list: 0.2 s for 10,000 jobs and 1.1 s for 50,000 give
        // 5.5, where purely linear growth would give 5.
        if (jobs == 10000) all10k = window.all;
        else
            table.Row("50k/10k: all rows", all10k > 0 ? window.all / all10k : 0.0, -1);
        // The clients let go of their connections before the server they talk to is stopped.
        rpc.FreeBinding();
        client.Disconnect();
        server.Stop();
    }
    frame->Destroy();
    delete manager;
    wxEntryCleanup();
    return 0;
}
