// Image columns in memory and by file (0 bytes, 4 KiB, 1 MiB) over the
// main interface, the refusal of text writes through the tunnel, a write
// with no row selected, a value that cannot be read told from an empty one,
// and the one-record cache on disk.
#include "dbexec/exec_fixture.h"

#include "dbclient/remote_db_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::vector<unsigned char> Bytes(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * 131 + 7) ^ (i >> 9));
    return v;
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BlobTest : public ExecTest {
protected:
    // A sticky note row of its own for job 77.
    void NewNote(CDBConnection& c)
    {
        CStickyNoteTable notes;
        notes.DeleteTable(&c);
        _StickyNoteFixedRecord r{};
        r.JobId = 77;
        ASSERT_EQ(notes.Insert(&c, &r), 1);
    }
};

TEST_F(BlobTest, InMemoryAndByFile)
{
    CDBConnection sel(client_.pool()), wr(client_.pool());
    NewNote(sel);
    const std::string where = " WHERE JobId = 77 ";
    for (size_t size : {size_t(0), size_t(4096), size_t(1) << 20}) {
        SCOPED_TRACE(size);
        const std::vector<unsigned char> data = Bytes(size);
        CStickyNoteTable notes;
        ASSERT_EQ(notes.WriteBLOB(&sel, &wr, where.c_str(), data.data(), long(size)), 1);
        notes.SetWhere(where.c_str());
        long length = -1;
        ASSERT_EQ(notes.GetBlobSize(&sel, &length), 1);
        EXPECT_EQ(length, long(size));
        long got = -1;
        void* back = notes.ReadBLOB(&sel, 0, &got);
        if (size == 0) {
            EXPECT_EQ(back, nullptr);
            EXPECT_EQ(got, 0);
        } else {
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(got, long(size));
            EXPECT_EQ(std::memcmp(back, data.data(), size), 0);
        }
        std::free(back);

        // By file, in blocks: the file into the database, then back out.
        const std::string in = server_->dir() + "/in.bin", out = server_->dir() + "/out.bin";
        {
            std::ofstream f(in, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(size));
        }
        notes.WriteBLOB(&sel, &wr, where.c_str(), "", 0);
        long block = 1000, status = 9, os = 9;
        ASSERT_EQ(notes.WriteBLOB(in.c_str(), &sel, &wr, nullptr, &block, &status, &os), 1) << status;
        EXPECT_EQ(block, long(size));
        EXPECT_EQ(status, 0);
        block = 0;
        ASSERT_EQ(notes.ReadBLOB(out.c_str(), &sel, nullptr, &block, &status, &os), 1) << status;
        EXPECT_EQ(block, long(size));
        EXPECT_EQ(FileBytes(out), data);
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    }
    // The failures by their status words.
    CStickyNoteTable notes;
    long block = 0, status = 0, os = 0;
    EXPECT_EQ(notes.ReadBLOB((server_->dir() + "/x.bin").c_str(), &sel, nullptr, &block, &status, &os), 0);
    EXPECT_EQ(status, KPXSQL_NO_WHERE);
    EXPECT_EQ(notes.WriteBLOB((server_->dir() + "/none.bin").c_str(), &sel, &wr, nullptr, &block, &status, &os), 0);
    EXPECT_EQ(status, KPXSQL_FILE_FAILED);
    EXPECT_EQ(os, ENOENT);
    CSiteTable noImage;
    noImage.SetWhere(" WHERE UniqueId = 1 ");
    EXPECT_EQ(noImage.ReadBLOB((server_->dir() + "/x.bin").c_str(), &sel, nullptr, &block, &status, &os), 0);
    EXPECT_EQ(status, KPXSQL_NO_IMAGE);
    long size = 5;
    EXPECT_EQ(noImage.GetBlobSize(&sel, &size), 1);
    EXPECT_EQ(size, 0);
    // No row selected: a lost note must not look saved.
    EXPECT_EQ(notes.WriteBLOB(&sel, &wr, " WHERE JobId = 78 ", "x", 1), 0);
    // A value that cannot be read is no empty value: size says which.
    struct ReadCase {
        const char* what;
        CKPXSQLTable* table;
        const char* where;
        long size;
    } reads[] = {
        {"no row", &notes, " WHERE JobId = 78 ", 0},
        {"a where the server refuses", &notes, " WHERE NoSuchColumn = 1 ", -1},
        {"no image column", &noImage, " WHERE UniqueId = 1 ", -1},
    };
    for (const ReadCase& r : reads) {
        SCOPED_TRACE(r.what);
        long got = 99;
        void* back = r.table->ReadBLOB(&sel, r.where, 0, &got);
        EXPECT_EQ(back, nullptr);
        std::free(back);
        EXPECT_EQ(got, r.size);
    }
    CStickyNoteTable noWhere;
    long got = 99;
    EXPECT_EQ(noWhere.ReadBLOB(&sel, 0, &got), nullptr);
    EXPECT_EQ(got, -1);
}

