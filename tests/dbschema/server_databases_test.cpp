// The test server's five databases against the schema: every table answers
// through the remote database channel, its columns are declared as the
// schema gives them, the seed's rows are there with their audio, and a
// restart over the same folder keeps the data as it was.
#include "dbclient/schema_tables.h"
#include "rpcrt/rpc_runtime.h"
#include "rpc/remote_db_connection.h"
#include "support/testserver_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Compares the databases of a running test server with the schema and the seed, partly through the
// remote channel and partly by opening the SQLite files directly. The suite shares one server
// process, one folder and one database path, while each test gets its own connection from SetUp
// and gives it up in TearDown. Select runs a statement and joins its row blocks, and Count is
// built on it. The restart test stops and starts the shared server and leaves a row behind. The
// ServerSeed test stays apart from all this and runs the program to its end in a folder of its
// own.
constexpr unsigned kIntBind = 3;
// The tests read such a column as a C string, so the length given with this bind has to include
// the ending null.
constexpr unsigned kNtbStringBind = 11;

class ServerDatabases : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registry_ = new TestRegistryFolder;
        ASSERT_TRUE(registry_->Create("zav-dbschema-"));
        // StartServer reads dbDir_, so the path must be set before the first start. The restart
        // uses the same path again.
        dbDir_ = registry_->path() + "/db";
        server_ = new TestServerProcess;
        ASSERT_TRUE(StartServer(*server_));
    }
    static void TearDownTestSuite()
    {
        // The server is stopped before its registry folder object is deleted, because its
        // databases lie inside that folder.
        if (server_) server_->child.Stop(SIGTERM);
        delete server_;
        server_ = nullptr;
        delete registry_;
        registry_ = nullptr;
    }
    static bool StartServer(TestServerProcess& server)
    {
        // The seed is passed on every start, also over a folder that already holds data; the
        // restart test checks that it isn't loaded twice.
        return server.Start({"--db-dir", dbDir_, "--seed", ZAV_TEST_SOURCE_DIR "/testserver/seed/sample.sql"}, false);
    }

    void SetUp() override
    {
        // If the folder could not be created, server_ is still null and the test must stop here,
        // before Connect dereferences it.
        ASSERT_NE(server_, nullptr);
        Connect(*server_);
    }
    void TearDown() override { Disconnect(); }

    void Connect(TestServerProcess& server)
    {
        source_ = std::make_unique<CClientRpcConnection>(CClientRpcConnection::CLIENT_TYPE_MAIN_SERVER, nullptr,
                                                         nullptr, "0");
        PointAtTestServer(*source_, server, false, BareBonesRpcExceptionHandler);
        source_->SetRpcExceptionHandler(BareBonesRpcExceptionHandler);
        source_->SetRpcRetrySleep(1);
        // The binding must exist before the client registers. A fatal failure here during SetUp
        // keeps the test body from running, so the bodies use db_ without checking it.
        ASSERT_EQ(source_->CreateBinding(), 0);
        ASSERT_EQ(RegisterAtTestServer(*source_, server), 0);
        db_ = std::make_unique<CRemoteDBConnection>(source_.get());
    }
    void Disconnect()
    {
        // The remote handle is closed while the channel object and its binding still exist, and
        // db_ goes before source_, whose raw pointer it was given. The null checks and the reset
        // of h_ allow a second call, as when a test disconnects and TearDown follows.
        if (db_ && h_) db_->CloseConnection(&h_);
        h_ = 0;
        db_.reset();
        if (source_) source_->FreeBinding();
        source_.reset();
    }

    // Runs a select with the given binds and returns every row block's bytes
    // joined; false when the statement failed.
    bool Select(const std::string& sql, const std::vector<std::pair<unsigned, unsigned>>& binds, size_t rowSize,
                std::vector<unsigned char>* rows, long* count)
    {
        std::vector<unsigned> columns, types, lengths;
        for (size_t i = 0; i < binds.size(); ++i) {
            // Column numbers in the bind list start at 1.
            columns.push_back(unsigned(i + 1));
            types.push_back(binds[i].first);
            lengths.push_back(binds[i].second);
        }
        LONG outs[4] = {1, 1, 1, 1};
        long r = db_->DoSERB(&h_, sql.c_str(), DWORD(binds.size()), columns.data(), types.data(), lengths.data(),
                             &outs[0], &outs[1], &outs[2], &outs[3]);
        // A return of 0 is not enough: the third output value must be 1 as well before rows are
        // fetched.
        if (r != 0 || outs[2] != 1) {
            ADD_FAILURE() << sql << ": " << Message();
            return false;
        }
        *count = 0;
        rows->clear();
        // The guard bounds the loop at 1000 blocks of up to 50 rows, so a server that never
        // reports the end can't hang the test. Running out of blocks gives false.
        for (int guard = 0; guard < 1000; ++guard) {
            std::vector<unsigned char> block(rowSize * 50);
            LONG bytes = LONG(block.size()), got = 0;
            long status = db_->SelectNextNRows(&h_, &bytes, 50, block.data(), &got);
            // -2 marks the end of the rows and -1 a block that was delivered, so -1 is the normal
            // case here. Other values count as a failed fetch.
            if (status == -2) return true;
            if (status != -1) {
                ADD_FAILURE() << sql << ": fetch " << status;
                return false;
            }
            // The block has room for 50 rows, but only the first got rows were filled; the rest
            // must not reach the result. With 85-byte rows and got = 20, the first 1700 of 4250
            // bytes are kept.
            rows->insert(rows->end(), block.begin(), block.begin() + long(rowSize) * got);
            *count += got;
        }
        return false;
    }
    int32_t Count(const std::string& from)
    {
        std::vector<unsigned char> rows;
        long n = 0;
        // The argument is pasted behind FROM, so callers can append a WHERE clause. The result -1
        // can't be a real count, so a failed select also fails the caller's comparison.
        if (!Select("SELECT COUNT(*) FROM " + from, {{kIntBind, 4}}, 4, &rows, &n) || n != 1) return -1;
        int32_t v;
        // The value is copied out with memcpy because the bytes in the vector are not an int32_t
        // object.
        std::memcpy(&v, rows.data(), 4);
        return v;
    }
    std::string Message()
    {
        char text[512] = {};
        LONG number = 0;
        db_->GetErrorInformation(&h_, &number, text, sizeof text);
        return text;
    }

    static inline TestRegistryFolder* registry_ = nullptr;
    static inline TestServerProcess* server_ = nullptr;
    static inline std::string dbDir_;
    // Members are destroyed in reverse order, so source_ must stay declared before db_, which was
    // given a pointer to it.
    std::unique_ptr<CClientRpcConnection> source_;
    std::unique_ptr<CRemoteDBConnection> db_;
    DWORD h_ = 0;
};

