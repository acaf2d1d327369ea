// The test server's option table and the loop that reads the command line
// by it; the help is printed from the same table.
#include "testserver/server_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using Refusal = const char* (*)(const ServerOptions&, const char*);

// Describes each command line option as one table row holding its name, argument, limit, setter,
// check and help text, and drives both parsing and help from that table. Switch, Number and Text
// build the rows and fill exactly one of the three setters, which is how ParseServerOptions knows
// whether a value follows and how to read it. Values go straight into the caller's ServerOptions,
// from left to right, so options that shape an earlier one depend on their place. A refused
// argument ends the parse with a message, and ServerUsage prints the rows in table order.
constexpr ServerOption Switch(const char* name, void (*set)(ServerOptions&), const char* help)
{
    return {name, nullptr, 0, set, nullptr, nullptr, nullptr, help};
}

// upTo is the largest value accepted, itself included, and it also appears in the error message.
// Refuse may be left out; when given, it returns the reason for a refusal or null.
constexpr ServerOption Number(const char* name, const char* argument, unsigned long upTo,
                              void (*set)(ServerOptions&, unsigned long), const char* help, Refusal refuse = nullptr)
{
    return {name, argument, upTo, nullptr, set, nullptr, refuse, help};
}

// The limit 0 is a filler that the parser doesn't read for text options. Any check of the text has
// to come from refuse, as the setter can't report a failure.
constexpr ServerOption Text(const char* name, const char* argument, void (*set)(ServerOptions&, const char*),
                            const char* help, Refusal refuse = nullptr)
{
    return {name, argument, 0, nullptr, nullptr, set, refuse, help};
}

bool ReadNumber(const char* text, unsigned long max, unsigned long* out)
{
    // The null test covers a missing value. Without the test for empty text, strtoul would yield 0
    // with end at the terminator, and an empty argument would pass as zero.
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtoul sets errno on overflow but doesn't clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    // Base 0 accepts decimal, 0x hex and octal with a leading zero: 1726 and 0x6BE are the same
    // status, while 010 is 8.
    unsigned long v = std::strtoul(text, &end, 0);
    // Text without digits is caught by *end, because strtoul then leaves end at the start. The
    // target is not written on failure.
    if (errno || *end || v > max) return false;
    *out = v;
    return true;
}

// The options that shape a database fault come after the one they shape.
const char* FollowsDbFault(const ServerOptions& o, const char*)
{
    // The setters of these options use dbFaults.back(), which is undefined on an empty list, so
    // this check has to run before them. With two --db-fault options, a following count goes to
    // the second.
    return o.dbFaults.empty() ? "follows a --db-fault" : nullptr;
}

// Accepts NAME=N with a non-empty name and a number that fits int32_t. "P=50000" passes; "P",
// "=5", "P=" and "P=x" are refused. The split is at the first equals sign, so "P=1=2" fails
// because "1=2" is no number.
const char* ProcedureAnswer(const ServerOptions&, const char* text)
{
    const char* eq = std::strchr(text, '=');
    unsigned long number = 0;
    return !eq || eq == text || !ReadNumber(eq + 1, 0x7FFFFFFFul, &number) ? "needs NAME=ERROR" : nullptr;
}

// Keeps empty parts, so "A,,B" gives three names and an empty text gives one empty name. Positions
// are thus preserved.
std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        size_t comma = text.find(',', at);
        // For the last part comma is npos, and substr cuts the oversized length at the end of the
        // text. After a trailing comma, at equals the size, which substr still allows and answers
        // with an empty part.
        parts.push_back(text.substr(at, comma - at));
        if (comma == std::string::npos) return parts;
        at = comma + 1;
    }
}

