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
// open (the test's time limit ends the program).
#pragma once

#include <string>
#include <vector>

#include <wx/timer.h>

class wxWindow;

class DemoRobot : public wxTimer {
public:
    explicit DemoRobot(const char* script);
    void Notify() override;

private:
    struct Rule {
        std::string pattern;
        std::string action;
        bool repeat = false;
        bool used = false;
    };
    void Answer(wxWindow* window, const std::string& action);

    std::vector<Rule> m_rules;
    std::vector<wxWindow*> m_seen;
};

// One line to standard output, flushed at once.
void RobotSay(const std::string& line);
