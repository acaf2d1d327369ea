// The job list window's job edit, external job and statistics dialogs, run
// for the job commands with the window's server bias and report site.
#include "joblist/dlg_external_job.h"
#include "joblist/dlg_job_edit.h"
#include "joblist/dlg_statistics.h"
#include "joblist/job_list_host.h"
#include "joblist/quillet_view.h"

namespace {

// The program's context with the window's own pool and connection.
JobDialogContext WindowContext(CDBPool* pool, CServerRpcConnection* rpc)
{
    JobDialogContext c = ProgramJobDialogContext();
    if (pool) c.pool = pool;
    if (rpc) c.rpc = rpc;
    return c;
}

}  // namespace

bool CJobListHost::AskJobEdit(_AudioFixedRecord& change, uint32_t& mask, uint32_t& mask2, bool transLocked)
{
    const long bias = long(m_view.GetServerBias() / 60);
    const int32_t site = m_view.GetQuery().GetReport().P_Site;
    return RunJobEditDialog(change, mask, mask2, bias, transLocked, site, nullptr, WindowContext(m_pPool, m_pRpc)) ==
           IDOK;
}

bool CJobListHost::NewExternalJob()
{
    JobDialogContext context = WindowContext(m_pPool, m_pRpc);
    context.refreshJobList = [this] { ReloadJobList(); };
    return RunExternalJobDialog(m_view.GetQuery().GetReport().P_Site, nullptr, context) == IDOK;
}

void CJobListHost::ReloadJobList() { m_view.LoadJobList(); }

void CJobListHost::ShowStatistics() { ShowJobListStatistics(&m_view); }
