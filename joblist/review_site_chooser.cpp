// The review search's site chooser: reads the governing site's row and runs
// CSiteSelectionDlg on the program's pool at each use (File > Connect makes
// a new pool).
#include "joblist/review_site_chooser.h"

#include "dbclient/db_rpc_pool.h"
#include "joblist/quillet_app.h"
#include "joblist/report_list_store.h"
#include "joblist/review_access_dlg.h"
#include "joblist/site_selection_dlg.h"

void InstallReviewSiteChooser()
{
    CReviewAccessByUserDlg::SetSiteChooser([](wxWindow* owner, int32_t governingSite, CString& selection) {
        CQuilletApp* app = GetQuilletApp();
        CDBPool* pool = app ? app->GetDBPool() : nullptr;
        if (!pool) return false;
        _SiteFixedRecord site{};
        if (ReadSiteRecord(pool, governingSite, &site) != 0) return false;
        CString copy = selection;
        CSiteSelectionDlg dlg(pool, &copy, &site, -1, owner);
        if (dlg.DoModal() != IDOK) return false;
        selection = copy;
        return true;
    });
}
