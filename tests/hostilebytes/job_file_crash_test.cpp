// A job file that ordinary edits have brought to its sub-chunk limit stays
// usable through any number of kill -9 during job-data updates: it always
// opens, its audio and notes keep their bytes, its job data is one of the
// versions written whole, the next edit leaves it consistent, and the count
// of sub-chunks does not creep.  A file that older edits left past the limit
// is repaired by recovery without losing what was recorded.
//
// The kill loop runs 40 rounds (at most 60 s); ZAV_CRASH_ROUNDS=<n> runs n
// rounds with no time limit (the long run).
#include "audio/wave_editor.h"
#include "audio/wave_file.h"
#include "support/wave_fixture.h"
#include "support/tied_spawn.h"

#include <chrono>
#include <csignal>
#include <random>
#include <set>

namespace {

class JobFileCrashTest : public WaveTest {
protected:
    static std::string Chunk(const std::string& path, const std::string& id)
    {
        const std::string b = Bytes(path);
        for (const RiffChunk& c : Chunks(b))
            if (c.id == id)
                return b.substr(c.header + 8, c.size);
        return "<no " + id + ">";
    }

    static std::string JobData(const std::string& path)
    {
        CZAVWaveFile wave;
        CZAVWaveChunk chunk;
        if (wave.GetChunkFromFile(path.c_str(), "VORN", &chunk) != 0)
            return "<unreadable: " + std::string(wave.GetLastErrorString().GetString()) + ">";
        return std::string(chunk.GetChunkData(), static_cast<size_t>(chunk.GetChunkDataSize()));
    }

    static std::string Lines(const std::string& first, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += first + "LINE" + std::to_string(i) + "=value " + std::to_string(i * 7) + "\r\n";
        return text;
    }

    // A job file brought to `subChunks` sub-chunks by ordinary edits: job
    // data and a note replaced by versions of new sizes keep their older
    // versions under generated names.
    std::string FullJobFile(size_t subChunks)
    {
        std::string path = MakeTone("job.wav", "20");
        CZAVWaveFile wave;
        std::string text = Lines("JOB", 3);
        EXPECT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size())), 0);
        std::string note = "A note";
        EXPECT_EQ(wave.AddChunkToFile(path.c_str(), "NOTE", note.data(), static_cast<long>(note.size())), 0);
        // Until it holds that many with the job data last, as job files have it.
        for (int i = 0; i < 200 && (Ids(path).size() + 1 < subChunks || Ids(path).back() != "VORN"); ++i) {
            const bool vorn = i % 2 == 0;
            std::string& t = vorn ? text : note;
            t += vorn ? "ADDED" + std::to_string(i) + "=x\r\n" : " and more";
            EXPECT_EQ(wave.AddChunkToFile(path.c_str(), vorn ? "VORN" : "NOTE", t.data(), static_cast<long>(t.size())),
                      0)
                << wave.GetLastErrorString().GetString();
        }
        if (Ids(path).size() + 1 == subChunks) {
            // A longer version of the last chunk keeps the space of the old
            // one as free space before it: one sub-chunk more.
            text += "LONGER=yes\r\n";
            EXPECT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size())), 0);
        }
        return path;
    }

    static std::string Joined(const std::string& path)
    {
        std::string all;
        for (const RiffChunk& c : Chunks(Bytes(path)))
            all += c.id + "(" + std::to_string(c.size) + ") ";
        return all;
    }

    static std::vector<std::string> Ids(const std::string& path)
    {
        std::vector<std::string> ids;
        for (const RiffChunk& c : Chunks(Bytes(path)))
            ids.push_back(c.id);
        return ids;
    }
};

