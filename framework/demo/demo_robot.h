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
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/locked_secret.h"

#include <wx/timer.h>

class wxWindow;

class DemoRobot : public wxTimer {
public:
    explicit DemoRobot(std::string_view script);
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

    std::vector<Rule> m_rules;
    std::vector<wxWindow*> m_seen;
};

// One line to standard output, flushed at once.
void RobotSay(const std::string& line);
