// Steps of the job-list program's test build as the tests on its own
// display take them: installed and started against the testserver
// program, logged on by its robot, a saved report run from the report list
// by its first letters, and the active window read from the program's
// "mdi" lines.
#pragma once

#include <cstdlib>
#include <string>

#include "support/main_road_world.h"

inline constexpr const char* kProgramMainFrame = "^Orvanta ZAV Docketry$";
// The robot's answers to the logon and the password notice, every time.
inline const std::string kRobotLogon = "#28000=logon:demo:Demo-Pass-7*|Password Status=ok*";

class ProgramSteps : public MainRoadWorld {
protected:
    // The program installed and started against the server, logged on,
    // its report list shown: the main frame's window.
    unsigned long Start(ProgramRun& run, const std::string& answers = kRobotLogon)
    {
        if (!Install("1.0.0.0") || !StartServer()) return 0;
        setenv("PORTICO_DEMO_ANSWERS", answers.c_str(), 1);
        if (!Launch(run)) return 0;
        if (!run.WaitFor("status 0", 60000) || !run.WaitFor("reportlist \"", 20000)) return 0;
        const unsigned long main = WaitForWindow(kProgramMainFrame, 20000);
        // Painted and taking keys once the program has caught up.
        return main && Settle() ? main : 0;
    }
    // The title of the active window on the latest "mdi" line from `from`.
    static std::string ActiveTitle(const ProgramRun& run, size_t from)
    {
        for (size_t l = run.lines().size(); l-- > from;) {
            const std::string& line = run.lines()[l];
            const size_t at = line.rfind(" active \"");
            if (line.rfind("mdi ", 0) != 0 || at == std::string::npos) continue;
            return line.substr(at + 9, line.size() - at - 10);
        }
        return "";
    }
    // Waits until the active window's title holds `part` (or, with
    // `holds` false, no longer holds it).
    static bool WaitForActive(ProgramRun& run, size_t from, const std::string& part, bool holds)
    {
        for (int i = 0; i < 200; ++i) {
            const std::string title = ActiveTitle(run, from);
            if (!title.empty() && Contains(title, part) == holds) return true;
            run.Drain(100);
        }
        return false;
    }
    // The saved report run from the report list: the report list made the
    // active window (File > New, when a job list is), its first letters
    // typed into the tree, Enter; true once its job list has loaded.
    bool OpenReport(ProgramRun& run, unsigned long main, const std::string& letters, const std::string& name)
    {
        Focus(main);
        size_t mark = run.lines().size();
        if (Contains(ActiveTitle(run, 0), " matched")) {
            if (!KeyOpensMenu(run, "alt+f")) return false;
            Keys({"n"});
            if (!WaitForActive(run, mark, " matched", false)) return false;
            // Painted and taking keys once the program has caught up.
            if (!Settle()) return false;
        }
        mark = run.lines().size();
        Click(main, 600, 520);  // the empty part of the report tree
        Type(letters);
        Keys({"Return"});
        const bool opened = run.WaitFor("joblist \"" + name + " - ", 20000, mark) && WaitForActive(run, mark, name + " - ", true);
        if (!opened) Shot("report_not_opened");
        return opened;
    }
};
