// CAccessionNumbersDlg: the radiology accession numbers that the server
// returned for one job, in a list box under the title "Accession numbers
// for job %d".
#pragma once

#include <cstdint>

#include "ui/wx_dialog.h"

class wxListBox;
struct _AccessionNumberList;

enum : int {
    IDD_ACCESSION_NUMBERS = 158,
    IDC_ACCESSION_LIST = 1094,
};

// The number of entries of a list to show: its count kept within 0 and the
// list's room (a count from the server is not trusted to fit).
int AccessionNumbersShown(const _AccessionNumberList& list);

class CAccessionNumbersDlg : public CXDialog {
public:
    // The list stays the caller's.
    CAccessionNumbersDlg(const _AccessionNumberList* list, int32_t jobId, wxWindow* parent = nullptr);
    wxListBox* GetListBox() const { return m_pListBox; }

protected:
    void BuildTemplate() override;
    BOOL OnInitDialog() override;

private:
    const _AccessionNumberList* m_pList;
    int32_t m_nJobId;
    wxListBox* m_pListBox = nullptr;
};

// The job list view's command: shows the numbers of `jobId` fetched by the
// caller from the server.
void ShowAccessionNumbersDialog(const _AccessionNumberList& list, int32_t jobId);