// Row order is the order of the help, and texts that begin with "..." continue the row above, so
// such rows must stay together. Where a number setter casts, the row's upper limit fits the target
// type, for example 65535 for a uint16_t port; raise a limit only together with that type. The
// lambdas must not capture anything, since they are stored as plain function pointers. Options
// that push into a list may be repeated, while for those that assign the last one wins.
const ServerOption kOptions[] = {
    Text("--address", "ADDR", [](ServerOptions& o, const char* v) { o.address = v; },
         "listen on ADDR (default 127.0.0.1)"),
    Number("--port-offset", "N", 60000, [](ServerOptions& o, unsigned long n) { o.portOffset = n; },
           "add N to every port of the endpoint table\n(4022-4026, 4050-4057, 4060)"),
    Number("--port", "P", 65535, [](ServerOptions& o, unsigned long n) { o.ports.push_back(uint16_t(n)); },
           "listen on port P only (repeatable; 0 picks a free port)"),
    Text("--pipe", "NAME", [](ServerOptions& o, const char* v) { o.pipes.push_back(v); },
         "also listen on the local pipe NAME, e.g. \\pipe\\svcomm (repeatable)"),
    Number("--ncacn-http-port", "P", 65535, [](ServerOptions& o, unsigned long n) { o.ncacnHttpPort = long(n); },
           "also answer RPC over HTTP (\"ncacn_http\") on port P (0 picks a\nfree port); with the endpoint "
           "table's ports, 80 shifted by\n--port-offset, when it can be had"),
    Switch("--refuse", [](ServerOptions& o) { o.faults.refuse = true; },
           "reset every connection as soon as it is accepted"),
    Number("--drop-after", "N", 0xFFFFFFFFul, [](ServerOptions& o, unsigned long n) { o.faults.dropAfter = n; },
           "answer the first N requests, then drop the connection of every later one"),
    Switch("--drop-alter-context", [](ServerOptions& o) { o.faults.dropAlterContext = true; },
           "lose the connection of every alter_context (a second interface)"),
    Number("--fault-opnum", "N", 65535, [](ServerOptions& o, unsigned long n) { o.faults.faultOpnum = int(n); },
           "answer procedure N of every interface but management with a fault"),
    Number("--fault-status", "S", 0xFFFFFFFFul,
           [](ServerOptions& o, unsigned long n) { o.faults.faultStatus = uint32_t(n); },
           "status of that fault (decimal or 0x hex; default 1726)"),
    Number("--max-fragment", "B", 65535, [](ServerOptions& o, unsigned long n) { o.maxFragment = n; },
           "largest fragment the server sends or accepts (default 5840)"),
    Number("--max-connections", "N", 100000,
           [](ServerOptions& o, unsigned long n) { o.limits.maxConnections = n ? n : 1; },
           "RPC connections open at once (default 256; more are closed)"),
    Number("--idle-timeout", "MS", 86400000,
           [](ServerOptions& o, unsigned long n) { o.limits.idleTimeoutMs = int(n); },
           "end an RPC connection silent this long (default 300000)"),
    Number("--pdu-timeout", "MS", 86400000, [](ServerOptions& o, unsigned long n) { o.limits.pduTimeoutMs = int(n); },
           "end an RPC connection whose PDU takes longer, and a tunnel\nconnection whose request is not whole by "
           "then (default 30000)"),
    Number("--send-timeout", "MS", 86400000,
           [](ServerOptions& o, unsigned long n) { o.limits.sendTimeoutMs = int(n); },
           "end an RPC or tunnel connection whose answer waits longer\n(default 30000)"),
    Number("--max-buffered", "B", 0xFFFFFFFFul,
           [](ServerOptions& o, unsigned long n) { o.limits.maxBufferedBytes = n; },
           "bytes held at once for requests and answers, the tunnel's\nbodies and answers included (default "
           "134217728)"),
    Text("--ntlm-credentials", "F", [](ServerOptions& o, const char* v) { o.credentialFile = v; },
         "accept NTLM at packet privacy for the users of file F\n(\"user:password\" or \"DOMAIN\\user:password\" a "
         "line, mode 0600)"),
    Switch("--require-privacy", [](ServerOptions& o) { o.requirePrivacy = true; },
           "answer every call without NTLM packet privacy with 1747"),
    Number("--http-port", "P", 65535, [](ServerOptions& o, unsigned long n) { o.tunnel.httpPort = int(n); },
           "also answer the HTTP tunnel on port P (0 picks a free port)"),
    Number("--https-port", "P", 65535, [](ServerOptions& o, unsigned long n) { o.tunnel.httpsPort = int(n); },
           "the same over HTTPS, with --cert FILE and --key FILE (PEM)"),
    Text("--cert", "FILE", [](ServerOptions& o, const char* v) { o.tunnel.certFile = v; },
         "the HTTPS listener's certificate (PEM)"),
    Text("--key", "FILE", [](ServerOptions& o, const char* v) { o.tunnel.keyFile = v; },
         "the HTTPS listener's private key (PEM)"),
    Number("--http-status", "S", 999, [](ServerOptions& o, unsigned long n) { o.tunnel.forcedStatus = int(n); },
           "answer every tunnel query with HTTP status S"),
    Number("--http-status-count", "N", 0xFFFFFFFFul,
           [](ServerOptions& o, unsigned long n) { o.tunnel.forcedCount = n; }, "... only the first N queries"),
    Number("--truncate-reply", "B", 0x7FFFFFFFul,
           [](ServerOptions& o, unsigned long n) { o.tunnel.truncateAt = long(n); },
           "cut every tunnel reply body to B bytes"),
    Number("--truncate-call-reply", "B", 0x7FFFFFFFul,
           [](ServerOptions& o, unsigned long n) { o.tunnel.truncateCallAt = long(n); },
           "the same for the replies of calls (ServerRpc2) only"),
    Number("--result-line-width", "W", 100000,
           [](ServerOptions& o, unsigned long n) { o.tunnel.resultLineWidth = int(n); },
           "pad the first tunnel reply line with blanks to W characters"),
    Text("--db-dir", "DIR", [](ServerOptions& o, const char* v) { o.dbDir = v; },
         "keep the remote database channel's databases in DIR\n(default: a new temporary folder)"),
    Text("--db-fault", "TEXT", [](ServerOptions& o, const char* v) { o.dbFaults.emplace_back().pattern = v; },
         "fail every statement containing TEXT (repeatable; the\nthree options below apply to the last one given)"),
    Number("--db-fault-error", "N", 0x7FFFFFFFul,
           [](ServerOptions& o, unsigned long n) { o.dbFaults.back().errorNumber = int32_t(n); },
           "... with SQL Server error N and its wording (default 1205)", FollowsDbFault),
    Number("--db-fault-count", "N", 0x7FFFFFFFul,
           [](ServerOptions& o, unsigned long n) { o.dbFaults.back().count = long(n); },
           "... only the first N such statements", FollowsDbFault),
    Text("--db-fault-names", "A,B", [](ServerOptions& o, const char* v) { o.dbFaults.back().names = SplitAtCommas(v); },
         "... the names in the message (constraint, table...)", FollowsDbFault),
    Text("--db-log", "FILE", [](ServerOptions& o, const char* v) { o.dbLog = v; },
         "append every database channel operation to FILE"),
    Number("--db-slow-fetch-ms", "MS", 60000, [](ServerOptions& o, unsigned long n) { o.dbSlowFetchMs = unsigned(n); },
           "every fetch of a block of rows waits MS milliseconds"),
    Text("--db-server-version", "TEXT", [](ServerOptions& o, const char* v) { o.serverVersion = v; },
         "the answer of SELECT @@version"),
    Text("--db-server-name", "NAME", [](ServerOptions& o, const char* v) { o.serverName = v; },
         "the answer of SELECT @@SERVERNAME (the local server)"),
    Text("--db-procedure", "NAME=N",
         [](ServerOptions& o, const char* v) {
             // Can't be null here, because the parser runs ProcedureAnswer first and skips the
             // setter when that refuses.
             const char* eq = std::strchr(v, '=');
             // The number is read a second time without checks for the same reason;
             // ProcedureAnswer has limited it to 0x7FFFFFFF, so the cast keeps its value.
             o.procedureAnswers.emplace_back(std::string(v, eq), int32_t(std::strtoul(eq + 1, nullptr, 0)));
         },
         "fail every call of stored procedure NAME with error N", ProcedureAnswer),
    Switch("--schema", [](ServerOptions& o) { o.schema = true; }, "create the tables of the five databases in --db-dir"),
    Text("--seed", "FILE", [](ServerOptions& o, const char* v) { o.seedFile = v; },
         "... and load the sample rows of FILE into new ones; \"demo\" the\ndemonstration world, \"bench:N\" N jobs "
         "for benchmarks; the job\nprocedures then act on these databases"),
    Text("--job-fault", "K=V", [](ServerOptions& o, const char* v) { o.jobFaults.push_back(v); },
         "job procedure fault: ris-override=JOB, fail=JOB, stall=MS,\ntime-zone=S, job-number=S, feature=N:0|1, "
         "lost-reply=S (repeatable)"),
    Text("--packages", "DIR", [](ServerOptions& o, const char* v) { o.packageFolder = v; },
         "serve the auto-upgrade packages of DIR (DIR/<product>/<application>\nwith a manifest.tsv, read at every "
         "Connect)"),
    Text("--au-connect-status", "S",
         [](ServerOptions& o, const char* v) { o.packageFaults.connectStatus = int32_t(std::strtol(v, nullptr, 0)); },
         "every auto-upgrade Connect answers S"),
    Number("--au-fail-after", "N", 0x7FFFFFFFul,
           [](ServerOptions& o, unsigned long n) { o.packageFaults.failAfterBlocks = long(n); },
           "a download fails at the block after N blocks of an item"),
    Number("--au-slow-ms", "MS", 60000,
           [](ServerOptions& o, unsigned long n) { o.packageFaults.slowBlockMs = unsigned(n); },
           "every download block waits MS milliseconds"),
    Number("--au-item-count", "N", 0x7FFFFFFFul,
           [](ServerOptions& o, unsigned long n) { o.packageFaults.reportedItemCount = long(n); },
           "OpenPackage2 reports N items, whatever the block holds"),
    Switch("--au-count-beyond-buffer", [](ServerOptions& o) { o.packageFaults.countBeyondBuffer = true; },
           "every block answers one byte more than was asked"),
    Text("--commander-answer", "N=TEXT", [](ServerOptions& o, const char* v) { o.commanderAnswers.push_back(v); },
         "the commander answers TEXT for service N (may be empty)"),
    Text("--commander-status", "N=S", [](ServerOptions& o, const char* v) { o.commanderStatuses.push_back(v); },
         "the commander fails service N with status S"),
    Text("--checkin-script", "LIST", [](ServerOptions& o, const char* v) { o.checkinScripts.push_back(v); },
         "answer the check-ins from LIST (N a status, \"log\" asks for\nthe client log, \"fault:N\" loses the call), "
         "then 0"),
    Text("--checkin-log", "FILE", [](ServerOptions& o, const char* v) { o.checkinLog = v; },
         "write every uploaded client log to FILE (imploded)"),
    Text("--rights-script", "LIST", [](ServerOptions& o, const char* v) { o.rightsScripts.push_back(v); },
         "answer the user-rights fetches from LIST (0 the record, N\nrefused with N, \"fault:N\" fails the call, "
         "\"lost\" loses\nthe call with its connection, \"slow:MS\" the record after\nMS ms), then with the record"),
    Switch("--help", [](ServerOptions& o) { o.help = true; }, "show this text"),
    Switch("-h", [](ServerOptions& o) { o.help = true; }, "the same as --help"),
};

