// The print dialog robot: the dialog's widgets are found in the test's own
// process (their places on the screen), and the clicks and keys reach them
// through the X server as a user's do.
#include "support/print_dialog_robot.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Answers GTK's print and page setup dialogs from 100 ms timers that run in the program's own main
// loop. A timer callback finds the dialog among the process's windows, reads its widgets, sends X
// events through XTest and returns. GTK handles those events only after that return, so a later
// tick checks what they did. A robot and its callback share one State, which the robot owns and
// frees once the timer is gone. The script layer on top runs one robot at a time and reports a
// step when its dialog has closed.
void RestrictPrintingToFiles()
{
    // The file chooser of the file printer keeps no list of recent files in
    // the home folder either.
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-print-backends", "file", "gtk-recent-files-enabled", FALSE, nullptr);
}

struct PrintDialogRobot::State {
    std::string path;
    std::string pages;  // typed into the "Pages" field when not empty
    // Set once in the constructor, so the wait for the dialog to show counts against it too.
    std::chrono::steady_clock::time_point deadline;
    // Index into the switch in Act. Steps 5 and 6 are entered just when `pages` is not empty.
    int step = 0;
    // When the current step was entered; Enter restarts it and Waited measures from it.
    std::chrono::steady_clock::time_point since;
    // Tells the two meanings of a missing dialog apart: not open yet (keep waiting) or already
    // closed (stop).
    bool seen = false;  // the dialog showed
    // Set when the last click has been sent, which is before the dialog has reacted to it.
    bool done = false;
    // The destructor removes the timer by this id, so a callback that ends its own timer must zero
    // it first.
    guint source = 0;  // 0 once the timer is gone
    // Written before a search starts, so whenever the robot stops it names the thing last looked
    // for. Cleared together with setting `done`.
    std::string trouble = "no print dialog showed";
};

namespace {

// Searches depth first and tests a widget before its children, so the outermost match on the first
// matching branch wins. A null root gives null.
GtkWidget* FindWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& match)
{
    if (!root)
        return nullptr;
    if (match(root))
        return root;
    if (!GTK_IS_CONTAINER(root))
        return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(root));
    for (GList* c = children; c && !found; c = c->next)
        found = FindWidget(GTK_WIDGET(c->data), match);
    // The list belongs to the caller but the widgets in it do not, so only the list is freed.
    g_list_free(children);
    return found;
}

// The shown widget of that builder name.
GtkWidget* Named(GtkWidget* root, const char* name)
{
    return FindWidget(root, [name](GtkWidget* w) {
        // The name is the id from the dialog's UI file, which does not change with the language.
        // Widgets without one are passed over.
        const char* own = GTK_IS_BUILDABLE(w) ? gtk_buildable_get_name(GTK_BUILDABLE(w)) : nullptr;
        return own && std::strcmp(own, name) == 0 && gtk_widget_is_visible(w) && gtk_widget_get_mapped(w);
    });
}

// The shown window of that type.
GtkWidget* Toplevel(const char* type)
{
    // With several matching windows the last one in the list is taken. The type name must be
    // equal, so a window of a derived type does not match.
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* window = GTK_WIDGET(w->data);
        if (std::strcmp(G_OBJECT_TYPE_NAME(window), type) == 0 && gtk_widget_get_mapped(window))
            found = window;
    }
    g_list_free(windows);
    return found;
}

bool Visible(GtkWidget* w)
{
    // A widget on a notebook page that is not in front can count as visible without being mapped.
    // A click at its place would land on something else, so both are asked.
    return gtk_widget_is_visible(w) && gtk_widget_get_mapped(w);
}

Display* XDisplay()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

// The screen position of a point of the widget.
bool ScreenPoint(GtkWidget* widget, int x, int y, int* sx, int* sy)
{
    // Goes through the toplevel window: a point 10,10 in a widget that lies at 200,300 in a window
    // whose origin is 50,40 becomes 260,350 on the screen.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int tx = 0, ty = 0;
    // Fails when the widget has no place in a window yet; the outputs are then left untouched.
    if (!gtk_widget_translate_coordinates(widget, top, x, y, &tx, &ty))
        return false;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    *sx = ox + tx;
    *sy = oy + ty;
    return true;
}

void ClickAt(int x, int y)
{
    Display* d = XDisplay();
    // Button events carry no position, so the pointer has to be moved first. Screen -1 means the
    // one the pointer is on.
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    // Sends the buffered requests without waiting for their effect. The click comes back to GTK as
    // an ordinary event after the timer callback has returned.
    XFlush(d);
}