TEST_F(JobFileCrashTest, killsDuringJobDataUpdatesNeverLockAFileAtItsLimit)
{
    std::string path = FullJobFile(48);
    const size_t start = Ids(path).size();
    ASSERT_EQ(start, 48u) << "ordinary edits bring the file to 48 sub-chunks";
    ASSERT_EQ(Ids(path).back(), "VORN");
    const std::string audio = Chunk(path, "data");
    const std::string note = Chunk(path, "NOTE");
    ASSERT_GT(audio.size(), 300000u);

    // Versions of every kind: into the free space, longer than it, the same
    // size as the one before.
    const std::vector<std::string> texts = {Lines("FIRST", 60), Lines("S", 8), Lines("THIRD", 60),
                                            Lines("FOURTH", 90), Lines("F", 2)};
    std::set<std::string> written = {JobData(path)};
    for (const auto& t : texts)
        written.insert(t);

    const char* long_run = std::getenv("ZAV_CRASH_ROUNDS");
    const int rounds = long_run ? std::atoi(long_run) : 40;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(long_run ? 1000000 : 60);
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> delayMicros(100, 20000);
    int round = 0;
    size_t most = 0;
    for (; round < rounds && std::chrono::steady_clock::now() < until; ++round) {
        pid_t child = ForkTied();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Updates without end, from whatever state the last kill left.
            for (unsigned i = static_cast<unsigned>(round);; ++i) {
                const std::string& text = texts[i % texts.size()];
                CZAVWaveFile wave;
                const long status =
                    wave.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size()));
                if (status != 0)
                    _exit(static_cast<int>(-status % 256)); // the status without its sign
            }
        }
        // A random moment to kill at: the delay picks where the kill lands,
        // and whatever the update had done by then is checked below.
        usleep(static_cast<useconds_t>(delayMicros(random)));
        kill(child, SIGKILL);
        int wstatus = 0;
        ASSERT_EQ(waitpid(child, &wstatus, 0), child);
        ASSERT_TRUE(WIFSIGNALED(wstatus)) << "round " << round << ": an update failed (status -"
                                          << WEXITSTATUS(wstatus) << " modulo 256)";
        // It opens, for the editor as for the chunk object.
        CZAVWaveObject2 editor;
        ASSERT_EQ(editor.DoesChunkExist(path.c_str(), "NOTE"), 0)
            << "round " << round << ": " << editor.GetLastErrorString().GetString();
        most = std::max(most, Ids(path).size());
        ASSERT_LE(Ids(path).size(), 49u) << "round " << round;
        const std::string now = JobData(path);
        ASSERT_TRUE(written.count(now)) << "round " << round << ": job data of " << now.size() << " bytes";
        ASSERT_TRUE(Chunk(path, "data") == audio) << "round " << round << ": the audio changed";
        ASSERT_EQ(Chunk(path, "NOTE"), note) << "round " << round;
        if (round % 4 == 3) {
            // The user's next edit just works and leaves the file whole.
            CZAVWaveFile wave;
            const std::string& text = texts[static_cast<size_t>(round) % texts.size()];
            ASSERT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", text.data(), static_cast<long>(text.size())), 0)
                << "round " << round << ": " << wave.GetLastErrorString().GetString();
            EXPECT_EQ(editor.VerifyFile(path.c_str()), 0)
                << "round " << round << ": " << editor.GetLastErrorString().GetString();
            EXPECT_EQ(JobData(path), text);
            EXPECT_LE(Ids(path).size(), start) << "round " << round << ": left-overs are taken back: " << Joined(path);
        }
    }
    EXPECT_GE(round, std::min(rounds, 20));
    RecordProperty("kill_rounds", round);
    RecordProperty("most_sub_chunks", static_cast<int>(most));
    // After all of it, one edit leaves the file consistent with no more
    // sub-chunks than it started with.
    CZAVWaveFile wave;
    ASSERT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", texts[1].data(), static_cast<long>(texts[1].size())), 0)
        << wave.GetLastErrorString().GetString();
    EXPECT_EQ(JobData(path), texts[1]);
    EXPECT_LE(Ids(path).size(), start);
    ExpectConsistent(path);
    EXPECT_TRUE(Chunk(path, "data") == audio);
    EXPECT_EQ(Chunk(path, "NOTE"), note);
    int status = -1;
    Run({"soxi", "-s", path}, &status);
    EXPECT_EQ(status, 0) << "soxi refused the file";
}