// A server of its own, which the test stops half-way through a read.
class BlobServerGoneTest : public ExecServerTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartServer("zav-dbexec-gone-", ExecServerOptions{})); }
};

// The value is selected, then the server goes: the reads that follow fail
// as calls, and their failure is never counted as bytes of the value.
TEST_F(BlobServerGoneTest, aReadWhoseCallFailsGivesNoBytes)
{
    CDBConnection sel(client_.pool()), wr(client_.pool());
    CStickyNoteTable notes;
    notes.DeleteTable(&sel);
    _StickyNoteFixedRecord r{};
    r.JobId = 77;
    ASSERT_EQ(notes.Insert(&sel, &r), 1);
    const std::vector<unsigned char> data = Bytes(50);
    ASSERT_EQ(notes.WriteBLOB(&sel, &wr, " WHERE JobId = 77 ", data.data(), long(data.size())), 1);
    const std::string select = std::string("SELECT ") + notes.GetColumnName(0, notes.FindBLOBIndex()) + " FROM " +
                               notes.GetTableName(0) + " WHERE JobId = 77 ";
    ASSERT_TRUE(sel.Cmd(select.c_str()));
    ASSERT_EQ(sel.SQLExec(), 1);
    sel.Results();
    server_->Stop();
    std::vector<unsigned char> buffer(4096, 0xA5);
    EXPECT_LE(sel.ReadText(buffer.data(), long(buffer.size())), 0);
    sel.Cancel();
}

TEST_F(BlobTest, TheTunnelRefusesTextWrites)
{
    ExecClient tunnel;
    ASSERT_TRUE(tunnel.Connect(*server_, true));
    {
        CDBConnection sel(tunnel.pool()), wr(tunnel.pool());
        NewNote(sel);
        CStickyNoteTable notes;
        EXPECT_EQ(notes.WriteBLOB(&sel, &wr, " WHERE JobId = 77 ", "note", 4), 0);
        auto* rpc = static_cast<CDBRPCConnection*>(wr.GetProxyConnection());
        EXPECT_EQ(rpc->GetSession()->GetLastChannelStatus(), -334);
    }
    tunnel.Disconnect();
}

TEST_F(ExecTest, RowCacheKeepsOneRecordPrivately)
{
    const std::string cache = server_->dir() + "/cache";
    CSiteTable site;
    site.SetWhere(" WHERE Id = 'O''Neil/../x' ");
    _SiteFixedRecord r{};
    r.UniqueId = 42;
    std::strcpy(r.Name, "secret");
    EXPECT_EQ(site.LoadSingleFromCache(&r, sizeof r), KPXSQL_NOT_FOUND) << "nothing written yet";
    ASSERT_EQ(site.WriteSingleToCache(&r, sizeof r), 0);
    const std::string name = site.CacheFileName().GetString();
    EXPECT_EQ(name.rfind(cache + "/orvanta/DBCACHE/", 0), 0u) << name;
    EXPECT_EQ(name.find("'"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((cache + "/orvanta/DBCACHE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    _SiteFixedRecord back{};
    ASSERT_EQ(site.LoadSingleFromCache(&back, sizeof back), 0);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    // Another WHERE text meets another file.
    CSiteTable other;
    other.SetWhere(" WHERE Id = 'O''Neil/../y' ");
    EXPECT_EQ(other.LoadSingleFromCache(&back, sizeof back), KPXSQL_NOT_FOUND);
    // A short file is a miss; a link is not followed.
    {
        std::ofstream f(name, std::ios::binary | std::ios::trunc);
        f << "short";
    }
    EXPECT_EQ(site.LoadSingleFromCache(&back, sizeof back), KPXSQL_NOT_FOUND);
    ::unlink(name.c_str());
    ASSERT_EQ(::symlink((server_->dir() + "/statements.log").c_str(), name.c_str()), 0);
    EXPECT_EQ(site.LoadSingleFromCache(&back, sizeof back), KPXSQL_NOT_FOUND);
    EXPECT_EQ(site.WriteSingleToCache(&r, sizeof r), 0) << "written beside and renamed over the link";
    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

}  // namespace
