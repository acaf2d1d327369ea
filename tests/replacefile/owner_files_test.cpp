// Files that hold patient data keep to their owner: list exports get what
// the umask gives a new file, the skipped jobs' print file follows no link
// planted at its name, and the program's own caches and downloads are mode
// 0600 in folders of mode 0700 whatever the umask.
#include <gtest/gtest.h>

#include "dbclient/tables.h"
#include "joblist/skipped_jobs_query.h"
#include "support/listen_support.h"
#include "support/scoped_env.h"
#include "replace_file_support.h"
#include "ui/list_export.h"

#include <sys/stat.h>

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

TEST(OwnerFiles, listExportsGetWhatTheUmaskGivesAndAReplacedOneKeepsItsMode)
{
    struct Case {
        mode_t umaskValue;
        mode_t expected;
    };
    for (const Case c : {Case{077, 0600}, Case{022, 0644}, Case{002, 0664}}) {
        ScratchFolder dir;
        const std::string path = dir.Path() + "/DocketryAccessAudit.CSV";
        {
            ScopedUmask mask(c.umaskValue);
            ASSERT_EQ(WriteExportFile(path.c_str(), {"Who,MRN", "Smith,123"}), 0u);
        }
        EXPECT_EQ(ModeOf(path), c.expected) << "umask " << std::oct << c.umaskValue;
        EXPECT_EQ(ReadWhole(path), "Who,MRN\r\nSmith,123\r\n");
        // Written again under another umask: the file keeps the mode it has.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        {
            ScopedUmask mask(0);
            ASSERT_EQ(WriteExportFile(path.c_str(), {"Who,MRN"}), 0u);
        }
        EXPECT_EQ(ModeOf(path), 0640u);
        EXPECT_EQ(ReadWhole(path), "Who,MRN\r\n");
        EXPECT_TRUE(PartFilesIn(dir.Path()).empty());
    }
}

TEST(OwnerFiles, aLinkPlantedAtThePrintFilesNameIsNotFollowed)
{
    ScratchFolder dir;
    ScopedEnv appData("APPDATA", dir.Path());
    const std::string path = SkippedJobsPrintPath().GetString();
    ASSERT_EQ(path, dir.Path() + "/Orvanta/Docketry/_skippedjobs.csv");
    const std::string folder = dir.Path() + "/Orvanta/Docketry";
    EXPECT_EQ(ModeOf(folder), 0700u) << "the folder holds dictations";
    // Links at the print file's name and at the name an older writer used
    // beside it point at files that are not the program's to write.
    const std::string victim = dir.Path() + "/victim", other = dir.Path() + "/other";
    ASSERT_TRUE(WriteWholeFile(victim, "not yours"));
    ASSERT_TRUE(WriteWholeFile(other, "nor this"));
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), (path + ".new").c_str()), 0);
    ASSERT_EQ(WriteExportFile(path.c_str(), {"SEQ#,User,Job,Date/Time,Description", "1,smith,20011,x,y"}), 0u);
    EXPECT_EQ(ReadWhole(victim), "not yours");
    EXPECT_EQ(ReadWhole(other), "nor this");
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadWhole(path), "SEQ#,User,Job,Date/Time,Description\r\n1,smith,20011,x,y\r\n");
    EXPECT_TRUE(PartFilesIn(folder).empty());
}

TEST(OwnerFiles, theRowCacheIsTheOwnersAloneWhateverTheUmask)
{
    ScratchFolder dir;
    ScopedEnv cacheHome("XDG_CACHE_HOME", dir.Path());
    // A cache folder made open by someone else's umask is closed again.
    const std::string folder = dir.Path() + "/orvanta/DBCACHE";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ScopedUmask mask(0);
    CSiteTable site;
    site.SetWhere(" WHERE UniqueId = 7 ");
    _SiteFixedRecord record{};
    record.UniqueId = 7;
    ASSERT_EQ(site.WriteSingleToCache(&record, sizeof record), 0);
    ASSERT_EQ(site.WriteSingleToCache(&record, sizeof record), 0);  // and replaced
    const std::string name = site.CacheFileName().GetString();
    EXPECT_EQ(ModeOf(name), 0600u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_TRUE(PartFilesIn(folder).empty());
}

}  // namespace

TEST_F(ListenTest, aDownloadIsItsOwnersAloneWhateverTheUmask)
{
    // A Listen folder made open earlier (before this program made it) is
    // closed to others by the next download.
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
    const mode_t saved = ::umask(0);
    const std::vector<DWORD> jobs = {20011, testdb::DemoManifest::kNotesJob};
    for (DWORD id : jobs) host_.rows.push_back({id, StatusOf(id), true});
    CListenCommands commands(host_, &rpc_);
    commands.OnJobDownload();
    ::umask(saved);
    ASSERT_TRUE(host_.status);
    EXPECT_EQ(host_.status->Successes(), 2);
    for (DWORD id : jobs) {
        EXPECT_EQ(ReadBytes(WavePath(id)), ServerAudio(id)) << id;
        EXPECT_EQ(ModeOf(WavePath(id)), 0600u) << id;
    }
    EXPECT_EQ(ModeOf(folder_), 0700u);
    EXPECT_TRUE(PartFilesIn(folder_).empty());
}