TEST_F(ServerDatabases, EveryTableAnswersThroughTheChannel)
{
    for (int i = 0; i < DB_TABLE_COUNT; ++i) {
        SCOPED_TRACE(GlobalTableNames[i]);
        // An empty table is fine here; a failed statement gives -1 and is caught.
        EXPECT_GE(Count(GlobalTableNames[i]), 0);
    }
}

// The declared types, read from the database files themselves.
TEST_F(ServerDatabases, ColumnsHaveTheirDeclaredTypes)
{
    for (int i = 0; i < DB_TABLE_COUNT; ++i) {
        std::string qualified = GlobalTableNames[i];
        // SonvOnline.dbo.Aud_Online splits into the database SonvOnline, and so the file
        // SonvOnline.db, and the table Aud_Online.
        std::string database = qualified.substr(0, qualified.find('.'));
        std::string table = qualified.substr(qualified.rfind('.') + 1);
        SCOPED_TRACE(qualified);
        sqlite3* file = nullptr;
        // The server is still running on these files, so they are opened read-only.
        ASSERT_EQ(sqlite3_open_v2((dbDir_ + "/" + database + ".db").c_str(), &file, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // table_info gives one row per column in table order, with name, type and the not-null
        // flag in result columns 1 to 3. For an unknown table it gives no rows and no error, which
        // the check after the loop turns into a failure.
        ASSERT_EQ(sqlite3_prepare_v2(file, ("PRAGMA table_info(\"" + table + "\")").c_str(), -1, &st, nullptr),
                  SQLITE_OK);
        LPKPXSQLFIELDNODE nodes = GlobalTablePointers[i];
        int c = 0;
        for (; sqlite3_step(st) == SQLITE_ROW; ++c) {
            // Reaching the terminator here means that the database has more columns than the
            // schema, and reading on would leave the array.
            ASSERT_NE(nodes[c].name, nullptr);
            EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), nodes[c].name);
            std::string declared = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            std::string expected;
            switch (nodes[c].type) {
            // The node's length counts the ending null and the SQL type doesn't, so length 21 is
            // declared as char(20).
            case KPX_FT_CHAR: expected = "char(" + std::to_string(nodes[c].length - 1) + ")"; break;
            case KPX_FT_INT:
            case KPX_FT_INT2: expected = "int"; break;
            case KPX_FT_IDENTITY: expected = "INTEGER"; break;  // the engine's form of IDENTITY
            case KPX_FT_DATETIME: expected = "datetime"; break;
            case KPX_FT_IMAGE: expected = "image"; break;
            case KPX_FT_FLOAT: expected = "float"; break;
            case KPX_FT_TINYINT: expected = "tinyint"; break;
            case KPX_FT_SMALLINT: expected = "smallint"; break;
            }
            // Both sides are lowered because the case of a type name doesn't matter. tolower needs
            // a value in the range of unsigned char, hence the inner cast.
            for (char& ch : declared) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            for (char& ch : expected) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(declared, expected) << nodes[c].name;
            bool notNull = sqlite3_column_int(st, 3) != 0;
            // An identity column must be declared not null whatever its attributes say.
            bool nullable = nodes[c].type != KPX_FT_IDENTITY && KpxCreatedNullable(nodes[c].attributes);
            EXPECT_EQ(notNull, !nullable) << nodes[c].name;
        }
        EXPECT_EQ(nodes[c].name, nullptr) << "columns missing";
        sqlite3_finalize(st);
        sqlite3_close(file);
    }
}

