// The test server's command line: the help lists every option of the
// table, refused options say why and end the program before it listens,
// and options set what they name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "testserver/server_options.h"

namespace {

// Tests the command line in two ways. Help and refusals run the real program, because exit status
// and output count there: 0 with the usage text, or 2 with the reason at the start of the error
// output. Accepted options go straight to ParseServerOptions, and each row inspects the resulting
// structure. Every test loops over a table of argument lists, and Joined turns the current list
// into the trace that identifies a failing row.
std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

}  // namespace

TEST(TestServerCommandLine, helpListsEveryOptionOfTheTableAndExitsZero)
{
    // What follows the help is not read.
    const std::vector<std::string> runs[] = {{"--help"}, {"-h"}, {"--port", "0", "--help", "--no-such-option"}};
    for (const auto& args : runs) {
        SCOPED_TRACE(Joined(args));
        std::vector<std::string> argv = {ZAV_TESTSERVER_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string output, errors;
        ASSERT_EQ(RunProgram(argv, 20000, &output, &errors), 0) << errors;
        // rfind with position 0 can match only at the very start, so this requires the output to
        // begin with the usage line.
        EXPECT_EQ(output.rfind("Usage: testserver", 0), 0u) << output;
        // The expected lines come from the parser's own table, so an option added there without a
        // help line fails here.
        for (const ServerOption& option : ServerOptionTable()) {
            std::string line = std::string("\n  ") + option.name;
            if (option.argument) line += std::string(" ") + option.argument;
            // The closing blank ends the match at a whole word; otherwise the line of
            // --db-fault-error could satisfy a search for a shorter name such as --db-fault.
            line += ' ';
            EXPECT_NE(output.find(line), std::string::npos) << "no line for " << option.name << " in\n" << output;
        }
    }
}

TEST(TestServerCommandLine, refusesUnknownOptionsAndMissingOrBadArgumentsWithTheReason)
{
    // Each run begins with "--port 0": a server that wrongly accepted the
    // rest would listen on a free port only, and be ended at the deadline.
    const struct {
        std::vector<std::string> args;
        // The expected beginning of the error output. The limits are tested just past the edge
        // (65536 for a port), and "12x" shows that a number has to use up its whole text.
        // --db-fault-names is preceded by a valid --db-fault, so that its missing argument is the
        // reason given and not the missing fault.
        const char* message;
    } cases[] = {
        {{"--no-such-option"}, "testserver: unknown option --no-such-option\nUsage: testserver"},
        {{"--address"}, "testserver: --address needs ADDR\n"},
        {{"--db-fault", "x", "--db-fault-names"}, "testserver: --db-fault-names needs A,B\n"},
        {{"--idle-timeout"}, "testserver: --idle-timeout needs a number up to 86400000\n"},
        {{"--port", "65536"}, "testserver: --port needs a number up to 65535\n"},
        {{"--fault-status", "12x"}, "testserver: --fault-status needs a number up to 4294967295\n"},
        {{"--db-fault-error", "2627"}, "testserver: --db-fault-error follows a --db-fault\n"},
        {{"--db-procedure", "=50001"}, "testserver: --db-procedure needs NAME=ERROR\n"},
        {{"--db-procedure", "usp_Save=many"}, "testserver: --db-procedure needs NAME=ERROR\n"},
        {{"--job-fault", "stall=never"}, "testserver: unknown job fault stall=never\n"},
        {{"--commander-status", "7="}, "testserver: --commander-status needs N=STATUS\n"},
        {{"--require-privacy"}, "testserver: --require-privacy needs --ntlm-credentials\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port", "0"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string output, errors;
        EXPECT_EQ(RunProgram(argv, 20000, &output, &errors), 2);
        EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
        // The program announces its ports with this word, so its absence shows that the refusal
        // came before any port was opened.
        EXPECT_EQ(output.find("listening"), std::string::npos) << output;
    }
}

TEST(TestServerCommandLine, optionsSetWhatTheyName)
{
    const struct {
        // Repeated options add up instead of replacing each other: --port 0 followed by --port
        // 4711 gives both ports, in that order.
        std::vector<std::string> args;
        std::function<void(const ServerOptions&)> check;
    } cases[] = {
        {{"--port", "0", "--port", "4711"},
         [](const ServerOptions& o) { EXPECT_EQ(o.ports, (std::vector<uint16_t>{0, 4711})); }},
        {{"--port-offset", "100", "--address", "127.0.0.2"},
         [](const ServerOptions& o) {
             EXPECT_EQ(o.portOffset, 100u);
             EXPECT_EQ(o.address, "127.0.0.2");
         }},
        {{"--fault-opnum", "3", "--fault-status", "0x6BE", "--refuse", "--drop-after", "2"},
         [](const ServerOptions& o) {
             EXPECT_EQ(o.faults.faultOpnum, 3);
             // Numbers may be given in hexadecimal; 0x6BE is 1726.
             EXPECT_EQ(o.faults.faultStatus, 0x6BEu);
             EXPECT_TRUE(o.faults.refuse);
             EXPECT_EQ(o.faults.dropAfter, 2u);
             // Not named on this command line, so it has to keep its default although its
             // neighbours were set.
             EXPECT_FALSE(o.faults.dropAlterContext);
         }},
        {{"--max-connections", "0", "--pdu-timeout", "1500"},
         [](const ServerOptions& o) {
             EXPECT_EQ(o.limits.maxConnections, 1u);  // none open at once would refuse every client
             EXPECT_EQ(o.limits.pduTimeoutMs, 1500);
             // Compared with a fresh ServerLimits and not with a number, so the default can change
             // without breaking this test.
             EXPECT_EQ(o.limits.idleTimeoutMs, dcerpc::ServerLimits{}.idleTimeoutMs);
         }},
        {{"--db-fault", "INSERT", "--db-fault-error", "2627", "--db-fault-names", "PK_Jobs,,Jobs", "--db-fault",
          "UPDATE", "--db-fault-count", "1"},
         [](const ServerOptions& o) {
             // Fatal, because the lines below index the list; a failure leaves this lambda before
             // they run.
             ASSERT_EQ(o.dbFaults.size(), 2u);
             EXPECT_EQ(o.dbFaults[0].pattern, "INSERT");
             // The detail options belong to the latest --db-fault before them: 2627 and the names
             // go to INSERT, the count of 1 to UPDATE.
             EXPECT_EQ(o.dbFaults[0].errorNumber, 2627);
             // The empty entry between the two commas is kept, so the names hold their positions.
             EXPECT_EQ(o.dbFaults[0].names, (std::vector<std::string>{"PK_Jobs", "", "Jobs"}));
             // No count was given for this fault, which leaves -1; likewise UPDATE, given no error
             // number, has 1205.
             EXPECT_EQ(o.dbFaults[0].count, -1);
             EXPECT_EQ(o.dbFaults[1].pattern, "UPDATE");
             EXPECT_EQ(o.dbFaults[1].errorNumber, 1205);
             EXPECT_EQ(o.dbFaults[1].count, 1);
         }},
        {{"--db-procedure", "usp_Save=50001", "--db-dir", "", "--au-connect-status", "-5"},
         [](const ServerOptions& o) {
             ASSERT_EQ(o.procedureAnswers.size(), 1u);
             EXPECT_EQ(o.procedureAnswers[0].first, "usp_Save");
             EXPECT_EQ(o.procedureAnswers[0].second, 50001);
             EXPECT_EQ(o.dbDir, std::string());  // given, though empty
             EXPECT_EQ(o.packageFaults.connectStatus, -5);
         }},
        {{"--https-port", "0", "--cert", "c.pem", "--key", "k.pem", "--truncate-reply", "7"},
         [](const ServerOptions& o) {
             EXPECT_EQ(o.tunnel.httpsPort, 0);
             // -1 means the port was not asked for, whereas 0 is a port that was given, as for
             // HTTPS here.
             EXPECT_EQ(o.tunnel.httpPort, -1);
             EXPECT_EQ(o.tunnel.certFile, "c.pem");
             EXPECT_EQ(o.tunnel.keyFile, "k.pem");
             EXPECT_EQ(o.tunnel.truncateAt, 7);
         }},
        {{"--job-fault", "fail=7", "--commander-answer", "2=", "--job-fault", "stall=10"},
         [](const ServerOptions& o) {
             EXPECT_EQ(o.jobFaults, (std::vector<std::string>{"fail=7", "stall=10"}));
             // An answer may be empty after the equals sign, unlike a --commander-status, where
             // "7=" is refused.
             EXPECT_EQ(o.commanderAnswers, (std::vector<std::string>{"2="}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        // A new structure for each row, so the defaults checked above are not left over from an
        // earlier command line.
        ServerOptions options;
        ASSERT_EQ(ParseServerOptions(c.args, &options).outcome, ParsedOptions::kRun);
        c.check(options);
    }
}