bool ClickWidget(GtkWidget* widget)
{
    int x = 0, y = 0;
    // Aims at the middle of the widget. True means that the click was sent, not that the widget
    // took it.
    if (!ScreenPoint(widget, gtk_widget_get_allocated_width(widget) / 2, gtk_widget_get_allocated_height(widget) / 2,
                     &x, &y))
        return false;
    ClickAt(x, y);
    return true;
}

// Presses and lets go of the key, with the modifier held around it when
// one is given (0: none).
void Press(Display* d, KeyCode key, KeyCode modifier)
{
    if (modifier)
        XTestFakeKeyEvent(d, modifier, True, 0);
    XTestFakeKeyEvent(d, key, True, 0);
    XTestFakeKeyEvent(d, key, False, 0);
    if (modifier)
        XTestFakeKeyEvent(d, modifier, False, 0);
}

void Key(KeySym sym, bool withControl = false)
{
    Display* d = XDisplay();
    Press(d, XKeysymToKeycode(d, sym), withControl ? XKeysymToKeycode(d, XK_Control_L) : 0);
    XFlush(d);
}

// Types the text key by key (shift where the character needs it).
void Type(const std::string& text)
{
    Display* d = XDisplay();
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    for (char c : text) {
        const char name[2] = {c, '\0'};
        KeySym sym = NoSymbol;
        // XStringToKeysym wants keysym names. For letters and digits the name is the character
        // itself, but for punctuation it is a word such as "slash", hence the cases.
        switch (c) {
        case '/': sym = XK_slash; break;
        case '.': sym = XK_period; break;
        case '-': sym = XK_minus; break;
        case '_': sym = XK_underscore; break;
        default: sym = XStringToKeysym(name); break;
        }
        const KeyCode key = XKeysymToKeycode(d, sym);
        // A character without a key is left out. The text in the field then differs from the
        // wanted one, which steps 3 and 6 of Act notice.
        if (!key)
            continue;
        // Level 0 is what the key gives alone. On a US layout the key for '_' gives '-' there, so
        // shift is held; the key for 'a' gives 'a', so it is not.
        const bool shifted = XkbKeycodeToKeysym(d, key, 0, 0) != sym;
        Press(d, key, shifted ? shift : 0);
    }
    XFlush(d);
}

GtkWidget* Button(GtkWidget* dialog, const char* label)
{
    // The label is compared with its mnemonic underscore, as in "_Print", and untranslated, so the
    // dialog has to run in English.
    return FindWidget(dialog, [label](GtkWidget* w) {
        if (!GTK_IS_BUTTON(w) || !Visible(w))
            return false;
        const char* text = gtk_button_get_label(GTK_BUTTON(w));
        return text && std::strcmp(text, label) == 0;
    });
}

// The printer list's row of "Print to File": its centre on the screen.
bool FilePrinterRow(GtkWidget* dialog, int* x, int* y)
{
    // Takes the first shown tree view of the dialog for the printer list.
    GtkWidget* view = FindWidget(dialog, [](GtkWidget* w) { return GTK_IS_TREE_VIEW(w) && Visible(w); });
    if (!view)
        return false;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
    GtkTreeIter it;
    for (bool ok = model && gtk_tree_model_get_iter_first(model, &it); ok; ok = gtk_tree_model_iter_next(model, &it)) {
        bool match = false;
        // Looks through the string columns until one holds the name, so nothing depends on the
        // order of the model's columns.
        for (int col = 0; col < gtk_tree_model_get_n_columns(model) && !match; ++col) {
            if (gtk_tree_model_get_column_type(model, col) != G_TYPE_STRING)
                continue;
            gchar* text = nullptr;
            gtk_tree_model_get(model, &it, col, &text, -1);
            match = text && std::strcmp(text, "Print to File") == 0;
            // The model hands out a copy of the string, which has to be freed for each column
            // read.
            g_free(text);
        }
        if (!match)
            continue;
        GtkTreePath* path = gtk_tree_model_get_path(model, &it);
        GdkRectangle cell{};
        // Without a column GTK fills in just y and height and leaves x and width 0. The point is
        // thus at the row's left edge, halfway down: y 40 and height 24 give 0,52.
        gtk_tree_view_get_cell_area(GTK_TREE_VIEW(view), path, nullptr, &cell);
        gtk_tree_path_free(path);
        int wx = 0, wy = 0;
        // The cell is measured in the scrolled area below the headers, while ScreenPoint expects
        // coordinates of the whole widget.
        gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), cell.x + cell.width / 2,
                                                          cell.y + cell.height / 2, &wx, &wy);
        // A height of 0 means that the row has no place yet; the caller then tries again on the
        // next tick.
        return cell.height > 0 && ScreenPoint(view, wx, wy, x, y);
    }
    return false;
}

