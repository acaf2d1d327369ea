// The job dialogs' context taken from the running job-list program; read
// afresh on each use, since File > Connect builds a new pool.
#include "joblist/job_dialog_context.h"

#include "dbclient/db_rpc_pool.h"
#include "joblist/quillet_app.h"
#include "ui/sonvale_security.h"

JobDialogContext ProgramJobDialogContext()
{
    JobDialogContext c;
    if (CQuilletApp* app = GetQuilletApp()) {
        c.pool = app->GetDBPool();
        c.rpc = app->GetRpc();
        c.rights = app->GetSecurityObject();
    }
    return c;
}
