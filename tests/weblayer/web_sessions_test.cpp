// The web session registry, the forced-disconnect list, the clean-up of a
// session's files with hostile session ids, and the thin client's own
// state (no server needed).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "audio/job_record.h"
#include "framework/web/thin_client.h"
#include "framework/web/web_sessions.h"
#include "support/jvm_environment.h"

namespace fs = std::filesystem;

namespace {

// Exercises the session registry with clients that are never logged on, then the client's own
// state. The registry holds bare pointers: RemoveClient and RemoveAllClients drop entries and
// leave the clients alone, while a disconnection that is given a client deletes it. A test must
// therefore know, for each client, which of the two ends it. The registry outlives a single test,
// so the tests that fill it empty it again through RegistryReset. TempFolder supplies real files
// for the clean-up that a disconnection makes by session id.
class TempFolder {
public:
    TempFolder()
    {
        std::string name = TempFolderPattern("weblayer_files_");
        // mkdtemp writes the final name into the pattern itself, so name is the folder's path on
        // success. After a failure the path is empty and the destructor removes nothing.
        path = mkdtemp(name.data()) ? name : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    void Touch(const std::string& name) const { std::ofstream(path + "/" + name) << "x"; }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        // The iterator's order is unspecified, and the set makes results comparable. Only the top
        // level is listed, so files in subfolders need a check of their own.
        for (const auto& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
        return names;
    }
    std::string path;
};

// The client is not initialised, so no server is asked. The caller must delete it unless a
// disconnection is given it.
CThinClient* NewClient(const char* id) { return new CThinClient(id, "jdoe", "Secret1", 2, 1001); }

// The destructor also runs when a failed ASSERT leaves the test early. Declared first in a test,
// it runs after the test's own deletes, so it relies on RemoveAllClients not touching the clients.
struct RegistryReset {
    ~RegistryReset() { RemoveAllClients(); }
};

}  // namespace

TEST(WebSessions, forcedClearedAndDisconnected)
{
    RegistryReset reset;
    JNIEnv* env = TestJavaEnv();
    TempFolder folder;
    jstring prefix = JavaString((folder.path + "/").c_str());
    CThinClient* a = NewClient("sess-a");
    CThinClient* b = NewClient("sess-b");
    AddClient("sess-a", a);
    AddClient("sess-b", b);
    CThinClient* found = nullptr;
    EXPECT_EQ(GetClient("sess-a", found), 0);
    EXPECT_EQ(found, a);
    EXPECT_EQ(GetClient(env, JavaString("sess-b"), found), 0);
    EXPECT_EQ(found, b);
    // Keys are exact.
    EXPECT_EQ(GetClient("SESS-A", found), ZAV_WEB_UNKNOWN_SESSION);
    // A failed lookup also clears the output, so the pointer found before does not linger.
    EXPECT_EQ(found, nullptr);

    // A plain disconnection removes the deleted client's entry.
    EXPECT_EQ(DisconnectClient(env, a, "sess-a", prefix), 0);
    EXPECT_EQ(GetClient("sess-a", found), ZAV_WEB_UNKNOWN_SESSION);
    EXPECT_EQ(WasSessionDisconnectedByForce("sess-a"), 0);

    // By force, twice: two clears are needed.
    EXPECT_EQ(DisconnectClientByForce(env, b, "sess-b", prefix), 0);
    EXPECT_EQ(GetClient("sess-b", found), ZAV_WEB_SESSION_FORCED_OFF);
    EXPECT_EQ(found, nullptr);
    // There is no client left to delete, but the call still adds a second forced mark for the id.
    EXPECT_EQ(DisconnectClientByForce(env, nullptr, "sess-b", prefix), 0);
    EXPECT_EQ(WasSessionDisconnectedByForce("sess-b"), 1);
    ClearSessionDisconnectedByForceStatus("sess-b");
    // One of the two marks is still there: 2 - 1 = 1. The next clear takes the last one, and the
    // id becomes merely unknown.
    EXPECT_EQ(GetClient("sess-b", found), ZAV_WEB_SESSION_FORCED_OFF);
    ClearSessionDisconnectedByForceStatus("sess-b");
    EXPECT_EQ(GetClient("sess-b", found), ZAV_WEB_UNKNOWN_SESSION);
    EXPECT_EQ(WasSessionDisconnectedByForce("sess-b"), 0);
    ClearSessionDisconnectedByForceStatus("sess-b");  // nothing left: no effect

    // A session added anew after a forced end is found again.
    CThinClient* c = NewClient("sess-b");
    AddClient("sess-b", c);
    EXPECT_EQ(GetClient("sess-b", found), 0);
    RemoveClient("sess-b");
    EXPECT_EQ(GetClient("sess-b", found), ZAV_WEB_UNKNOWN_SESSION);
    delete c;  // the registry never owned it
}

TEST(WebSessions, walkVisitsEveryEntryAndStepsOverRemovedOnes)
{
    RegistryReset reset;
    EXPECT_FALSE(GetStartClientPosition());
    CThinClient* clients[3] = {NewClient("s1"), NewClient("s2"), NewClient("s3")};
    AddClient("s2", clients[1]);
    AddClient("s1", clients[0]);
    AddClient("s3", clients[2]);
    CWebSessionPosition position = GetStartClientPosition();
    std::vector<std::string> seen;
    CString id;
    CThinClient* client = nullptr;
    ASSERT_TRUE(position);
    // Hands out s1, although s2 was added first, because the walk goes by key. The position then
    // already stands on s2, the entry removed next.
    GetNextClient(position, id, client);
    seen.push_back(std::string(id));
    EXPECT_EQ(client, clients[0]);
    RemoveClient("s2");  // removed while the walk stands on it
    while (position) {
        GetNextClient(position, id, client);
        seen.push_back(std::string(id));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"s1", "s3"}));
    EXPECT_EQ(client, clients[2]);
    // s1 and s3 are still registered here; the reset at the end of the test drops their entries
    // without using the pointers.
    for (CThinClient* c : clients) delete c;
}

