// The test build's robot: it stands in for the user in front of the
// demonstration program.  Every 50 ms it looks at the program's shown
// dialogs and message boxes; each new one is written to standard output as
//   window <id> "<title>" "<text>" "<text>"...
// (its static texts, or a message box's message) and answered by the first
// rule of the script that matches it.  The script is the environment
// variable PORTICO_DEMO_ANSWERS: rules "pattern=action" joined by "|"; the
// pattern is a piece of the title or of a text, or "#<id>"; the action is
// ok, cancel, yes, no or logon:<user>:<password>.  A rule is used once,
// unless its action ends with "*".  A window that no rule matches is left
// open (the test's time limit ends the program).  A logon answer's password
// is kept in locked memory and never written out; the variable is wiped
// from the environment once read.
//
// A test that drives the program from outside (keys and clicks on the
// display) waits on the program, never on time.  With the variable
// PORTICO_ROBOT_REQUESTS naming a descriptor the test writes lines to (0:
// standard input), every line
//   sync <tag>
// read there is answered, in the order asked, with the line
//   synced <tag>
// once the program has taken in every event the display sent before the
// request was read (a round trip to the X server), handled them, painted
// its shown windows and reached its idle loop.  So a window shown or given
// the focus, a click or the keys sent before the request have had their
// effect, and a screenshot taken after the answer shows it.  What the
// program writes besides (a window above, a menu open, a list filled) says
// what the effect was.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/locked_secret.h"

#include <wx/timer.h>

class wxIdleEvent;
class wxWindow;

class DemoRobot : public wxTimer {
public:
    explicit DemoRobot(std::string_view script);
    ~DemoRobot() override;
    // The robot of the script in PORTICO_DEMO_ANSWERS, whose bytes are then
    // overwritten where they stand and the variable removed.
    static DemoRobot* FromEnvironment();
    void Notify() override;

private:
    struct Rule {
        std::string pattern;
        std::string action;  // a logon's without its password
        std::unique_ptr<LockedSecret> password;
        bool repeat = false;
        bool used = false;
    };
    void Answer(wxWindow* window, const Rule& rule);
    // The requests read so far; a round trip to the display when one came.
    void ReadRequests();
    void OnIdle(wxIdleEvent& event);

    std::vector<Rule> m_rules;
    std::vector<wxWindow*> m_seen;
    int m_requests = -1;              // PORTICO_ROBOT_REQUESTS, or -1
    std::string m_requestBytes;       // a line not yet whole
    std::vector<std::string> m_syncs;  // the tags waiting for the idle loop
    bool m_idleBound = false;
};

// One line to standard output, flushed at once.
void RobotSay(const std::string& line);
