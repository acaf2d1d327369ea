// Patchwell's texts as a layer of the program's resource chain: absent
// until the program adds them, then found by id, and a language pack's
// text asked first.
#include <gtest/gtest.h>

#include "autoupgrade/patchwell_c.h"
#include "platform/resources.h"
#include "common/resource_layers.h"

namespace {

TEST(PatchwellResources, textsJoinTheProgramsChainBehindALanguagePack)
{
    UnregisterStringTable(ResourceLayer::Patchwell);
    EXPECT_EQ(FindResourceString(17104), nullptr);
    AddPatchwellDLLToResourceChain();
    ASSERT_NE(FindResourceString(17104), nullptr);
    EXPECT_STREQ(FindResourceString(17104), "Downloading %s v%s... (%d bytes)");
    EXPECT_STREQ(FindResourceString(17001), "Upgrading ZAV software...");
    RegisterStringTable(ResourceLayer::LanguagePack, {{17001u, std::string("Mise à jour du logiciel ZAV...")}});
    EXPECT_STREQ(FindResourceString(17001), "Mise à jour du logiciel ZAV...");
    UnregisterStringTable(ResourceLayer::LanguagePack);
    UnregisterStringTable(ResourceLayer::Patchwell);
}

}  // namespace
