// The job list windows' environment: the application's, or a replacement's.
#include "joblist/job_list_environment.h"

#include "dbclient/db_rpc_pool.h"
#include "joblist/quillet_app.h"
#include "ui/sonvale_security.h"

#include <utility>

namespace {

// Decides where a job list window's environment comes from: an installed source answers alone,
// otherwise the fields are taken from the application object, and without one they keep their null
// and zero defaults.
JobListEnvironmentSource& Source()
{
    static JobListEnvironmentSource source;
    return source;
}

}  // namespace

JobListEnvironmentSource SetJobListEnvironmentSource(JobListEnvironmentSource source)
{
    // Moved out before the assignment below, which would otherwise destroy the source the caller
    // is to get back.
    JobListEnvironmentSource old = std::move(Source());
    Source() = std::move(source);
    return old;
}

JobListEnvironment CurrentJobListEnvironment()
{
    // A source's answer is returned as it stands, so the rights are not filled in from its client.
    if (Source()) return Source()();
    JobListEnvironment env;
    if (CQuilletApp* app = GetQuilletApp()) {
        env.client = app;
        env.rpc = app->GetRpc();
        env.pool = app->GetDBPool();
        env.userName = app->GetUserNameA();
        env.accessionLookup = app->GetAccessionLookupFlag();
        env.connectionStatus = app->GetConnectionStatus();
    }
    if (env.client && !env.rights) env.rights = env.client->GetSecurityObject();
    return env;
}