// The file chooser's name field.
GtkWidget* ChooserNameField(GtkWidget* chooser)
{
    return chooser ? FindWidget(chooser,
                                [](GtkWidget* w) {
                                    // The entry's type is private to GTK and has no check macro,
                                    // so it is known by its type name.
                                    return GTK_IS_ENTRY(w) && Visible(w) &&
                                           std::strcmp(G_OBJECT_TYPE_NAME(w), "GtkFileChooserEntry") == 0;
                                })
                   : nullptr;
}

// The file printer names its file on a button that opens a file chooser.
GtkWidget* FileButton(GtkWidget* dialog)
{
    return FindWidget(dialog, [](GtkWidget* w) {
        // The button is told from the dialog's others by its parent, again a type private to GTK.
        GtkWidget* parent = gtk_widget_get_parent(w);
        return GTK_IS_BUTTON(w) && Visible(w) && parent &&
               std::strcmp(G_OBJECT_TYPE_NAME(parent), "GtkPrinterOptionWidget") == 0;
    });
}

void Enter(PrintDialogRobot::State* s, int step)
{
    // Entering a step also restarts its clock, so a step that is gone back to gets its full
    // waiting time again.
    s->step = step;
    s->since = std::chrono::steady_clock::now();
}

// A press that showed nothing after this long is made again.
bool Waited(const PrintDialogRobot::State* s)
{
    return std::chrono::steady_clock::now() - s->since > std::chrono::seconds(3);
}

// One look at the screen and at most one press, every 100 ms: pick the
// printer, open the file chooser, type the path, take it, press Print.
void Act(PrintDialogRobot::State* s, GtkWidget* dialog)
{
    // Looked up afresh on each tick, since the chooser opens and closes between ticks. Null means
    // that it is not open.
    GtkWidget* chooser = Toplevel("GtkFileChooserDialog");
    switch (s->step) {
    case 0: {
        int x = 0, y = 0;
        s->trouble = "no \"Print to File\" printer";
        // The row may not be there yet, so this step repeats until it is. No later step comes back
        // to it.
        if (FilePrinterRow(dialog, &x, &y)) {
            ClickAt(x, y);
            Enter(s, 1);
        }
        break;
    }
    case 1: {
        s->trouble = "no button for the file";
        // The button is left alone while a chooser is open, so a second click cannot follow the
        // first.
        if (GtkWidget* file = FileButton(dialog); file && !chooser && ClickWidget(file))
            Enter(s, 2);
        break;
    }
    case 2: {
        s->trouble = "no file chooser with a name field";
        if (GtkWidget* name = ChooserNameField(chooser); name && ClickWidget(name)) {
            // Control+A selects what the field holds, so the typed path replaces it instead of
            // being added to it.
            Key(XK_a, true);
            Type(s->path);
            Enter(s, 3);
        } else if (!chooser && Waited(s)) {
            // No chooser after the wait means that the click on the file button had no effect, so
            // it is made again.
            Enter(s, 1);
        }
        break;
    }
    case 3: {
        s->trouble = "the file chooser's name field does not hold the path";
        GtkWidget* name = ChooserNameField(chooser);
        GtkWidget* select = chooser ? Button(chooser, "_Select") : nullptr;
        // The keys were only queued in step 2. Select is pressed once the field reads exactly as
        // the path, so a half-typed name is not taken.
        if (name && select && s->path == gtk_entry_get_text(GTK_ENTRY(name))) {
            if (ClickWidget(select))
                Enter(s, 4);
        } else if (Waited(s)) {
            // Types the path anew if the chooser is still open, else opens it again first.
            Enter(s, chooser ? 2 : 1);
        }
        break;
    }
    case 4: {
        // Back in the print dialog, whose file button names the file.
        s->trouble = "the print dialog does not name the file";
        // "/tmp/out.pdf" gives "out.pdf". Without a slash rfind gives npos, and adding 1 wraps to
        // 0, which keeps the whole string.
        const std::string base = s->path.substr(s->path.rfind('/') + 1);
        GtkWidget* file = FileButton(dialog);
        const char* label = file ? gtk_button_get_label(GTK_BUTTON(file)) : nullptr;
        const std::string text = label ? label : "";
        // The label only has to end with the file's name: in "/tmp/out.pdf" (12 characters) the
        // last 7 are compared from position 5. The size test comes first so that the subtraction
        // cannot wrap.
        const bool named = text.size() >= base.size() && text.compare(text.size() - base.size(), base.size(), base) == 0;
        GtkWidget* print = Button(dialog, "_Print");
        // Print waits until the chooser is gone and the button is sensitive.
        if (!chooser && named && print && gtk_widget_is_sensitive(print)) {
            if (!s->pages.empty())
                Enter(s, 5);
            else if (ClickWidget(print)) {
                s->done = true;
                s->trouble.clear();
            }
        } else if (Waited(s)) {
            // A chooser still open means that Select did not take, so step 3 presses it again;
            // otherwise the file is chosen anew.
            Enter(s, chooser ? 3 : 1);
        }
        break;
    }
    case 5: {
        // The "Pages" choice and its field, the ranges typed into it.
        s->trouble = "no \"Pages\" field to type the ranges into";
        GtkWidget* radio = Named(dialog, "page_range_radio");
        GtkWidget* entry = Named(dialog, "page_range_entry");
        if (radio && entry) {
            // Both clicks and the keys go out in one tick. The X server keeps their order, so the
            // choice is switched before the field gets the text.
            if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(radio)))
                ClickWidget(radio);
            if (ClickWidget(entry)) {
                Key(XK_a, true);
                Type(s->pages);
                Enter(s, 6);
            }
        }
        break;
    }
    case 6: {
        s->trouble = "the \"Pages\" field does not hold the ranges";
        GtkWidget* radio = Named(dialog, "page_range_radio");
        GtkWidget* entry = Named(dialog, "page_range_entry");
        GtkWidget* print = Button(dialog, "_Print");
        // Checks what step 5 did before printing: the choice is on and the field holds exactly the
        // ranges. After 3 seconds without that, step 5 is done again.
        if (radio && entry && print && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(radio)) &&
            s->pages == gtk_entry_get_text(GTK_ENTRY(entry)) && gtk_widget_is_sensitive(print)) {
            if (ClickWidget(print)) {
                s->done = true;
                s->trouble.clear();
            }
        } else if (Waited(s)) {
            Enter(s, 5);
        }
        break;
    }
    default:
        break;
    }
}

