// String bindings composed and parsed, and the UUID text form.
#include <gtest/gtest.h>

#include "rpcrt/rpc_runtime.h"
#include "rpcrt/string_binding.h"
#include "rpcrt/uuid_util.h"

namespace {

struct BindingCase {
    StringBindingParts parts;
    const char* text;
};

class StringBindingRoundTrip : public ::testing::TestWithParam<BindingCase> {};

// Each case is checked both ways: the parts must compose to exactly this text, and the text must
// parse back to the same five parts. The parse is an ASSERT because the fields mean nothing after
// a failure.
TEST_P(StringBindingRoundTrip, composesAndParsesBack)
{
    const BindingCase& c = GetParam();
    EXPECT_EQ(ComposeStringBinding(c.parts), c.text);
    StringBindingParts back;
    ASSERT_EQ(ParseStringBinding(c.text, &back), 0u);
    EXPECT_EQ(back.objectUuid, c.parts.objectUuid);
    EXPECT_EQ(back.protseq, c.parts.protseq);
    EXPECT_EQ(back.networkAddress, c.parts.networkAddress);
    EXPECT_EQ(back.endpoint, c.parts.endpoint);
    EXPECT_EQ(back.options, c.parts.options);
}

// Backslashes are doubled once by C++ and once by the composer: the endpoint \pipe\svcomm appears
// in the text as \\pipe\\svcomm. Written bare, an endpoint "endpoint=4022" would be read back as
// "4022", hence the second prefix. The prefix is matched by case, so "Endpoint=4022" needs none.
// Tests are named by position, form0 to form7, so a case inserted in the middle renames those
// after it.
INSTANTIATE_TEST_SUITE_P(
    Forms, StringBindingRoundTrip,
    ::testing::Values(
        BindingCase{{"", "ncacn_ip_tcp", "10.1.2.3", "4022", ""}, "ncacn_ip_tcp:10.1.2.3[4022]"},
        BindingCase{{"1a2b3c4d-5e6f-11aa-bccd-00112233ee55", "ncacn_ip_tcp", "srv", "4022", ""},
                    "1a2b3c4d-5e6f-11aa-bccd-00112233ee55@ncacn_ip_tcp:srv[4022]"},
        BindingCase{{"", "ncacn_np", "host", "\\pipe\\svcomm", "security=impersonation"},
                    "ncacn_np:host[\\\\pipe\\\\svcomm,security=impersonation]"},
        BindingCase{{"", "ncacn_ip_tcp", "host", "", ""}, "ncacn_ip_tcp:host"},
        // An endpoint that begins as the long form does is written in the
        // long form, so that reading it drops only what was added.
        BindingCase{{"", "ncacn_ip_tcp", "host", "endpoint=4022", ""}, "ncacn_ip_tcp:host[endpoint=endpoint=4022]"},
        BindingCase{{"", "ncacn_np", "host", "endpoint=", "security=impersonation"},
                    "ncacn_np:host[endpoint=endpoint=,security=impersonation]"},
        BindingCase{{"", "ncacn_np", "host", "endpoint=endpoint=\\pipe", ""},
                    "ncacn_np:host[endpoint=endpoint=endpoint=\\\\pipe]"},
        BindingCase{{"", "ncacn_ip_tcp", "host", "Endpoint=4022", ""}, "ncacn_ip_tcp:host[Endpoint=4022]"}),
    [](const auto& p) { return "form" + std::to_string(p.index); });

TEST(StringBinding, refusesMalformedTexts)
{
    StringBindingParts p;
    // Without a colon there is no protocol sequence to split off. The next two fail on the
    // bracket: one never closes, the other has text after it.
    EXPECT_EQ(ParseStringBinding("no-protseq", &p), RPC_S_INVALID_STRING_BINDING);
    EXPECT_EQ(ParseStringBinding("ncacn_ip_tcp:host[4022", &p), RPC_S_INVALID_STRING_BINDING);
    EXPECT_EQ(ParseStringBinding("ncacn_ip_tcp:host[4022]x", &p), RPC_S_INVALID_STRING_BINDING);
    // A bad object part has a status of its own, distinct from that of a malformed binding.
    EXPECT_EQ(ParseStringBinding("nonsense@ncacn_ip_tcp:host", &p), RPC_S_INVALID_STRING_UUID);
    // A single backslash before an ordinary character is kept, so a pipe name reads the same
    // whether or not its backslashes were doubled.
    ASSERT_EQ(ParseStringBinding("ncacn_np:host[\\pipe\\svcomm]", &p), 0u);  // typed without escapes
    EXPECT_EQ(p.endpoint, "\\pipe\\svcomm");
    ASSERT_EQ(ParseStringBinding("ncacn_ip_tcp:host[endpoint=4022]", &p), 0u);
    EXPECT_EQ(p.endpoint, "4022");
}

TEST(StringBinding, runTimeCallsAllocateAndFree)
{
    unsigned char* text = nullptr;
    // The null object UUID and options are simply left out of the text: no "@" and no comma.
    ASSERT_EQ(RpcStringBindingComposeA(nullptr, reinterpret_cast<const unsigned char*>("ncacn_ip_tcp"),
                                       reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                       reinterpret_cast<const unsigned char*>("4022"), nullptr, &text),
              0);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "ncacn_ip_tcp:127.0.0.1[4022]");
    unsigned char *protseq = nullptr, *endpoint = nullptr;
    // Null is passed for the parts not wanted, so only two strings are allocated here, and each is
    // freed on its own.
    ASSERT_EQ(RpcStringBindingParseA(text, nullptr, &protseq, nullptr, &endpoint, nullptr), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(protseq), "ncacn_ip_tcp");
    EXPECT_STREQ(reinterpret_cast<char*>(endpoint), "4022");
    RpcStringFreeA(&protseq);
    RpcStringFreeA(&endpoint);
    RpcStringFreeA(&text);
    EXPECT_EQ(text, nullptr);
}