TEST(WebSessions, sessionFilesAreDeletedOnlyForAPlainId)
{
    RegistryReset reset;
    TempFolder folder;
    TempFolder outside;
    outside.Touch("victim.txt");
    const std::string prefix = folder.path + "/web_";
    // For the id "abc" the first three names match. "web_ab.tmp" belongs to a shorter id, and
    // "web_.tmp" is what an empty id would hit.
    for (const char* name : {"web_abc.tmp", "web_abc", "web_abc.x.y", "web_ab.tmp", "other.txt", "web_.tmp"})
        folder.Touch(name);
    fs::create_directory(folder.path + "/web_abcdir");
    folder.Touch("web_abcdir/inner.tmp");
    fs::create_symlink(outside.path + "/victim.txt", folder.path + "/web_abc.link");
    const std::set<std::string> before = folder.Names();

    // Ids that would widen the match or leave the folder delete nothing.
    const std::string longId(ZAV_WEB_SESSION_ID_MAX + 1, 'a');
    // The last id is one character over the limit; one of exactly the limit is accepted below.
    // "abc.tmp" is refused for its dot, although a file of that name exists.
    for (const char* id : {"*", "..", "", "/", "../x", "a b", "abc/..", "abc*", "?", "abc.tmp", longId.c_str()}) {
        EXPECT_EQ(DisconnectClient(nullptr, id, prefix.c_str()), 0) << id;
        EXPECT_EQ(folder.Names(), before) << id;
    }
    EXPECT_EQ(DisconnectClient(nullptr, nullptr, prefix.c_str()), 0);
    EXPECT_EQ(folder.Names(), before);

    // A plain id: its regular files go; the folder, the link (and what it
    // points at) and the other sessions' files stay.
    EXPECT_EQ(DisconnectClient(nullptr, "abc", prefix.c_str()), 0);
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"web_ab.tmp", "other.txt", "web_.tmp", "web_abcdir",
                                                     "web_abc.link"}));
    EXPECT_TRUE(fs::exists(folder.path + "/web_abcdir/inner.tmp"));
    EXPECT_TRUE(fs::exists(outside.path + "/victim.txt"));
    EXPECT_TRUE(IsPlainSessionId(std::string(ZAV_WEB_SESSION_ID_MAX, 'Z').c_str()));
    EXPECT_TRUE(IsPlainSessionId("A9_z-0"));
}

