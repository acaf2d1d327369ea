// The toolkit's print operation as the printer object needs it on GTK.
// The toolkit hands the print dialog's page ranges to GTK, which then
// prints only the pages of the ranges that fall below the count of pages
// chosen (pages 2-3 of four print page 2 alone, page 3 alone prints
// nothing).  While a watch lives, every print dialog the toolkit runs is
// watched: once the user pressed Print, a choice of some pages only is
// turned back into all pages before the job is made, and noted, for the
// printer object to say so; a print that did not finish leaves GTK's
// reason, which the toolkit does not always pass on.
#pragma once

#include "platform/cstring.h"
#include "ui/print_choice.h"

#include <wx/modalhook.h>

class CPrintOperationWatch : public wxModalDialogHook {
public:
    CPrintOperationWatch();
    ~CPrintOperationWatch() override;
    CPrintOperationWatch(const CPrintOperationWatch&) = delete;
    CPrintOperationWatch& operator=(const CPrintOperationWatch&) = delete;

    // What the dialog asked for before it was turned into all pages.
    const PrintPagesChoice& Asked() const { return m_asked; }
    // GTK's reason for the failure of the print; empty when none.
    const CString& FailureReason() const { return m_reason; }

    // The GTK handlers' part (called from the operation's signals).
    void OnApply(void* operation);

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    void* m_operation = nullptr;
    unsigned long m_applyHandler = 0;
    bool m_applied = false;
    PrintPagesChoice m_asked;
    CString m_reason;
};