TEST_F(ServerDatabases, SeedRowsAreThere)
{
    EXPECT_EQ(Count("SonvOnline.dbo.Aud_Online"), 320);
    EXPECT_EQ(Count("SonvOffline.dbo.Aud_Purged"), 60);
    EXPECT_EQ(Count("SonvOffline.dbo.Aud_Purged WHERE CurrentAudioTableIndex = 5"), 60);
    // State 5 is left out because the purged table holds it. With more than 40 rows in each of
    // seven states, at least 287 of the 320 jobs are accounted for.
    for (int state : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_GT(Count("SonvOnline.dbo.Aud_Online WHERE CurrentAudioTableIndex = " + std::to_string(state)), 40)
            << state;
    EXPECT_EQ(Count("SonvUserConfig.dbo.AdminGroup"), 9);
    EXPECT_EQ(Count("SonvUserConfig.dbo.Report"), 9);
    EXPECT_EQ(Count("SonvUserConfig.dbo.ReportPrivilegeMap"), 2);
    // The "<Default>" rows the library looks up.
    EXPECT_EQ(Count("SonvUserConfig.dbo.Site WHERE Name = '<Default>'"), 1);
    EXPECT_EQ(Count("SonvUserConfig.dbo.VoiceUserBio WHERE UserId = '9999999999' AND LastName = '<Default>' AND "
                    "FirstName = '<Default>'"),
              1);
    EXPECT_EQ(Count("SonvUserConfig.dbo.VoiceUserProfile WHERE ProfileName = '<Default>' AND IsPersonalized = 0 "
                    "AND SitePointer = 2"),
              1);
    EXPECT_EQ(Count("SonvUserConfig.dbo.Keypad WHERE Name = '<Default>' AND P_Site = 2"), 5);
    EXPECT_EQ(Count("SonvUserConfig.dbo.PromptLibrary WHERE Type = 1 AND Name = '<Default>'"), 1);
    EXPECT_EQ(Count("SonvSystemConfig.dbo.VoicePath WHERE Name = '<Default>'"), 1);

    // The logon's users and groups, with the logon's ids.
    std::vector<unsigned char> rows;
    long n = 0;
    // A row is 34 bytes without padding: the id at 0, the user id at 4 with 26 bytes, the group at
    // 30. The second row starts at 34, so its group is at 64. ORDER BY makes sure that jdoe, with
    // id 1, comes first.
    ASSERT_TRUE(Select("SELECT UniqueId, UserId, AdminGroupPointer FROM SonvUserConfig.dbo.VoiceUserBio "
                       "WHERE UserId = 'jdoe' OR UserId = 'asmith' ORDER BY UniqueId",
                       {{kIntBind, 4}, {kNtbStringBind, 26}, {kIntBind, 4}}, 34, &rows, &n));
    // The row count is asserted before the fixed offsets are read, since fewer rows would put them
    // past the vector's end.
    ASSERT_EQ(n, 2);
    int32_t id, group;
    std::memcpy(&id, &rows[0], 4);
    std::memcpy(&group, &rows[30], 4);
    EXPECT_EQ(id, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(&rows[4]), "jdoe");
    EXPECT_EQ(group, 7);
    std::memcpy(&group, &rows[34 + 30], 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(&rows[34 + 4]), "asmith");
    EXPECT_EQ(group, 9);
    ASSERT_TRUE(Select("SELECT Name FROM SonvUserConfig.dbo.AdminGroup WHERE UniqueId = 7", {{kNtbStringBind, 21}}, 21,
                       &rows, &n));
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(rows.data()), "Physicians");
    ASSERT_TRUE(Select("SELECT Id FROM SonvUserConfig.dbo.Site WHERE UniqueId = 1", {{kNtbStringBind, 26}}, 26, &rows,
                       &n));
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(rows.data()), "MAIN");
}