TEST(WebSessions, requestThreadsShareTheTablesSafely)
{
    RegistryReset reset;
    CThinClient* shared = NewClient("shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, shared] {
            // Each thread has 50 ids of its own, but all threads work on the same tables. The ids
            // come round again: round 51 adds number 1, still registered from round 1.
            for (int i = 0; i < 2000; ++i) {
                // No file of the working folder begins so; the forced ends look there.
                std::string id = "zz-weblayer-" + std::to_string(t) + "-" + std::to_string(i % 50);
                AddClient(id.c_str(), shared);
                CThinClient* found = nullptr;
                GetClient(id.c_str(), found);
                if (i % 3 == 0) RemoveClient(id.c_str());
                CWebSessionPosition position = GetStartClientPosition();
                CString key;
                // Other threads keep adding and removing entries during the walk, so it is cut off
                // after five steps.
                for (int steps = 0; position && steps < 5; ++steps) GetNextClient(position, key, found);
                if (i % 7 == 0) {
                    // The client is null because a disconnection would delete the one that all
                    // threads share.
                    DisconnectClientByForce(nullptr, nullptr, id.c_str(), nullptr);
                    ClearSessionDisconnectedByForceStatus(id.c_str());
                }
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 50; ++i) {
            std::string id = "zz-weblayer-" + std::to_string(t) + "-" + std::to_string(i);
            // Each forced mark was cleared by the same thread in the same round, so no id may have
            // one left. Number 7, for example, was marked and cleared in rounds 7 and 357.
            EXPECT_EQ(WasSessionDisconnectedByForce(id.c_str()), 0) << id;
        }
    delete shared;
}

namespace {
int g_callbacks = 0;
void* g_callbackData = nullptr;
// The callback becomes the owner of the block and frees it, so blocks given to SetData together
// with it must come from malloc.
void OnDisconnect(void* data)
{
    ++g_callbacks;
    g_callbackData = data;
    std::free(data);
}
}  // namespace

TEST(ThinClient, loginComparisonSelfFilterRecordsAndData)
{
    CThinClient client("sess-9", "JDoe", "Secret1", 2, 1001);
    CString user;
    EXPECT_EQ(client.GetUserNameA(user), 1);
    EXPECT_EQ(std::string(user), "JDoe");
    EXPECT_EQ(std::string(client.GetUniqueClientIdentifier()), "sess-9");
    struct Case {
        const char* user;
        const char* password;
        int appIndex;
        int same;
    } cases[] = {
        {"JDOE", "Secret1", 2, 1},   // the user without regard to case
        {"jdoe", "Secret1", 2, 1},
        {"JDOE", "SECRET1", 2, 0},   // the password exactly
        {"jdoe", "Secret", 2, 0},
        {"jdoe", "Secret12", 2, 0},
        {"jdoe", "Secret1", 3, 0},   // another program
        {"jdo", "Secret1", 2, 0},
        {nullptr, "Secret1", 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client.HasSameLogin(c.user, c.password, c.appIndex), c.same)
            << (c.user ? c.user : "(null)") << "/" << c.password << "/" << c.appIndex;

    const std::string longText(200, 'q');
    client.SetSelfFilter(4, longText.c_str(), "two", nullptr, "four", "", "six", "seven", "eight");
    EXPECT_EQ(client.GetSelfFilterKind(), 4);
    // A text is cut to 120 characters, here from 200. A null text reads back as empty, and so does
    // index 8, one past the last of the eight.
    EXPECT_EQ(std::string(client.GetSelfFilterText(0)), std::string(120, 'q'));
    EXPECT_EQ(std::string(client.GetSelfFilterText(1)), "two");
    EXPECT_EQ(std::string(client.GetSelfFilterText(2)), "");
    EXPECT_EQ(std::string(client.GetSelfFilterText(7)), "eight");
    EXPECT_EQ(std::string(client.GetSelfFilterText(8)), "");

    for (uint32_t id : {5u, 7u, 5u}) {
        auto record = std::make_unique<CAudioFixedRecord>();
        record->SetJobId(id);
        client.m_records.push_back(std::move(record));
    }
    // Only the first match goes: 5, 7, 5 becomes 7, 5. The unknown id 99 below changes nothing.
    client.RemoveRecord(5);
    ASSERT_EQ(client.m_records.size(), 2u);
    EXPECT_EQ(client.m_records.front()->GetJobId(), 7u);
    client.RemoveRecord(99);
    EXPECT_EQ(client.m_records.size(), 2u);

    // Before a logon there are no rights.
    EXPECT_EQ(client.IsOptionAvailable(CT_DOCKETRY, 0, 0), 0);

    // The data block is freed when replaced (the sanitizer sees a leak
    // otherwise); the last one goes to the callback at the end.
    client.SetData(std::malloc(16));
    void* last = std::malloc(32);
    client.SetData(last);
    EXPECT_EQ(client.GetData(), last);
    // Set only now, so the first block was freed by the client itself; the callback gets the last
    // one when the client is destroyed on leaving the test.
    client.SetDisconnectCallback(OnDisconnect);
}

TEST(ThinClient, destructorHandsTheDataToTheCallback)
{
    // The client of the test above also ends in this callback, so the count must start again.
    g_callbacks = 0;
    void* data = std::malloc(8);
    {
        CThinClient client("sess-x", "jdoe", "Secret1", 2, 1001);
        client.SetData(data);
        client.SetDisconnectCallback(OnDisconnect);
    }
    // Exactly one call, made when the inner block ended; a second one would free the data twice.
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_EQ(g_callbackData, data);
}
