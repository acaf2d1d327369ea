// The toolkit's print dialog answered as a user answers it, with pointer
// and keys through XTEST: once the dialog shows, the robot picks the
// "Print to File" printer, types the output file's path into its name
// field and presses Print, or presses Cancel.  Printing is restricted to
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
