// The check-in thread of the demonstration program when a reconnection's
// rights fetch is refused: the connection stays down (retrying, then the
// logon's failure) through the check-ins that get through, until a reload
// of the rights succeeds; only then is it up again.
#include "support/demo_fixture.h"

namespace {

const char kLogon[] = "#28000=logon:jdoe:Secret1";
const char kPasswordOk[] = "#26154=ok*";

class CheckinRights : public DemoWorld {};

TEST_F(CheckinRights, theConnectionStaysDownUntilTheRightsLoadAgain)
{
    // The first check-in is lost, so the thread reconnects; the logon's
    // fetch is answered, the reconnection's and the next two refused.
    ASSERT_TRUE(StartServer({"--checkin-script", "fault:1722", "--rights-script", "0,-263,-263,-263"}));
    ChildProcess child;
    ASSERT_TRUE(Launch(child, std::string(kLogon) + "|" + kPasswordOk));
    DemoRun run;
    ASSERT_TRUE(ReadUntil(child, run, "status 0", 30000)) << run.Text();
    child.Stop(SIGTERM);
    // The attempt's -9, two failed cycles retrying, the third the logon's
    // failure; up once the rights are back.
    const std::vector<long> expected = {-9, -9, -9, -188, 0};
    EXPECT_EQ(run.Statuses(), expected) << run.Text();
    const std::string log = LogText();
    EXPECT_NE(log.find("Loading the rights of <jdoe> again returns -263."), std::string::npos) << log;
    EXPECT_NE(log.find("Loading the rights of <jdoe> again returns 0."), std::string::npos) << log;
}

}  // namespace
