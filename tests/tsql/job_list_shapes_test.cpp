// The statement shapes of the database library and the job list, written
// as its statement builder writes them (blanks, aliases, "(null)", "%25s"
// ids, "%f" floats, OPTION (FAST 1)), run in the order of a job list run.
#include <gtest/gtest.h>

#include "tests/tsql/tsql_fixture.h"

namespace tsql_test {
namespace {

using Strings = std::vector<std::string>;

// Replays the SQL that a job list sends, from counting and selecting into a temporary table to the
// joined read, filters, updates and deletes. SetUp fills four jobs, one site and one user, and the
// expected strings all follow from those rows. Ids are right-aligned in 25 characters, so "d1"
// gets 23 blanks in front, and every id stored or compared must be built the same way. An id
// longer than 25 would make the unsigned subtraction wrap round.
std::string Id(const std::string& s) { return std::string(25 - s.size(), ' ') + s; }

class JobListShapes : public CatalogFixture {
protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        Run("CREATE TABLE SonvOnline..Aud_Online (JobId int IDENTITY (1,1) NOT NULL, DictatorId char (25) NOT NULL, "
            "DictatorSite int NULL, DateDictClosed datetime NULL, DateDictTZ smallint NULL, Priority tinyint NOT NULL, "
            "Length int NULL, Flags int NULL, Rate float NULL, CurrentAudioTableIndex int NOT NULL)");
        Run("CREATE TABLE SonvOnline..Site (UniqueId int IDENTITY (1,1) NOT NULL, Id char (25) NOT NULL)");
        Run("CREATE TABLE SonvUserConfig..VoiceUserBio (UserId char (25) NOT NULL, Site int NULL, LastName char (50) NULL)");
        Run("INSERT INTO SonvOnline..Site (Id) VALUES('" + Id("NORTH") + "')");
        Run("INSERT INTO SonvUserConfig..VoiceUserBio (UserId, Site, LastName) VALUES('" + Id("d1") + "', 1, 'Smith')");
        struct Job { const char* dictator; const char* site; const char* closed; int status; int length; };
        // JobId follows the order of this array, 1 to 4. Statuses 0 and 3 select jobs 1 to 3,
        // whose lengths add up to 180. The dates carry their own quotes so that (null) can be put
        // into the statement unquoted.
        const Job jobs[] = {
            {"d1", "1", "'01/05/2004 10:00:00'", 0, 30}, {"d1", "(null)", "'01/03/2004 09:00:00'", 0, 60},
            {"d2", "1", "'01/04/2004 08:00:00'", 3, 90}, {"d1", "1", "(null)", 1, 10},
        };
        for (const Job& j : jobs)
            Run("INSERT INTO SonvOnline..Aud_Online (DictatorId, DictatorSite, DateDictClosed, DateDictTZ, Priority, Length, "
                "Flags, Rate, CurrentAudioTableIndex) VALUES('" + Id(j.dictator) + "', " + j.site + ", " + j.closed +
                ", 60, 1, " + std::to_string(j.length) + ", (null), 1.500000, " + std::to_string(j.status) + ")");
    }
};

TEST_F(JobListShapes, aJobListRun) {
    const std::string where = "   WHERE  (  CurrentAudioTableIndex = 0  OR  CurrentAudioTableIndex = 3 )  ";
    EXPECT_EQ(Rows(" SELECT COUNT(JobId)    FROM SonvOnline..Aud_Online  " + where + "  "), Strings{"3"});
    EXPECT_EQ(Rows(" SELECT SUM(Length), COUNT(Length)    FROM SonvOnline..Aud_Online  " + where + "  "), Strings{"180|3"});
    // The limit holds for the session until it is set again, so it covers the SELECT INTO and must
    // be lifted before the joined read.
    Run("SET ROWCOUNT 2");
    Run("Select  JobId , DictatorId , DictatorSite , DateDictClosed INTO #4242  FROM SonvOnline..Aud_Online   "
        + where + " AND  DictatorId = '" + Id("d1") + "'    ORDER BY  DateDictClosed ASC OPTION (FAST 1)");
    Run("SET ROWCOUNT 0");
    // Job 2 has no site, so it finds no user either: that join needs both dictator and site to
    // match, and d1 alone is not enough. Dates print as days since 1900 and ticks of 1/300 second,
    // so 09:00 is 9 * 3600 * 300 = 9720000.
    EXPECT_EQ(Rows(
                  "Select  B.JobId , B.DateDictClosed , C.Id AS DictatorSiteId , D.LastName AS DictatorLastName   FROM #4242 B,"
                  "SonvOnline..Site C,SonvUserConfig..VoiceUserBio D   WHERE  B.DictatorSite *= C.UniqueId  AND  "
                  "B.DictatorId *= D.UserId  AND  B.DictatorSite *= D.Site    ORDER BY  B.DateDictClosed ASC"),
              (Strings{"2|D37987/9720000|NULL|NULL", "1|D37989/10800000|" + Id("NORTH") + "|Smith"}));
    Run("DROP TABLE #4242");
    EXPECT_EQ(session_->Execute("SELECT * FROM #4242").errorNumber, 208);
}

// With the bias of 60 minutes taken off, job 1 moves from 10:00 to 09:00, one second past the
// upper limit, and job 3 from 08:00 to 07:00, inside the range. The null date of job 4 never
// matches.
TEST_F(JobListShapes, filtersOfTheSearchLanguage) {
    // Dates typed in the job's own zone: the column shifted by its zone bias.
    EXPECT_EQ(Rows("Select  JobId  FROM SonvOnline..Aud_Online   WHERE  ((DateAdd(minute,  -DateDictTZ, DateDictClosed)) "
                   "BETWEEN '01/04/2004 00:00:00' AND '01/05/2004 08:59:59')  ORDER BY  JobId ASC"),
              Strings{"3"});
    EXPECT_EQ(Rows("Select  JobId  FROM SonvOnline..Aud_Online   WHERE  (DictatorId = '" + Id("D1") + "' OR "
                   "(DictatorId BETWEEN '" + Id("d2") + "' AND '" + Id("d3") + "'))  ORDER BY  JobId ASC"),
              (Strings{"1", "2", "3", "4"}));
    // Flags is null in every row, so the bit test is unknown and only IS NULL lets the rows
    // through.
    EXPECT_EQ(Rows("Select  JobId  FROM SonvOnline..Aud_Online   WHERE  ((Flags & 4) = 4)  OR  Flags IS NULL "),
              (Strings{"1", "2", "3", "4"}));
    EXPECT_EQ(Rows("Select  JobId  FROM SonvOnline..Aud_Online   WHERE  ( DictatorSite = 1 OR DictatorSite IS NULL OR DictatorSite = 0 )  "
                   "AND  SonvOnline..Aud_Online.Priority = 1  ORDER BY  JobId DESC"),
              (Strings{"4", "3", "2", "1"}));
}

TEST_F(JobListShapes, recordUpdatesIdentityAndDeletes) {
    Run("UPDATE SonvOnline..Aud_Online SET DictatorId='" + Id("d9") + "', DateDictClosed=(null), Priority=2, Rate=2.250000 "
        " WHERE JobId = 1");
    EXPECT_EQ(Rows("SELECT DictatorId, DateDictClosed, Rate FROM SonvOnline..Aud_Online WHERE JobId = 1"),
              Strings{Id("d9") + "|NULL|2.25"});
    // Flags must be set to 0 first, as null | 4 would stay null.
    Run(" UPDATE SonvOnline..Aud_Online  SET  Flags = 0 ,  Length = 5   WHERE  JobId = 2 ");
    Run(" UPDATE SonvOnline..Aud_Online  SET  Flags = Flags | 4   WHERE  JobId = 2 ");
    // Column names are compared without case, so this sets one column twice and is refused. The
    // check that follows shows Flags still at 4.
    EXPECT_EQ(session_->Execute("UPDATE SonvOnline..Aud_Online SET Flags = 1, flags = 2").errorNumber, 264);
    EXPECT_EQ(Rows("SELECT Flags FROM SonvOnline..Aud_Online WHERE JobId = 2"), Strings{"4"});
    Run("INSERT INTO SonvOnline..Aud_Online (DictatorId, DictatorSite, DateDictClosed, DateDictTZ, Priority, Length, Flags, "
        "Rate, CurrentAudioTableIndex) VALUES('" + Id("d5") + "', (null), (null), 0, 0, 0, (null), 0.000000, 7)");
    // The table now has five rows, and the value is repeated once for each.
    EXPECT_EQ(Rows("SELECT @@IDENTITY FROM SonvOnline..Aud_Online"), (Strings{"5", "5", "5", "5", "5"}));
    Run("DELETE FROM SonvOnline..Aud_Online  WHERE JobId=5 ");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM SonvOnline..Aud_Online"), Strings{"4"});
}

}  // namespace
}  // namespace tsql_test
