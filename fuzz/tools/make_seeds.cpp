// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from
// the project's own encoders: PDUs and stub data of every procedure table,
// tunnel bodies and replies, wave files, job-data texts, SQL batches, NTLM
// messages and SMTP dialogues.  Run once after a table changes:
//   build/fuzz/fuzz_make_seeds fuzz/corpus
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/vorn_data.h"
#include "ndr_args.h"
#include "rpcrt/dcerpc_pdu.h"
#include "rpcrt/ntlm.h"
#include "rpcrt/ntlm_rpc.h"
#include "rpc/server_main_procedures.h"
#include "rpc/tunnel_params.h"
#include "rpcrt/uuid_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
// main sets this before it calls a generator, because every Put builds its path from it.
std::string g_root;

// Makes the target's folder on demand and replaces a file of the same name, so a second run renews
// the corpus in place. The name goes into the path as it stands, which is why Name strips
// punctuation first.
void Put(const std::string& target, const std::string& name, const Bytes& bytes)
{
    std::filesystem::create_directories(g_root + "/" + target);
    std::ofstream out(g_root + "/" + target + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// Copies by the string's length, so zero bytes inside a std::string reach the file. A plain
// literal passed here ends at its first zero; a seed with zeros must be built with an explicit
// length.
void Put(const std::string& target, const std::string& name, const std::string& text)
{
    Put(target, name, Bytes(text.begin(), text.end()));
}
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The four leading bytes of a tunnel_reply seed: mode, interface index, then the opnum with its
// low byte first. Choice(13, 2, 0x0105) gives 0D 02 05 01. The target rejects inputs shorter than
// these four bytes.
Bytes Choice(uint8_t a, uint8_t b, uint16_t c) { return {a, b, uint8_t(c), uint8_t(c >> 8)}; }

// Yields a string fit for a file name. The dash between interface and procedure is replaced as
// well, so the dashes in a seed's name come only from the suffixes added later, such as
// "-request".
std::string Name(const fuzz::ProcedureChoice& c)
{
    std::string n = std::string(c.iface->name) + "-" + c.proc->name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// Request and response stub data of a procedure called with scalars `count`.
void Stubs(const NdrProcedure& proc, uint32_t count, Bytes* request, Bytes* response)
{
    // The response is made from the request: the client side marshals its arguments, a server
    // frame unmarshals them, and the same frame is marshalled back without running a handler. If
    // the first step fails the response stays empty; if the second fails the request is kept and
    // only the response is empty.
    fuzz::NdrClientArgs args(proc, count);
    request->clear();
    response->clear();
    if (NdrMarshalRequest(proc, args.args(), request) != 0) return;
    NdrServerFrame frame;
    if (frame.Unmarshal(proc, request->data(), request->size()) != 0) return;
    frame.Marshal(proc, 0, response);
}

dcerpc::BindBody BindOf(const NdrInterface& iface)
{
    dcerpc::BindBody b;
    dcerpc::ContextElement e;
    // The request and response fragments of these seeds pass context 0 as well, so they refer to
    // this one context.
    e.contextId = 0;
    e.abstract = iface.syntax;
    e.transfers.push_back(dcerpc::kNdr20Syntax);
    b.contexts.push_back(e);
    return b;
}

void Procedures()
{
    const auto& list = fuzz::TestServerInterfaces();
    for (size_t i = 0; i < list.size(); ++i) {
        const NdrInterface& iface = *list[i]->table;
        for (uint16_t op = 0; op < iface.procedureCount; ++op) {
            // Without this skip ChooseProcedure would move on to the next named entry, and that
            // procedure would be written again under the wrong opnum.
            if (!iface.procedures[op].name) continue;
            // The opnum is in range and has a name, so the search stops at its first step and
            // returns exactly this procedure.
            fuzz::ProcedureChoice c = fuzz::ChooseProcedure(uint8_t(i), op);
            const NdrProcedure& proc = *c.proc;
            Bytes request, response;
            Stubs(proc, 3, &request, &response);
            std::string name = Name(c);
            // Server and client sides of the NDR engine.
            Put("ndr", name + "-request", Cat({{0, uint8_t(i), uint8_t(op), uint8_t(op >> 8)}, request}));
            // The first byte is 7: the low bit is 1 where the request seed has 0, and the 3 above
            // it is the count given to Stubs.
            Put("ndr", name + "-response", Cat({{uint8_t(1 | (3 << 1)), uint8_t(i), uint8_t(op), uint8_t(op >> 8)}, response}));
            // The client meets a bind_ack and the response (count 64 in its arguments).
            Bytes request64, response64;
            Stubs(proc, 64, &request64, &response64);
            dcerpc::BindAckBody ack;
            ack.secondaryAddress = "4022";
            dcerpc::ContextResult accepted;
            accepted.transfer = dcerpc::kNdr20Syntax;
            ack.results.push_back(accepted);
            // Interface 0 gives only every fourth opnum here, while the others give all of theirs.
            // The similar tests on i and op below thin out the other corpora.
            if (i != 0 || op % 4 == 0)
                Put("pdu_client", name,
                Cat({Bytes{uint8_t(i), uint8_t(op), uint8_t(op >> 8)}, dcerpc::EncodeBindAck(dcerpc::kBindAck, 1, ack),
                     dcerpc::EncodeResponseFragment(2, dcerpc::kFlagFirstFrag | dcerpc::kFlagLastFrag,
                                                    uint32_t(response64.size()), 0, response64.data(),
                                                    response64.size())}));
            // The server meets a bind and the request, in one or two fragments.
            Bytes bind = dcerpc::EncodeBind(dcerpc::kBind, 1, BindOf(iface));
            Bytes pdus = bind;
            // Rounds down to a multiple of 8, as DCE/RPC wants of every fragment but the last. A
            // request of 44 bytes splits into 16 and 28; one under 16 bytes gives 0 and is sent
            // whole.
            size_t half = (request.size() / 2) & ~size_t(7);
            // Odd opnums go out in two fragments, so both forms appear in the corpus. Both
            // fragments carry call id 2, and each one's allocation hint is the number of stub
            // bytes still to come, itself included.
            if (op % 2 && half > 0) {
                pdus = Cat({bind, dcerpc::EncodeRequestFragment(2, dcerpc::kFlagFirstFrag, uint32_t(request.size()), 0,
                                                                op, request.data(), half),
                            dcerpc::EncodeRequestFragment(2, dcerpc::kFlagLastFrag, uint32_t(request.size() - half), 0,
                                                          op, request.data() + half, request.size() - half)});
            } else {
                pdus = Cat({bind, dcerpc::EncodeRequestFragment(2, dcerpc::kFlagFirstFrag | dcerpc::kFlagLastFrag,
                                                                uint32_t(request.size()), 0, op, request.data(),
                                                                request.size())});
            }
            if (i < 4 || op % 16 == 0) Put("pdu_server", name, pdus);
            // The tunnel: the request body the client writes, and the reply it reads.
            fuzz::NdrClientArgs args(proc, 3);
            std::vector<HttpTunnelParam> params;
            if (HttpTunnelParamsFromTable(proc, args.args(), &params) == 0) {
                std::string in;
                int inTotal = 0, outTotal = 0;
                for (const HttpTunnelParam& p : params) {
                    inTotal += HttpTunnelInBytes(p);
                    outTotal += HttpTunnelOutBytes(p);
                    const char* b = static_cast<const char*>(p.pointer);
                    // A one-byte in value takes two bytes in the body, the value and a filler
                    // letter. Text is followed by a zero byte, and other in values are copied as
                    // they are.
                    if (p.direction == HTTP_IN && p.size == 1) in += std::string(b, 1) + "a";
                    else if (p.direction == HTTP_IN && p.size > 0) in.append(b, size_t(p.size));
                    else if (p.direction == HTTP_IN_TEXT) in += std::string(b, size_t(p.size)) + '\0';
                }
                // The tunnel_request target strips a known prefix and compares the rest with the
                // table's names. The two test interfaces go without a prefix, which its list also
                // allows.
                std::string prefix = iface.name == std::string("RpcTest") || iface.name == std::string("RpcTestSecond") ? "" : "_CS_";
                // Eight lines, then the in bytes. The target splits off exactly eight and gives up
                // on fewer; it reads the first as the selector and the fourth as the procedure
                // name, so a line added or dropped here would shift the call.
                std::string body = "0\n1\n7\n" + prefix + proc.name + "\n" + std::to_string(inTotal) + "\n" +
                                   std::to_string(outTotal) + "\nclient1\n1\n" + in;
                // The first three interfaces are written in full, later ones at every eighth
                // opnum.
                if (i < 3 || op % 8 == 0) {
                    Put("tunnel_request", name,
                        "POST /tmv/isapi/ZavIsapi.dll?ServerRpc2NonSSL HTTP/1.1\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
                    // The mode byte is 1 | (3 << 2) = 13. The target takes 13 % 3 = 1, a procedure
                    // call, and 13 >> 2 = 3 as the count, the same count the sizes above were
                    // worked out with. The body is the result line "0" and as many filler bytes as
                    // the out parameters need.
                    Put("tunnel_reply", name,
                        Cat({Choice(1 | (3 << 2), uint8_t(i), op), Bytes{'0', '\r', '\n'}, Bytes(size_t(outTotal), 'x')}));
                }
            }
        }
    }
    // The two requests of the tunnel's known faults, and a plain bind reply.
    Put("tunnel_request", "out-text-of-capacity-0", std::string("0\n1\n0\n_CS_TestEchoText\n6\n0\nid\n9\n") +
                                                       std::string("x\0\0\0\0\0", 6));
    // A bare body: without an empty line ending a head, the target hands the whole text to its
    // call parser. The announced out size is too large for a 32-bit integer.
    Put("tunnel_request", "huge-out-total", "0\n1\n0\n_CS_ExecuteBareRPCCall\n0\n100000000000\nid\n9\n");
    // The interface's UUID is formatted from its table, so this reply follows a change there.
    const std::string bindReply = "0\r\n5\r\n4022\r\n2\r\n1\r\n0\r\n" + FormatUuid(ServerMainRpcInterface.syntax.uuid) +
                                  "\r\nServer: Main\r\n1\r\n0\r\n069181b1-155d-11d4-ba95-00105a177247\r\nDB: Connection\r\n";
    // Mode 0 selects the binding and mode 2 the release. The index and opnum bytes are still read
    // in both modes, so they must be present.
    Put("tunnel_reply", "bind", Cat({Choice(0, 0, 0), Bytes(bindReply.begin(), bindReply.end())}));
    Put("tunnel_reply", "free", Cat({Choice(2, 0, 0), Bytes{'0', '\r', '\n'}}));
}

// A RIFF/WAVE file: the format chunk, the data, and extra chunks.
Bytes Wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t align, size_t dataBytes,
           const std::vector<std::pair<std::string, std::string>>& extra, int32_t riffAdjust = 0)
{
    auto u16 = [](Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    // RIFF numbers are little-endian: 8000 is 0x1F40 and is stored as 40 1F 00 00.
    auto u32 = [&](Bytes& b, uint32_t v) { u16(b, uint16_t(v)); u16(b, uint16_t(v >> 16)); };
    Bytes body = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // The chunk's size must match what follows: 16 bytes of common fields, plus for tags other
    // than 1 a two-byte extension length and the two-byte extension.
    u32(body, tag == 1 ? 16 : 20);
    u16(body, tag);
    u16(body, channels);
    u32(body, rate);
    u32(body, rate * align);
    u16(body, align);
    u16(body, bits);
    if (tag != 1) {
        u16(body, 2);
        u16(body, 320);
    }
    for (const auto& [id, text] : extra) {
        body.insert(body.end(), id.begin(), id.begin() + 4);
        // The stored size leaves out the pad byte added below: "hello" is announced as 5 bytes and
        // takes 6, so the next chunk starts at an even offset.
        u32(body, uint32_t(text.size()));
        body.insert(body.end(), text.begin(), text.end());
        if (text.size() % 2) body.push_back(0);
    }
    body.insert(body.end(), {'d', 'a', 't', 'a'});
    u32(body, uint32_t(dataBytes));
    // A repeatable pattern that wraps at 256: 0, 37, 74, and at index 7 it is 259 - 256 = 3.
    for (size_t i = 0; i < dataBytes; ++i) body.push_back(uint8_t(i * 37));
    Bytes file = {'R', 'I', 'F', 'F'};
    // Only the announced size is shifted, not the bytes. In "riff-size-wrong" the body has 292
    // bytes and the header says 1292.
    u32(file, uint32_t(body.size() + riffAdjust));
    return Cat({file, body});
}

void Audio()
{
    CVORNData vorn;
    vorn.SetIndexData(VORN_DICTATORLASTNAME, "Smith");
    vorn.SetIndexData(VORN_PRIORITY, "3");
    vorn.SetIndexData(VORN_FLAGS, "17");
    CString text = vorn.CreateVORNChunkString();
    // This text is used twice, as a job_data seed and as the "vorn" chunk of a wave file below.
    std::string job(text.GetString(), size_t(text.GetLength()));
    Put("job_data", "written", job);
    // The temporary objects live until the end of the full expression, so the pointer is still
    // valid while the std::string copies from it.
    Put("job_data", "fresh", std::string(CVORNData().CreateVORNChunkString().GetString()));
    Put("job_data", "bad-lines", "JOBID=12\r\nNOTAKEY=1\r\nPRIORITY=x\r\n=\r\n");

    const std::vector<std::pair<std::string, Bytes>> files = {
        {"pcm16", Wave(1, 1, 8000, 16, 2, 400, {})},
        {"pcm8-vorn", Wave(1, 1, 11025, 8, 1, 301, {{"vorn", job}})},
        {"alaw", Wave(6, 1, 8000, 8, 1, 200, {{"note", "hello"}})},
        {"gsm", Wave(0x31, 1, 8000, 0, 65, 650, {})},
        {"riff-size-wrong", Wave(1, 2, 22050, 16, 4, 256, {}, 1000)},
        {"cut", [] {
             // Removes the last 150 bytes after the sizes are written, so the data chunk announces
             // 400 bytes and only 250 follow.
             Bytes w = Wave(1, 1, 8000, 16, 2, 400, {});
             w.resize(w.size() - 150);
             return w;
         }()},
    };
    for (const auto& [name, bytes] : files) {
        // The mode goes in front as one byte, and each file is written once for each value from 0
        // to 7.
        for (uint8_t mode = 0; mode < 8; ++mode) Put("wave", name + "-" + std::to_string(mode), Cat({{mode}, bytes}));
        Put("wave_convert", name + "-pcm", Cat({{0}, bytes}));
        Put("wave_convert", name + "-alaw", Cat({{2}, bytes}));
        Put("wave_convert", name + "-gsm", Cat({{4}, bytes}));
        Put("wave_convert", name + "-statistics", Cat({{0x80}, bytes}));
    }
}

void Texts()
{
    // Tables and columns mostly follow the fixed schema of the tsql target, which compares table
    // names exactly, so a misspelt table would not be found.
    const char* const batches[] = {
        "SELECT JobId, Name FROM Jobs WHERE JobId = 5 ORDER BY Name",
        "INSERT INTO Jobs (Name, Amount) VALUES ('O''Neil', 1.5)",
        "UPDATE Jobs SET Amount = Amount * 2, Flags = Flags | 4 WHERE Created < '2026-01-01'",
        "DELETE FROM Users WHERE Login LIKE 'a%' ESCAPE '\\'",
        "SET ROWCOUNT 10 SELECT TOP 5 * FROM Jobs SET ROWCOUNT 0",
        "BEGIN TRAN UPDATE Users SET Active = 1 COMMIT TRAN",
        "SELECT COUNT(*), MAX(j.Rate) FROM Jobs j, Users u WHERE j.JobId *= u.UserId GROUP BY j.Name HAVING COUNT(*) > 1",
        "CREATE TABLE #t (a int NOT NULL, b char(10) NULL) INSERT INTO #t SELECT JobId, Name FROM Jobs DROP TABLE #t",
        "SELECT Name FROM Jobs WHERE JobId IN (SELECT UserId FROM Users WHERE Active = 1) AND NOT (Rate > 2.5 OR Rate IS NULL)",
        "SELECT CONVERT(char(10), Created, 101), DATEADD(day, 1, Created), ISNULL(Notes, 'x') FROM master..Jobs",
        "SELECT CASE WHEN Flags = 1 THEN 'a' ELSE 'b' END, -Rate, ~Flags FROM Orvanta.dbo.Jobs -- comment",
        "SELECT @@IDENTITY SELECT [Name] FROM \"Jobs\" /* block */ WHERE Name <> ''",
    };
    int i = 0;
    // The number is the position in the list, so a batch inserted in the middle renames those
    // after it; append new ones at the end.
    for (const char* b : batches) Put("tsql", "batch" + std::to_string(i++), b);

    ntlm::ClientHandshake client([] {
        std::string password = "Secret1";
        return ntlm::MakeCredentials("alice", "CLINIC", &password);
    }());
    // The order is fixed: the challenge answers this negotiate message, and the authenticate
    // message answers that challenge. The server's store holds the same account as the client.
    Bytes negotiate = client.Negotiate();
    auto store = std::make_shared<ntlm::CredentialStore>();
    {
        std::string password = "Secret1";
        store->Add(ntlm::MakeCredentials("alice", "CLINIC", &password));
    }
    ntlm::ServerHandshake server(store);
    Bytes challenge, authenticate;
    server.Challenge(negotiate.data(), negotiate.size(), &challenge);
    ntlm::SecurityContext context;
    client.Authenticate(challenge.data(), challenge.size(), &authenticate, &context);
    // Puts a two-byte length in front, low byte first: 300 bytes start with 2C 01. The piece must
    // be shorter than 65,536 bytes.
    auto piece = [](const Bytes& b) { return Cat({{uint8_t(b.size()), uint8_t(b.size() >> 8)}, b}); };
    Put("ntlm", "negotiate", Cat({{0}, negotiate}));
    Put("ntlm", "authenticate", Cat({{1}, piece(authenticate)}));
    Put("ntlm", "challenge", Cat({{2}, piece(challenge)}));
    Put("ntlm", "credentials", Cat({{3}, [] {
                                        // The second account's password contains colons, and a
                                        // comment and an empty line follow.
                                        std::string t = "alice:Secret1\nCLINIC\\bob:pw:with:colons\n# comment\n\n";
                                        return Bytes(t.begin(), t.end());
                                    }()}));
    // The server meets a bind with NTLM's negotiate message.
    Bytes bind = dcerpc::EncodeBind(dcerpc::kBind, 1, BindOf(*fuzz::TestServerInterfaces()[0]->table));
    // Appended to the finished bind, so the PDU must be encoded first.
    dcerpc::AppendAuthValue(&bind, 0, negotiate);
    Put("pdu_server", "bind-ntlm", bind);

    Put("smtp", "accepted", "220 mail ready\r\n250 hello\r\n250 ok\r\n250 ok\r\n250 ok\r\n354 go on\r\n250 queued\r\n221 bye\r\n");
    // A dash after the code means that more lines of the same reply follow; a space marks its last
    // line.
    Put("smtp", "continued", "220-mail\r\n220-ready\r\n220 now\r\n250-hello\r\n250-SIZE 100\r\n250 HELP\r\n550 no such user\r\n250 ok\r\n");
    Put("smtp", "refused", "554 go away\r\n");
}

}  // namespace

// A block fetched in place: the block's size (less 8,192), the bind_ack,
// then the response in fragments of the announced size, of another size,
// and with an array shorter than the buffer.
void PlacedResponses()
{
    // Must lie between 8,192 and 73,727, because the seed stores the part above 8,192 in 16 bits.
    constexpr uint32_t kRoom = 20000;
    dcerpc::BindAckBody ack;
    ack.assocGroup = 0x1234;
    ack.secondaryAddress = "135";
    dcerpc::ContextResult accepted;
    accepted.transfer = dcerpc::kNdr20Syntax;
    ack.results.push_back(accepted);
    const struct {
        const char* name;
        uint32_t count;
        size_t fragment;
    } cases[] = {{"announced", kRoom, dcerpc::kDefaultMaxFrag - dcerpc::kResponseHeaderSize},
                 {"smallerFragments", kRoom, 1000},
                 {"shorterArray", kRoom - 99, dcerpc::kDefaultMaxFrag - dcerpc::kResponseHeaderSize}};
    // The stub is a little-endian count, the array, padding to a multiple of 4, and the return
    // value. For 19,901 elements that is 4 + 19,901 + 3 + 4 = 19,912 bytes; for 20,000 no padding
    // is needed and it is 20,008.
    for (const auto& c : cases) {
        Bytes stub;
        for (int i = 0; i < 4; ++i) stub.push_back(uint8_t(c.count >> (8 * i)));
        for (uint32_t i = 0; i < c.count; ++i) stub.push_back(uint8_t(i * 7));
        while (stub.size() % 4) stub.push_back(0);
        for (int i = 0; i < 4; ++i) stub.push_back(0);  // the return value
        Bytes wire;
        size_t sent = 0;
        while (sent < stub.size()) {
            // The last fragment takes what is left: 20,008 bytes in pieces of 1,000 make 20 full
            // fragments and one of 8.
            size_t n = std::min(c.fragment, stub.size() - sent);
            // Only the piece at offset 0 is marked first, and only the one that reaches the end is
            // marked last.
            uint8_t flags = uint8_t((sent == 0 ? dcerpc::kFlagFirstFrag : 0) |
                                    (sent + n == stub.size() ? dcerpc::kFlagLastFrag : 0));
            dcerpc::AppendResponseFragment(&wire, 2, flags, uint32_t(stub.size() - sent), 0, stub.data() + sent, n);
            sent += n;
        }
        // 20,000 - 8,192 = 11,808, which is 0x2E20 and is written as 20 2E.
        const uint16_t extra = uint16_t(kRoom - 8192);
        Put("rpc_placed_response", c.name,
            Cat({Bytes{uint8_t(extra), uint8_t(extra >> 8)}, dcerpc::EncodeBindAck(dcerpc::kBindAck, 1, ack), wire}));
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    // Replaces a TZ already set and comes before the generators, so local times do not depend on
    // the machine's zone.
    setenv("TZ", "America/New_York", 1);
    Procedures();
    Audio();
    Texts();
    PlacedResponses();
    return 0;
}
