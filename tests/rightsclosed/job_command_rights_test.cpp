// The job list's commands that need a right of the user: none is on without
// a rights object or with rights that are not loaded, and each one needs
// its own option.
#include "joblist/job_commands.h"
#include "support/loaded_rights.h"

#include <gtest/gtest.h>

namespace {

TEST(JobCommandRights, noRightsObjectOrUnloadedRightsGrantNoCommand)
{
    JobCommandContext full;
    full.rights = &EveryJobListRight();
    full.selectedCount = 1;
    full.selectionMask = JobStatusBit(JOB_STATUS_READY) | JobStatusBit(JOB_STATUS_OPEN);
    full.reportMask = JobStatusBit(JOB_STATUS_TRANSFERRED);
    full.accessionLookup = 1;
    full.haveTotals = 1;
    // Rights whose fetch never succeeded (nothing to fetch through).
    CClientSonvaleSecurity unloaded(nullptr, CT_DOCKETRY, 2, "", "jdoe", "", nullptr, 3);
    ASSERT_EQ(unloaded.LoadUser(), 0);
    int gated = 0;
    for (std::size_t i = 0; i < g_jobCommands_count; ++i) {
        const JobCommandRow& row = g_jobCommands[i];
        if (row.gate != JCG_COMMON || row.option < 0 || !IsJobCommandEnabled(row.id, full)) continue;
        ++gated;
        SCOPED_TRACE(row.id);
        JobCommandContext c = full;
        c.rights = nullptr;
        EXPECT_FALSE(IsJobCommandEnabled(row.id, c));
        c.rights = &unloaded;
        EXPECT_FALSE(IsJobCommandEnabled(row.id, c));
        SonvaleSecurity lacking = EveryJobListRight();
        lacking.ClearOption(row.option);
        c.rights = &lacking;
        EXPECT_FALSE(IsJobCommandEnabled(row.id, c));
    }
    EXPECT_GT(gated, 0);
}

}  // namespace