TEST_F(JobFileCrashTest, theNextEditTakesBackWhatAKillLeft)
{
    const std::string fresh = "JOBID=42\r\nNEWEST=yes\r\n";
    struct Case {
        const char* what;
        bool declared;    // the RIFF size takes the appended version in
        bool oldIsFree;   // the old version was turned into free space
        bool freeBehind;  // free space stands behind the new version
    };
    const std::vector<Case> cases = {
        {"new version behind the RIFF end", false, false, false},
        {"both versions inside the RIFF chunk", true, false, false},
        {"old version already free space", true, true, false},
        {"free space behind the new version", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = FullJobFile(48);
        const size_t start = Ids(path).size();
        ASSERT_EQ(start, 48u);
        const std::string audio = Chunk(path, "data");
        const std::string note = Chunk(path, "NOTE");
        const std::string old = JobData(path);
        std::string b = Bytes(path);
        const RiffChunk last = Chunks(b).back();
        ASSERT_EQ(last.id, "VORN");
        const std::string newer = "JOBID=41\r\n";
        if (c.freeBehind) {
            // The new version took the free space before the old one, and
            // free space behind it covers the rest and the old version.
            const RiffChunk free = Chunks(b)[Chunks(b).size() - 2];
            ASSERT_EQ(free.id, "JUNK");
            ASSERT_GE(free.size, newer.size() + 8);
            const size_t rest = free.header + 8 + newer.size();
            b.replace(free.header, 8 + newer.size(),
                      "VORN" + std::string(1, static_cast<char>(newer.size())) + std::string(3, '\0') + newer);
            b.replace(rest, 4, "JUNK");
            PutLE32(b, rest + 4, static_cast<uint32_t>(b.size() - rest - 8));
        } else {
            if (c.oldIsFree)
                b.replace(last.header, 4, "JUNK");
            b += "VORN" + std::string(1, static_cast<char>(newer.size())) + std::string(3, '\0') + newer;
        }
        if (c.declared)
            PutLE32(b, 4, static_cast<uint32_t>(b.size() - 8));
        WriteBytes(path, b);

        CZAVWaveObject2 editor;
        ASSERT_EQ(editor.DoesChunkExist(path.c_str(), "VORN"), 0) << editor.GetLastErrorString().GetString();
        const std::string now = JobData(path);
        EXPECT_TRUE(now == old || now == newer);
        if (!c.declared) {
            EXPECT_EQ(editor.VerifyFile(path.c_str()), -497) << "the check still reports the tail";
        }
        CZAVWaveFile wave;
        ASSERT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", fresh.data(), static_cast<long>(fresh.size())), 0)
            << wave.GetLastErrorString().GetString();
        EXPECT_EQ(JobData(path), fresh);
        EXPECT_EQ(editor.VerifyFile(path.c_str()), 0) << editor.GetLastErrorString().GetString();
        EXPECT_LE(Ids(path).size(), start) << "no sub-chunk more than before the interrupted update";
        EXPECT_TRUE(Chunk(path, "data") == audio);
        EXPECT_EQ(Chunk(path, "NOTE"), note);
        ExpectConsistent(path);
    }
}

TEST_F(JobFileCrashTest, recoveryRepairsAFilePastTheLimit)
{
    struct Case {
        const char* what;
        std::vector<std::string> extra; // codes of the sub-chunks added behind the note
        const char* jobData;            // how the job data must begin afterwards
    };
    // Each added chunk is 8 bytes of data; "VORN" ones carry "v" and their
    // place among the added chunks.
    std::vector<std::string> exes;
    for (int i = 0; i < 46; ++i)
        exes.push_back(i < 10 ? "EX" + std::to_string(i) + " " : "EX" + std::to_string(i));
    auto with = [&](std::vector<std::string> v, std::initializer_list<std::string> tail) {
        v.insert(v.end(), tail);
        return v;
    };
    const std::vector<Case> cases = {
        // What interrupted updates used to leave: free space twice and both
        // versions of the job data (52 sub-chunks).
        {"left-overs", with(exes, {"JUNK", "JUNK", "VORN", "VORN"}), "v49"},
        // As many older versions as there are generated names for the
        // first 46, then free space and the job data (49 + 3 sub-chunks).
        {"older versions", with(exes, {"EX46", "EX47", "JUNK", "VORN"}), "v49"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = MakeTone("past.wav", "2");
        const std::string audio = Chunk(path, "data");
        std::string b = Bytes(path);
        const std::string note = "the note, recorded";
        b += "NOTE" + std::string("\x12\0\0\0", 4) + note;
        int n = 0;
        for (const std::string& id : c.extra) {
            std::string body = id == "VORN" ? "v" + std::to_string(n) + "      " : "12345678";
            body.resize(8);
            b += id + std::string("\x08\0\0\0", 4) + body;
            ++n;
        }
        PutLE32(b, 4, static_cast<uint32_t>(b.size() - 8));
        WriteBytes(path, b);
        ASSERT_GT(Chunks(b).size(), 49u);

        CZAVWaveObject2 editor;
        EXPECT_EQ(editor.VerifyFile(path.c_str()), -491);
        CZAVWaveFile wave;
        int recovered = 0;
        ASSERT_EQ(wave.RecoverFile(path.c_str(), recovered), 0) << wave.GetLastErrorString().GetString();
        EXPECT_EQ(recovered, 1);
        EXPECT_EQ(editor.VerifyFile(path.c_str()), 0) << editor.GetLastErrorString().GetString();
        EXPECT_LE(Ids(path).size(), 49u);
        EXPECT_TRUE(Chunk(path, "data") == audio);
        EXPECT_EQ(Chunk(path, "NOTE"), note);
        std::string vorn = JobData(path);
        EXPECT_EQ(vorn.substr(0, 3), c.jobData) << "the newest job data";
        ExpectConsistent(path);
        // And it is edited again like any file.
        ASSERT_EQ(wave.AddChunkToFile(path.c_str(), "VORN", "JOBID=7\r\n", 9), 0)
            << wave.GetLastErrorString().GetString();
        EXPECT_EQ(JobData(path), "JOBID=7\r\n");
        ExpectConsistent(path);
    }
}

} // namespace
