// The locked store of a secret, as the kernel sees its memory: locked in
// RAM, left out of core dumps, closed to reading between uses; and one
// secret read and replaced from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/locked_secret.h"

namespace {

struct Mapping {
    bool found = false;
    std::string perms;
    std::string vmFlags;
    long lockedKb = -1;
};

// The mapping of /proc/self/smaps that holds the address.
Mapping MappingOf(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    Mapping m;
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        const size_t dash = first.find('-');
        if (dash != std::string::npos && first.find(':') == std::string::npos) {
            if (m.found) break;
            const std::uintptr_t start = std::stoull(first.substr(0, dash), nullptr, 16);
            const std::uintptr_t end = std::stoull(first.substr(dash + 1), nullptr, 16);
            inside = at >= start && at < end;
            if (inside) {
                m.found = true;
                fields >> m.perms;
            }
        } else if (inside && first == "Locked:") {
            fields >> m.lockedKb;
        } else if (inside && first == "VmFlags:") {
            std::getline(fields, m.vmFlags);
            m.vmFlags += " ";
        }
    }
    return m;
}

TEST(LockedSecret, isReadableOnlyInsideAReaderAndKeptLockedOutOfCoreDumps)
{
    LockedSecret secret;
    ASSERT_TRUE(secret.IsUsable());
    EXPECT_TRUE(secret.IsEmpty());
    secret.Set("Demo-Pass-7");
    EXPECT_FALSE(secret.IsEmpty());
    const char* bytes = nullptr;
    {
        LockedSecret::Reader reader(secret);
        bytes = reader.c_str();
        EXPECT_EQ(reader.view(), "Demo-Pass-7");
        EXPECT_EQ(reader.size(), 11u);
        const Mapping open = MappingOf(bytes);
        ASSERT_TRUE(open.found);
        EXPECT_EQ(open.perms.substr(0, 3), "r--") << "read-only while read";
        EXPECT_NE(open.vmFlags.find(" dd "), std::string::npos) << "left out of core dumps:" << open.vmFlags;
#if !defined(__SANITIZE_ADDRESS__)
        // The address sanitizer's run time turns mlock into a call that does nothing.
        EXPECT_NE(open.vmFlags.find(" lo "), std::string::npos) << "locked in memory:" << open.vmFlags;
        EXPECT_GT(open.lockedKb, 0);
#endif
        // A reader inside a reader on the same thread.
        LockedSecret::Reader again(secret);
        EXPECT_EQ(again.view(), "Demo-Pass-7");
    }
    EXPECT_EQ(MappingOf(bytes).perms.substr(0, 3), "---") << "closed between uses";

    // Replaced and cleared: the old bytes are gone, a long one is cut.
    secret.Set("x");
    EXPECT_EQ(LockedSecret::Reader(secret).view(), "x");
    secret.Set(std::string(400, 'a'));
    EXPECT_EQ(LockedSecret::Reader(secret).view(), std::string(LockedSecret::kCapacity, 'a'));
    LockedSecret copy;
    copy.CopyFrom(secret);
    EXPECT_EQ(LockedSecret::Reader(copy).size(), LockedSecret::kCapacity);
    secret.Clear();
    EXPECT_TRUE(secret.IsEmpty());
    EXPECT_EQ(LockedSecret::Reader(secret).view(), "");
    EXPECT_EQ(LockedSecret::Reader(copy).size(), LockedSecret::kCapacity) << "a copy of its own";
}

TEST(LockedSecret, readersOnOtherThreadsSeeAWholeSecretWhileItIsReplaced)
{
    LockedSecret secret;
    const std::string first = "first-secret", second = "the-second-one";
    secret.Set(first);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                LockedSecret::Reader reader(secret);
                if (reader.view() != first && reader.view() != second) ++torn;
                ++reads;
            }
        });
    for (int i = 0; i < 2000; ++i) secret.Set(i % 2 ? first : second);
    while (reads < 1000) std::this_thread::yield();
    stop = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
