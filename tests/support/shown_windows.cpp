// Other processes' windows found and closed over Xlib, and the watcher's
// processes found under /proc.
#include "support/shown_windows.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// Windows of other programs come and go while they are looked at: an error
// about a window that has just gone is no error here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Xlib's default error handler ends the process, so the tolerant one is installed before any
// request is made. It applies to the whole process and stays after the display is closed. The
// result is null when no display can be opened, and otherwise the caller closes it.
Display* OpenDisplay()
{
    XSetErrorHandler(IgnoreXError);
    return XOpenDisplay(nullptr);
}

// A window's property of 8-bit text, or of one 32-bit number.
std::string TextProperty(Display* display, Window window, Atom property, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length 1024 counts 32-bit units, so up to 4096 bytes are read. A window without the
    // property also returns Success, with type None, and the type check is what leaves the text
    // empty then.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && actual == type && format == 8)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return text;
}

long NumberProperty(Display* display, Window window, Atom property)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    // Xlib hands over format 32 data as an array of long, even where long has 64 bits, so the
    // value must be read as a long.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &actual, &format, &count, &after,
                           &data) == Success &&
        data && actual == XA_CARDINAL && format == 32 && count == 1)
        value = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return value;
}

// One top-level window of one of the processes.
struct ShownWindow {
    Window window = 0;
    pid_t pid = 0;
    std::string caption;
    bool viewable = false;
};

// Without a window manager the programs' windows are the root's children.
std::vector<ShownWindow> WindowsOf(Display* display, const std::vector<pid_t>& pids)
{
    std::vector<ShownWindow> windows;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return windows;
    for (unsigned int i = 0; i < count; ++i) {
        const long pid = NumberProperty(display, children[i], pidAtom);
        // A window that names no process has -1 here and drops out, as long as pids holds no -1.
        if (std::find(pids.begin(), pids.end(), pid_t(pid)) == pids.end()) continue;
        XWindowAttributes attributes;
        // IsViewable means that the window and all its ancestors are mapped. The attributes are
        // read only if the call succeeded, since the window may have gone.
        const bool viewable =
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
        windows.push_back({children[i], pid_t(pid), TextProperty(display, children[i], nameAtom, utf8), viewable});
    }
    if (children) XFree(children);
    return windows;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int CloseShownWindows(const std::vector<pid_t>& pids, const std::string& caption)
{
    if (pids.empty()) return 0;
    Display* display = OpenDisplay();
    if (!display) return 0;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    int closed = 0;
    for (const ShownWindow& shown : WindowsOf(display, pids)) {
        if (!shown.viewable || shown.caption != caption) continue;
        // Asks the program to close its window, as a window manager does for the close button, so
        // the program runs its own close handling and its connection is not cut.
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = shown.window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the event goes to the client that created the window.
        XSendEvent(display, shown.window, False, NoEventMask, &event);
        // Counts requests sent. The windows may still be there when the function returns, so a
        // caller that needs them gone has to wait.
        ++closed;
    }
    // Waits until the server has processed the events, before the connection is closed.
    XSync(display, False);
    XCloseDisplay(display);
    return closed;
}

std::string DescribeShownWindows(const std::vector<pid_t>& pids)
{
    std::string text;
    Display* display = OpenDisplay();
    if (!display) return text;
    for (const ShownWindow& shown : WindowsOf(display, pids))
        text += "\n  window of " + std::to_string(shown.pid) + " \"" + shown.caption + "\"" +
                (shown.viewable ? " shown" : "");
    XCloseDisplay(display);
    return text;
}

std::vector<pid_t> WatcherProcesses(const std::string& watcher)
{
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = FileText(entry.path().string() + "/stat");
        // The name in parentheses may itself contain one, so the last is sought. From "812
        // (vigilo) S 640" the text two places on is "S 640", which gives state S and parent 640.
        const size_t close = stat.rfind(')');
        // A process that ended since the listing gives an empty text and is passed over here.
        if (close == std::string::npos || stat.find("(vigilo)") == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        // An ended process (waiting to be collected) has no file left.
        const bool ours = ppid == long(::getpid()) || (!linkError && exe.string().rfind(watcher, 0) == 0);
        if (ours) pids.push_back(pid_t(std::stol(name)));
    }
    return pids;
}

int CloseWatcherBoxes(const std::string& watcher)
{
    // The processes are looked up anew on each call, so a box whose process started since the last
    // call is found too.
    return CloseShownWindows(WatcherProcesses(watcher), kWatcherBoxCaption);
}