TEST(StringBinding, protocolSequencesWithoutTransportAnswer1703)
{
    // A sequence that is known but has no transport is told apart from an unknown name such as
    // ncacn_bogus. Named pipes reach only the local machine: "." is accepted and another host is
    // refused. An empty host passes that check, so its case fails on the endpoint instead.
    struct {
        const char* binding;
        int32_t status;
    } cases[] = {
        {"ncacn_spx:host[4022]", int32_t(RPC_S_PROTSEQ_NOT_SUPPORTED)},
        {"ncacn_np:otherhost[\\pipe\\svcomm]", int32_t(RPC_S_PROTSEQ_NOT_SUPPORTED)},
        {"ncacn_np:.[\\pipe\\svcomm]", 0},
        {"ncacn_np:[\\pipe\\..]", int32_t(RPC_S_INVALID_ENDPOINT_FORMAT)},
        {"ncacn_ip_tcp:host[port]", int32_t(RPC_S_INVALID_ENDPOINT_FORMAT)},
        {"ncacn_bogus:host[1]", int32_t(RPC_S_INVALID_RPC_PROTSEQ)},
    };
    for (const auto& c : cases) {
        RPC_BINDING_HANDLE h = nullptr;
        EXPECT_EQ(RpcBindingFromStringBindingA(reinterpret_cast<const unsigned char*>(c.binding), &h), c.status)
            << c.binding;
        // The handle starts null, so only a binding that was really made is freed.
        if (h) RpcBindingFree(&h);
    }
}

TEST(Uuid, textAndWireForms)
{
    GUID g;
    ASSERT_TRUE(ParseUuid("1A2B3C4D-5E6F-11AA-BCCD-00112233EE55", &g));
    // Parsing takes upper-case digits; formatting writes lower case.
    EXPECT_EQ(FormatUuid(g), "1a2b3c4d-5e6f-11aa-bccd-00112233ee55");
    uint8_t wire[16];
    UuidToWire(g, wire);
    // The first field 1a2b3c4d goes out as 4d 3c 2b 1a, so its lowest byte is at index 0 and its
    // highest at index 3.
    EXPECT_EQ(wire[0], 0x4d);  // first field little-endian
    EXPECT_EQ(wire[3], 0x1a);
    EXPECT_EQ(wire[8], 0xbc);  // the last eight bytes as written
    EXPECT_TRUE(UuidFromWire(wire) == g);
    // One digit short in the last group. The next text has the right length but an "x" where the
    // first hyphen belongs.
    EXPECT_FALSE(ParseUuid("1a2b3c4d-5e6f-11aa-bccd-00112233ee5", &g));
    EXPECT_FALSE(ParseUuid("1a2b3c4dx5e6f-11aa-bccd-00112233ee55", &g));
}

}  // namespace