TEST_F(ServerDatabases, OnlineJobsHaveRealAudio)
{
    std::vector<unsigned char> rows;
    long n = 0;
    ASSERT_TRUE(Select("SELECT JobId, AudioFilePath FROM SonvOnline.dbo.Aud_Online ORDER BY JobId",
                       {{kIntBind, 4}, {kNtbStringBind, 81}}, 85, &rows, &n));
    // Without this check an empty result would skip the loop and pass.
    ASSERT_EQ(n, 320);
    for (long r = 0; r < n; ++r) {
        // Each row is 4 bytes of JobId and 81 of text, so the name of row r starts at r * 85 + 4.
        // It is taken relative to the audio folder under the database folder.
        std::string name = reinterpret_cast<const char*>(&rows[size_t(r) * 85 + 4]);
        std::ifstream wave(dbDir_ + "/audio/" + name, std::ios::binary);
        char head[12] = {};
        ASSERT_TRUE(wave.read(head, sizeof head)) << name;
        EXPECT_EQ(std::string(head, 4), "RIFF");
        // Bytes 4 to 7 of a wave file hold a size, so they are skipped and the form type is read
        // at byte 8. The lengths are given because the tags have no ending null.
        EXPECT_EQ(std::string(head + 8, 4), "WAVE");
    }
}

TEST_F(ServerDatabases, RestartKeepsTheData)
{
    Disconnect();
    // A row the seed does not have; a second start must neither drop it nor
    // load the seed again.
    Connect(*server_);
    ASSERT_GE(Count("SonvUserConfig.dbo.Site"), 4);
    DWORD& h = h_;
    ASSERT_EQ(db_->SetCommand(&h, "INSERT INTO SonvUserConfig.dbo.SiteVisibility (P_Site, P_CanSeeSite) VALUES (4, 1)"),
              0);
    ASSERT_EQ(db_->Exec(&h), 0) << Message();
    // The results are read until none is left, so the insert is finished before the connection is
    // closed.
    while (db_->Results(&h) == 1) {
    }
    // The client disconnects first, because closing the remote handle needs a server that still
    // answers.
    Disconnect();
    server_->child.Stop(SIGTERM);
    ASSERT_TRUE(StartServer(*server_));
    Connect(*server_);
    // Three rows are the seed's two and the one inserted above, so neither a lost row nor a
    // repeated seed would give this number.
    EXPECT_EQ(Count("SonvUserConfig.dbo.SiteVisibility"), 3);
    EXPECT_EQ(Count("SonvOnline.dbo.Aud_Online"), 320);
}

}  // namespace

namespace {

// Runs the server program to its end (bounded); its exit status and what it
// wrote.  The arguments are apart by blanks.
int RunServer(const std::string& arguments, std::string* output)
{
    std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port", "0"};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) argv.push_back(word);
    return RunProgram(argv, 60000, output);
}

TEST(ServerSeed, AFailingBatchStopsTheServerWithItsLine)
{
    TestRegistryFolder folder;
    ASSERT_TRUE(folder.Create("zav-dbseed-"));
    const std::string seed = folder.path() + "/bad.sql";
    std::ofstream(seed) << "INSERT INTO SonvUserConfig.dbo.SiteVisibility (P_Site, P_CanSeeSite) VALUES (1, 2)\n"
                           "GO\n"
                           "INSERT INTO SonvUserConfig.dbo.SiteVisibility (P_Site, NoSuchColumn) VALUES (1, 2)\n";
    std::string output;
    EXPECT_EQ(RunServer("--db-dir " + folder.path() + "/db --seed " + seed, &output), 1);
    EXPECT_NE(output.find(seed + ":3: error 207"), std::string::npos) << output;
    // The output is emptied between runs so that text from an earlier run can't satisfy the next
    // search.
    output.clear();
    // A wrong set of arguments ends with status 2, while a seed that can't be read or executed
    // ends with 1.
    EXPECT_EQ(RunServer("--seed " + seed, &output), 2);
    EXPECT_NE(output.find("need --db-dir"), std::string::npos) << output;
    output.clear();
    // A database folder of its own keeps what the first run left behind out of this case.
    EXPECT_EQ(RunServer("--db-dir " + folder.path() + "/db2 --seed " + folder.path() + "/missing.sql", &output), 1);
    EXPECT_NE(output.find("cannot read the seed file"), std::string::npos) << output;
}

}  // namespace