gboolean Step(gpointer data)
{
    auto* s = static_cast<PrintDialogRobot::State*>(data);
    GtkWidget* dialog = Toplevel("GtkPrintUnixDialog");
    // Tested before anything else, so it also ends the wait for a dialog that never showed, or for
    // one that stays open after the last click.
    if (std::chrono::steady_clock::now() > s->deadline) {
        // The chooser was opened from the print dialog, so it is cancelled first. Sending the
        // response directly needs no button to be found; `trouble` keeps its last text for the
        // test.
        if (GtkWidget* chooser = Toplevel("GtkFileChooserDialog"))
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        if (dialog)
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        s->source = 0;
        return G_SOURCE_REMOVE;
    }
    if (!dialog) {
        if (!s->seen)
            return G_SOURCE_CONTINUE;
        // The dialog closed after the robot's last press.
        s->source = 0;
        return G_SOURCE_REMOVE;
    }
    s->seen = true;
    // Keeps the timer running without further presses, until the dialog closes or the deadline
    // passes.
    if (s->done)
        return G_SOURCE_CONTINUE;
    // An empty path asks for Cancel, and the steps of Act are not used at all.
    if (s->path.empty()) {
        s->trouble = "no Cancel button";
        if (GtkWidget* cancel = Button(dialog, "_Cancel"); cancel && ClickWidget(cancel)) {
            s->done = true;
            s->trouble.clear();
        }
        return G_SOURCE_CONTINUE;
    }
    Act(s, dialog);
    return G_SOURCE_CONTINUE;
}

}  // namespace

// Empty pages make Act press Print in step 4 without touching the page range.
PrintDialogRobot::PrintDialogRobot(std::string path, int milliseconds)
    : PrintDialogRobot(std::move(path), std::string(), milliseconds)
{
}

PrintDialogRobot::PrintDialogRobot(std::string path, std::string pages, int milliseconds) : m_state(new State)
{
    m_state->path = std::move(path);
    m_state->pages = std::move(pages);
    m_state->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The timer holds a bare pointer to the state, and runs whenever the default main loop does,
    // the dialog's own loop included.
    m_state->source = g_timeout_add(100, Step, m_state);
}

