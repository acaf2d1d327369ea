// Toolkit start, event pumping, clicks and screenshots of the window tests.
#include "support/gui_support.h"

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/tied_spawn.h"

namespace {

// Points DISPLAY at an X server of this process's own (Xvfb, which picks a
// free display number): the keyboard focus, the pointer and the keys sent
// through XTEST are the display's, and the window tests that run beside
// this one would take them from its windows.  The server is ended by the
// kernel when this process ends.  False (the named display stays) when no
// Xvfb could start.
bool UseDisplayOfOwn()
{
    const char* xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb, X_OK) != 0)
        return false;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    // The server writes its display number on its standard output, the
    // pipe; what it says besides goes nowhere.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = SpawnTied({xvfb, "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                                   "-noreset"},
                                  -1, ready[1], quiet);
    if (quiet >= 0)
        ::close(quiet);
    ::close(ready[1]);
    std::string number;
    if (child > 0) {
        // The server writes its display number once it takes clients.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        char c = 0;
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{ready[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            if (::read(ready[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
    }
    ::close(ready[0]);
    if (number.empty()) {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

class ToolkitEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (m_started) {
            wxTheApp->OnExit();
            wxEntryCleanup();
        }
    }
    bool Start()
    {
        if (m_started || m_failed)
            return m_started;
        // Windows are shown only where a display was named.
        if (DisplayGiven())
            UseDisplayOfOwn();
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
            // Without a display the toolkit cannot start: every window test
            // of this run is skipped (or fails, when a display was named),
            // the others still run.
            m_failed = true;
            return false;
        }
        wxInitAllImageHandlers();
        // Toolkit messages go to standard error, never into a window that
        // would wait for a click.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        m_started = true;
        return true;
    }
    bool m_started = false;
    bool m_failed = false;
};

ToolkitEnvironment* g_environment =
    static_cast<ToolkitEnvironment*>(::testing::AddGlobalTestEnvironment(new ToolkitEnvironment));
}

bool StartToolkit()
{
    return g_environment->Start();
}

bool ToolkitStarted()
{
    return g_environment->m_started;
}

bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    if (!ToolkitStarted())
        return done ? done() : true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->Yield(true);
        if (done && done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return done ? done() : true;
        wxMilliSleep(5);
    }
}

void Pump(int milliseconds)
{
    PumpUntil(nullptr, milliseconds);
}

namespace {
gboolean NoteDrawn(GtkWidget*, cairo_t*, gpointer drawn)
{
    *static_cast<bool*>(drawn) = true;
    return FALSE;
}
}

bool PumpUntilDrawn(wxWindow* window, int milliseconds)
{
    if (!ToolkitStarted())
        return true;
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget)
        return false;
    bool drawn = false;
    const gulong handler = g_signal_connect_after(widget, "draw", G_CALLBACK(NoteDrawn), &drawn);
    gtk_widget_queue_draw(widget);
    const bool done = PumpUntil([&drawn] { return drawn; }, milliseconds);
    g_signal_handler_disconnect(widget, handler);
    return done;
}

bool PumpUntilSettled(int milliseconds)
{
    GdkDisplay* display = ToolkitStarted() ? gdk_display_get_default() : nullptr;
    return PumpUntil(
        [display] {
            if (!wxPendingDelete.IsEmpty() || wxTheApp->HasPendingEvents())
                return false;
            if (!display)
                return true;
            gdk_display_sync(display);
            return !gdk_events_pending();
        },
        milliseconds);
}

void ClickButton(wxWindow* parent, int id)
{
    wxWindow* button = parent->FindWindow(id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

bool SaveScreenshot(wxWindow* window, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(ZAV_TEST_BINARY_DIR) / "screenshots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    window->Refresh();
    window->Update();
    // A window shown is first drawn on the display; a hidden one would not
    // become shown by waiting, and is drawn into the image as it is.
    if (window->IsShown() && PumpUntil([window] { return window->IsShownOnScreen(); }, 2000))
        PumpUntilDrawn(window);
    // The window draws itself into an image of its own, so windows of tests
    // that run beside this one on the same display never show in it.
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 1 || height <= 1)
        return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    const std::string path = (folder / (name + ".png")).string();
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written && std::filesystem::file_size(path, ec) > 0;
}

namespace {
class ModalWatcher : public wxTimer {
public:
    ModalWatcher(std::function<void()> action, int milliseconds)
        : m_action(std::move(action)),
          m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds))
    {
    }
    void Notify() override
    {
        wxDialog* modal = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
                modal = d;
        if (modal && m_action) {
            auto action = std::move(m_action);
            m_action = nullptr;
            action();
        } else if (modal && Past()) {
            ADD_FAILURE() << "a modal dialog was still open: ended with Cancel";
            modal->EndModal(wxID_CANCEL);
        }
        if (!modal && (!m_action || Past())) {
            Stop();
            CallAfter();
        }
    }

private:
    bool Past() const { return std::chrono::steady_clock::now() > m_deadline; }
    void CallAfter()
    {
        wxTheApp->CallAfter([this] { delete this; });
    }
    std::function<void()> m_action;
    std::chrono::steady_clock::time_point m_deadline;
};
}

void WhenModal(std::function<void()> action, int milliseconds)
{
    auto* watcher = new ModalWatcher(std::move(action), milliseconds);
    watcher->Start(20);
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zav-gui-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    if (!m_path.empty()) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_path, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
}
