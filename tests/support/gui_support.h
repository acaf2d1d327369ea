// Window tests: the toolkit starts once, when the first test runs, on a
// display of the test program's own (a private Xvfb, where a display is
// named at all); events are pumped until a condition holds, with a
// deadline; screenshots go into the build tree.
#pragma once

#include <wx/window.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/display.h"

// Starts the toolkit if needed; false when it cannot start.
bool StartToolkit();
// True once the toolkit runs.
bool ToolkitStarted();
// Every window test starts with it (in its SetUp or its body): the toolkit
// starts; without a display the test is skipped with a message, and a
// display named that the toolkit cannot use fails the test.
#define ZAV_START_TOOLKIT_OR_SKIP()                                                                 \
    do {                                                                                            \
        if (!StartToolkit()) {                                                                      \
            if (DisplayGiven())                                                                     \
                FAIL() << "the toolkit did not start on the display named in the environment";      \
            GTEST_SKIP() << "no display for the window tests: run them under xvfb-run";              \
        }                                                                                           \
    } while (false)
// Runs the event loop until `done` answers true or `milliseconds` passed;
// the result is `done`'s last answer (without a toolkit: at once).
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 3000);
// Runs the event loop for that long: only where nothing observable tells
// that what the test waits for has happened.
void Pump(int milliseconds = 100);
// Runs the event loop until the window has been drawn on the display: a
// drawing asked for now has been done, so the window is shown, laid out and
// painted.  False when it was not drawn in time (hidden, never realised).
bool PumpUntilDrawn(wxWindow* window, int milliseconds = 5000);
// Runs the event loop until what earlier actions left to do is done: no
// window waits to be deleted (Destroy() of a top level window deletes it at
// the next idle time), no event is queued, and the display has delivered
// the events of every request already made.
bool PumpUntilSettled(int milliseconds = 5000);
// Sends a button click with that id to the window's button.
void ClickButton(wxWindow* parent, int id);
// Saves the window as screenshots/<name>.png in the build tree; true when
// the file was written.
bool SaveScreenshot(wxWindow* window, const std::string& name);
// Runs `action` from the event loop once a modal dialog is running; a
// dialog still open after `milliseconds` is ended with Cancel, so no test
// can hang.
void WhenModal(std::function<void()> action, int milliseconds = 5000);
// A unique temporary folder, removed by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