PrintDialogRobot::~PrintDialogRobot()
{
    // The timer has to go before the state is deleted, or its next tick would use freed memory.
    if (m_state->source)
        g_source_remove(m_state->source);
    delete m_state;
}

bool PrintDialogRobot::Done() const { return m_state->done; }

std::string PrintDialogRobot::Trouble() const { return m_state->trouble; }

// ---- the page setup dialog -------------------------------------------------

struct PageSetupRobot::State {
    // Builder name of the radio button to switch on; empty asks for Cancel.
    std::string orientation;
    std::chrono::steady_clock::time_point deadline;
    bool seen = false;
    bool done = false;
    // True once a radio button has been clicked. From then on the state of the buttons no longer
    // tells what the dialog started with.
    bool picked = false;
    // Time of the last click on the radio button; read only when `picked` is set.
    std::chrono::steady_clock::time_point since;
    guint source = 0;
    std::string trouble = "no page setup dialog showed";
    std::string shown;  // the orientation on when the dialog showed
    std::chrono::steady_clock::time_point first;  // when it showed
};

namespace {

gboolean SetupStep(gpointer data)
{
    auto* s = static_cast<PageSetupRobot::State*>(data);
    GtkWidget* dialog = Toplevel("GtkPageSetupUnixDialog");
    if (std::chrono::steady_clock::now() > s->deadline) {
        if (dialog)
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        s->source = 0;
        return G_SOURCE_REMOVE;
    }
    if (!dialog) {
        if (!s->seen)
            return G_SOURCE_CONTINUE;
        s->source = 0;
        return G_SOURCE_REMOVE;
    }
    // Has to come before `seen` is set, so that `first` keeps the time of the first sighting.
    if (!s->seen)
        s->first = std::chrono::steady_clock::now();
    s->seen = true;
    if (s->done)
        return G_SOURCE_CONTINUE;
    // The orientation that the dialog started from, read before any press.
    if (s->shown.empty() && !s->picked)
        for (const char* name :
             {"portrait_radio", "landscape_radio", "reverse_portrait_radio", "reverse_landscape_radio"}) {
            // A button that is not shown yet is skipped, and the search is repeated on later ticks
            // while `shown` is empty and nothing was clicked.
            GtkWidget* radio = Named(dialog, name);
            if (radio && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(radio)))
                s->shown = name;
        }
    if (s->orientation.empty()) {
        // Cancelled once the orientation shown was read (or could not be).
        if (s->shown.empty() && std::chrono::steady_clock::now() - s->first < std::chrono::seconds(3))
            return G_SOURCE_CONTINUE;
        s->trouble = "no Cancel button";
        if (GtkWidget* cancel = Button(dialog, "_Cancel"); cancel && ClickWidget(cancel)) {
            s->done = true;
            s->trouble.clear();
        }
        return G_SOURCE_CONTINUE;
    }
    s->trouble = "no " + s->orientation + " button";
    GtkWidget* radio = Named(dialog, s->orientation.c_str());
    if (!radio)
        return G_SOURCE_CONTINUE;
    // An orientation that is already on needs no click, and Apply is pressed in this same tick.
    // Otherwise Apply waits for a later tick that finds the button on.
    if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(radio))) {
        // A click that changed nothing is made again after a while.
        if (!s->picked || std::chrono::steady_clock::now() - s->since > std::chrono::seconds(3)) {
            ClickWidget(radio);
            s->picked = true;
            s->since = std::chrono::steady_clock::now();
        }
        return G_SOURCE_CONTINUE;
    }
    s->trouble = "no Apply button";
    if (GtkWidget* apply = Button(dialog, "_Apply"); apply && ClickWidget(apply)) {
        s->done = true;
        s->trouble.clear();
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

PageSetupRobot::PageSetupRobot(std::string orientation, int milliseconds) : m_state(new State)
{
    m_state->orientation = std::move(orientation);
    m_state->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    m_state->source = g_timeout_add(100, SetupStep, m_state);
}

PageSetupRobot::~PageSetupRobot()
{
    // As with the print robot, the timer goes before the state it points to.
    if (m_state->source)
        g_source_remove(m_state->source);
    delete m_state;
}

bool PageSetupRobot::Done() const { return m_state->done; }

std::string PageSetupRobot::Trouble() const { return m_state->trouble; }

std::string PageSetupRobot::ShownOrientation() const { return m_state->shown; }

// ---- a script of dialogs ---------------------------------------------------

namespace {

// At most one of `setup` and `print` is set: the robot of step `next`. With neither set, the
// script waits for that step's dialog.
struct DialogScript {
    struct Step {
        bool setup = false;
        std::string orientation;  // setup
        std::string path, pages;  // print
    };
    std::vector<Step> steps;
    // Moves on once the step's dialog has closed; the printed step number is this plus 1.
    size_t next = 0;
    int milliseconds = 30000;
    bool restricted = false;
    std::unique_ptr<PageSetupRobot> setup;
    std::unique_ptr<PrintDialogRobot> print;
};

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    // Standard output to a pipe is buffered in blocks, so without the flush a test reading it
    // would get the line late.
    std::fflush(stdout);
}

gboolean ScriptStep(gpointer data)
{
    auto* s = static_cast<DialogScript*>(data);
    // Done once, on the first tick instead of in StartDialogScript, because GTK has no default
    // settings before a display is open.
    if (!s->restricted) {
        RestrictPrintingToFiles();
        s->restricted = true;
    }
    const std::string n = std::to_string(s->next + 1);
    if (s->setup) {
        // The robot is kept until its dialog has closed, since its last click or its deadline may
        // still have to take effect.
        if (Toplevel("GtkPageSetupUnixDialog"))
            return G_SOURCE_CONTINUE;
        Say("dialogrobot " + n + " setup " +
            (s->setup->Done() ? "done shown " + s->setup->ShownOrientation() : "trouble " + s->setup->Trouble()));
        // Destroying the robot also removes its timer. The next step can start on the following
        // tick at the earliest.
        s->setup.reset();
        ++s->next;
    } else if (s->print) {
        if (Toplevel("GtkPrintUnixDialog"))
            return G_SOURCE_CONTINUE;
        Say("dialogrobot " + n + " print " + (s->print->Done() ? "done" : "trouble " + s->print->Trouble()));
        s->print.reset();
        ++s->next;
    } else if (s->next < s->steps.size()) {
        const DialogScript::Step& step = s->steps[s->next];
        // A step starts only for its own kind of dialog. If the other kind shows, it is left alone
        // and the script stays at this step.
        if (step.setup && Toplevel("GtkPageSetupUnixDialog"))
            s->setup = std::make_unique<PageSetupRobot>(step.orientation, s->milliseconds);
        else if (!step.setup && Toplevel("GtkPrintUnixDialog"))
            s->print = std::make_unique<PrintDialogRobot>(step.path, step.pages, s->milliseconds);
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

void StartDialogScript(const std::string& script, int milliseconds)
{
    // Kept for the rest of the process: its timer runs as long.
    auto* s = new DialogScript;
    s->milliseconds = milliseconds;
    // With "setup:|print:/tmp/a.pdf:2-3" the first pass reads "setup:" and goes on at 7. The
    // second finds no bar, reads to the end at 27 and sets `from` to 28, which ends the loop.
    for (size_t from = 0; from <= script.size();) {
        size_t to = script.find('|', from);
        if (to == std::string::npos)
            to = script.size();
        const std::string text = script.substr(from, to - from);
        from = to + 1;
        DialogScript::Step step;
        if (text.rfind("setup:", 0) == 0) {
            step.setup = true;
            step.orientation = text.substr(6);
        } else if (text.rfind("print:", 0) == 0) {
            step.path = text.substr(6);
            // The first colon ends the path, so a path in a script can hold neither a colon nor a
            // bar. The pages are copied before the path is cut.
            if (const size_t colon = step.path.find(':'); colon != std::string::npos) {
                step.pages = step.path.substr(colon + 1);
                step.path.resize(colon);
            }
        } else {
            // A piece with neither prefix, an empty one included, is dropped and gets no step
            // number. `from` has already moved past it.
            continue;
        }
        s->steps.push_back(std::move(step));
    }
    g_timeout_add(100, ScriptStep, s);
}

#ifdef ZAV_DIALOG_ROBOT_MODULE
// Loaded by GTK (GTK_MODULES) into the program under test: the script comes
// in ZAV_DIALOG_ROBOT_SCRIPT.  Neither variable goes on to the programs it
// starts.
extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***)
{
    const char* script = g_getenv("ZAV_DIALOG_ROBOT_SCRIPT");
    // Copied before the variable is unset, as the pointer from g_getenv may not outlive that.
    const std::string text = script ? script : "";
    g_unsetenv("ZAV_DIALOG_ROBOT_SCRIPT");
    g_unsetenv("GTK_MODULES");
    StartDialogScript(text);
}
#endif