// Where the help's text begins on each line, and the line of one option:
// its name and argument, then its text, continued under itself.
constexpr size_t kHelpColumn = 23;

// Lays out one option in two columns, taking line breaks in the help text as the places to
// continue in the second column.
void AppendOptionHelp(const ServerOption& option, std::string* out)
{
    std::string left = std::string("  ") + option.name;
    if (option.argument) left += std::string(" ") + option.argument;
    // "  --port P" has 10 characters and gets 13 blanks. "  --http-status-count N" already fills
    // all 23, so it gets two blanks instead, and its text starts a little further right rather
    // than touching the argument.
    left += left.size() < kHelpColumn ? std::string(kHelpColumn - left.size(), ' ') : std::string("  ");
    *out += left;
    for (const char* p = option.help; *p; ++p) {
        *out += *p;
        // Indents the continuation, so help texts in the table carry bare line breaks and no
        // blanks of their own.
        if (*p == '\n') *out += std::string(kHelpColumn, ' ');
    }
    *out += '\n';
}

// Compares whole names: "--port" doesn't match "--port-offset", and neither abbreviations nor the
// form "--port=5" are found. The pointer refers to the static table and stays valid; null means
// unknown.
const ServerOption* FindOption(const std::string& name)
{
    for (const ServerOption& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

}  // namespace

// A view of the static table, not a copy, so it may be kept for as long as the program runs.
std::span<const ServerOption> ServerOptionTable() { return kOptions; }

std::string ServerUsage()
{
    std::string text =
        "Usage: testserver [options]\n"
        "Test and demonstration server of the dictation client family.\n"
        "\n";
    // A new row in kOptions therefore appears in the help without a change here.
    for (const ServerOption& option : kOptions) AppendOptionHelp(option, &text);
    text +=
        "\n"
        "Prints \"listening ADDR:PORT\" for each port, then \"ready\", and runs until\n"
        "interrupted.\n";
    return text;
}

// Changes options as it goes, so after a refusal the arguments before the bad one have already
// been applied. The caller should pass options with help still false, since each switch is
// followed by a test of that field.
ParsedOptions ParseServerOptions(const std::vector<std::string>& args, ServerOptions* options)
{
    // The flag tells an unknown option apart from a known one whose value is missing or wrong.
    auto refused = [](const std::string& message, bool unknown = false) {
        return ParsedOptions{ParsedOptions::kRefused, message, unknown};
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const ServerOption* option = FindOption(args[i]);
        if (!option) return refused("unknown option " + args[i], true);
        const std::string name = option->name;
        if (option->setSwitch) {
            option->setSwitch(*options);
            // Help ends the parse at once, so arguments after it are neither applied nor checked,
            // while an error before it is still reported first. Testing after switches is enough,
            // as only the --help and -h rows set the field.
            if (options->help) return {ParsedOptions::kHelp, {}, false};
            continue;
        }
        // Takes the next argument whatever it looks like, so "--cert --key" makes "--key" the
        // certificate file. The increment skips the value in the outer loop; null means the option
        // came last.
        const char* value = i + 1 < args.size() ? args[++i].c_str() : nullptr;
        if (option->setNumber) {
            const std::string need = name + " needs a number up to " + std::to_string(option->numberUpTo);
            if (!value) return refused(need);
            // Asked before the number is read, so a misplaced --db-fault-count is reported as
            // misplaced even when its number is also bad.
            if (const char* why = option->refuse ? option->refuse(*options, value) : nullptr)
                return refused(name + " " + why);
            unsigned long n = 0;
            // The setter runs after this test alone, so it can rely on a number within the row's
            // limit.
            if (!ReadNumber(value, option->numberUpTo, &n)) return refused(need);
            option->setNumber(*options, n);
            continue;
        }
        // The check functions and setters get a pointer they may use directly, as ProcedureAnswer
        // does with strchr, so a missing value has to end here.
        if (!value) return refused(name + " needs " + option->argument);
        if (const char* why = option->refuse ? option->refuse(*options, value) : nullptr)
            return refused(name + " " + why);
        // Neither of the other setters is filled, so the row was built by Text and this one is
        // present.
        option->setText(*options, value);
    }
    // Reached when no argument was refused and no help was asked for; an empty argument list comes
    // here directly and leaves options as they were.
    return {};
}
