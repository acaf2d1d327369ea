// The toolkit's print dialog answered as a user answers it, with pointer
// and keys through XTEST: once the dialog shows, the robot picks the
// "Print to File" printer, types the output file's path into its name
// field (and, when asked, page ranges into the "Pages" field) and presses
// Print, or presses Cancel.  Printing is restricted to
// the file backend of the toolkit (the gtk-print-backends setting): the
// others wait for a print service that the test machine does not run.
#pragma once

#include <string>

// Sets gtk-print-backends to "file" for the rest of the process (and
// turns the file chooser's recent files off).
void RestrictPrintingToFiles();

class PrintDialogRobot {
public:
    // Prints into `path`, or (empty path) cancels.  The robot starts
    // watching for the dialog now; what it could not do by `milliseconds`
    // ends the dialog with Cancel, so no test can hang.
    explicit PrintDialogRobot(std::string path, int milliseconds = 20000);
    // The same, with the page ranges typed into the dialog's "Pages" field
    // (for example "2-3") before Print is pressed.
    PrintDialogRobot(std::string path, std::string pages, int milliseconds = 20000);
    ~PrintDialogRobot();
    PrintDialogRobot(const PrintDialogRobot&) = delete;
    PrintDialogRobot& operator=(const PrintDialogRobot&) = delete;

    // True once the robot pressed Print (or Cancel, when cancelling) on a
    // dialog it had filled in.
    bool Done() const;
    // What the robot did not find, for the test's message.
    std::string Trouble() const;

    struct State;

private:
    State* m_state;
};

// The toolkit's page setup dialog answered the same way: once it shows,
// the robot picks the orientation whose radio button has that name
// ("landscape_radio", "portrait_radio") and presses Apply, or (empty name)
// presses Cancel; by the deadline it cancels.
class PageSetupRobot {
public:
    explicit PageSetupRobot(std::string orientation, int milliseconds = 20000);
    ~PageSetupRobot();
    PageSetupRobot(const PageSetupRobot&) = delete;
    PageSetupRobot& operator=(const PageSetupRobot&) = delete;

    bool Done() const;
    std::string Trouble() const;
    // The name of the orientation radio button that was on when the dialog
    // showed (empty when the robot saw none).
    std::string ShownOrientation() const;

    struct State;

private:
    State* m_state;
};

// The robots above for the dialogs of a program that the test drives from
// outside (this code loaded into it as a GTK module): the script's steps,
// apart by "|", answer the toolkit's dialogs in their order, each step's
// robot started once its dialog shows and given `milliseconds` from then:
//   setup:<orientation>      the page setup (empty orientation: Cancel)
//   print:<path>[:<pages>]   the print dialog, printing into the file
// Printing is restricted to files first.  Once a step's dialog has closed,
// a line goes to standard output:
//   dialogrobot <n> setup done shown <orientation shown first>
//   dialogrobot <n> print done
//   dialogrobot <n> <setup|print> trouble <what the robot did not find>
void StartDialogScript(const std::string& script, int milliseconds = 30000);
