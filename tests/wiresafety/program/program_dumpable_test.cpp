// The job-list program makes itself non-dumpable before it reads any
// secret: its test build, started against the testserver program and
// logged on by its robot, says what PR_GET_DUMPABLE answers inside the
// started process.
#include <string>

#include "support/program_steps.h"

namespace {

class ProgramSecrets : public ProgramSteps {};

TEST_F(ProgramSecrets, theStartedProgramIsNotDumpable)
{
    ProgramRun run;
    const unsigned long main = Start(run);
    ASSERT_NE(main, 0ul) << run.Text();
    const long said = run.Find("dumpable ");
    ASSERT_GE(said, 0) << run.Text();
    EXPECT_EQ(run.lines()[static_cast<size_t>(said)], "dumpable 0") << run.Text();
}

}  // namespace
