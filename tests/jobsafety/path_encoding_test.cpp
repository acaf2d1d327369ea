// Job files and exports whose folder and name hold characters of the
// system's 8-bit text (Windows-1252): every step reaches the file under its
// UTF-8 name, a name the environment gives (UTF-8) becomes 8-bit text once
// and finds its folder again, an edit through a link reaches the file the
// link names, and no step leaves a name of raw 8-bit bytes or a
// twice-converted name behind.
#include "audio/job_record.h"
#include "audio/wave_convert.h"
#include "audio/wave_file.h"
#include "audio/wave_object.h"
#include "platform/file_api.h"
#include "ui/list_export.h"
#include "support/wave_fixture.h"

#include <set>
#include <string_view>

namespace {

namespace fs = std::filesystem;

std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

class PathEncodingTest : public WaveTest {
protected:
    // A name below the test's folder as the file system has it (UTF-8).
    fs::path Native(std::u8string_view relative) const { return fs::path(m_dir) / fs::path(relative); }
    // The same name in the system's text: relative holds its Windows-1252
    // bytes (the test's folder itself is ASCII).
    std::string System(const std::string& relative) const { return m_dir + "/" + relative; }

    // The names in a folder, as the file system lists them.
    static std::set<std::string> NamesIn(const fs::path& folder)
    {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    static ino_t InodeOf(const fs::path& file)
    {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    static std::string Soxi(const fs::path& file, const char* what)
    {
        int status = -1;
        std::string out = Run({"soxi", what, file.string()}, &status);
        EXPECT_EQ(status, 0) << "soxi refused " << file;
        return out;
    }

    // The job folder "Büro Müller" made on disk, and its name as system text.
    fs::path MakeJobFolder()
    {
        const fs::path folder = Native(u8"Büro Müller");
        EXPECT_TRUE(fs::create_directory(folder));
        EXPECT_EQ(NativeFileName(System("B\xFCro M\xFCller").c_str()), folder.string());
        return folder;
    }
};

TEST_F(PathEncodingTest, aTemporaryFileIsNamedInTheSystemsTextAndMadeUnderItsUtf8Name)
{
    const fs::path folder = MakeJobFolder();
    std::string name = System("B\xFCro M\xFCller/.Teil \xE9XXXXXX");
    const std::string given = name;
    const int fd = MakeTemporaryNative(&name);
    ASSERT_GE(fd, 0);
    close(fd);
    // Only the six places changed; the rest is the system's text as given.
    ASSERT_EQ(name.size(), given.size());
    EXPECT_EQ(name.substr(0, given.size() - 6), given.substr(0, given.size() - 6));
    EXPECT_NE(name.substr(given.size() - 6), "XXXXXX");
    const fs::path onDisk = folder / fs::path(u8".Teil é" + std::u8string(name.end() - 6, name.end()));
    struct stat st {};
    ASSERT_EQ(stat(onDisk.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(StatNative(name.c_str(), &st), 0);
    EXPECT_EQ(UnlinkNative(name.c_str()), 0);
    EXPECT_FALSE(fs::exists(onDisk));
    // A name that does not end in the six places is refused as it is.
    std::string bad = System("B\xFCro M\xFCller/kein Muster");
    errno = 0;
    EXPECT_EQ(MakeTemporaryNative(&bad), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(bad, System("B\xFCro M\xFCller/kein Muster"));
    EXPECT_TRUE(NamesIn(folder).empty());
}

TEST_F(PathEncodingTest, aJobFileIsRecoveredWrittenUpdatedConvertedAndReadBackUnderItsUtf8Name)
{
    const fs::path folder = MakeJobFolder();
    // The wave temporary folder lies below APPDATA, which the environment
    // gives as UTF-8 with a character of the 8-bit text.
    const fs::path appdata = Native(u8"Anwendungsdaten Ä");
    setenv("APPDATA", appdata.c_str(), 1);
    const fs::path onDisk = folder / u8"Diktat Jürgen.wav";
    const std::string job = System("B\xFCro M\xFCller/Diktat J\xFCrgen.wav");

    // Two seconds recorded by sox (given the native name), cut by 1000 bytes
    // as an interrupted recording is.
    int status = -1;
    Run({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", onDisk.string(), "synth", "2", "sine", "440"},
        &status);
    ASSERT_EQ(status, 0);
    std::string bytes = Bytes(onDisk.string());
    ASSERT_EQ(bytes.size(), 32044u);
    bytes.resize(bytes.size() - 1000);
    WriteBytes(onDisk.string(), bytes);

    // Recovered: the recovery's copy is written beside and put in place.
    CZAVWaveObject object;
    ASSERT_EQ(object.RecoverFile(job.c_str()), 0) << object.GetLastErrorString().GetString();
    EXPECT_EQ(Soxi(onDisk, "-s"), "15500\n");
    ExpectConsistent(onDisk.string());

    // Written and updated through the job record.
    CString error;
    CAudioFixedRecord record;
    record.SetJobId(4711);
    record.SetDictatorId("DR1");
    ASSERT_EQ(record.Write(error, job.c_str()), 0u) << error.GetString();
    record.SetJobId(4712);
    ASSERT_EQ(record.WriteToWaveFile(job.c_str(), error), 1) << error.GetString();

    // Converted to mu-law through the temporary folder below APPDATA.
    CZAVWaveFile wave;
    _ZAV_FORMATDETAILSSEARCH mulaw{7, 8000, 8000, 8, 1};
    ASSERT_EQ(wave.ConvertWaveFile(job.c_str(), &mulaw), 0) << wave.GetLastErrorString().GetString();
    EXPECT_EQ(Soxi(onDisk, "-e"), "u-law\n");
    EXPECT_EQ(Soxi(onDisk, "-s"), "15500\n");
    ExpectSndfileClean(onDisk.string());
    int recovered = -1;
    ASSERT_EQ(wave.RecoverFile(job.c_str(), recovered), 0) << wave.GetLastErrorString().GetString();
    EXPECT_EQ(recovered, 0);

    // Read back: the record names the file in the system's text.
    CAudioFixedRecord again;
    ASSERT_EQ(again.Read(job.c_str(), &error), 0) << error.GetString();
    EXPECT_EQ(again.GetJobId(), 4712u);
    EXPECT_STREQ(again.GetFileName(), job.c_str());
    EXPECT_EQ(again.GetFileKindState(), 0);

    // On disk only the UTF-8 names: no name of 8-bit bytes, none converted
    // twice, no temporary file left in either folder.
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{U8(u8"Diktat Jürgen.wav")});
    EXPECT_EQ(NamesIn(m_dir), (std::set<std::string>{"appdata", U8(u8"Büro Müller"),
                                                      U8(u8"Anwendungsdaten Ä")}));
    const fs::path temp = appdata / "Orvanta" / "Brisa" / "WaveTemp";
    EXPECT_TRUE(fs::is_directory(temp));
    EXPECT_TRUE(NamesIn(temp).empty());
    EXPECT_EQ(NativeFileName(CZAVWaveObject::GetTemporaryDirectory().GetString()), temp.string() + "/");
}

TEST_F(PathEncodingTest, theEditorsOtherFilesAreReachedUnderTheirUtf8Names)
{
    const fs::path folder = MakeJobFolder();
    const fs::path onDisk = folder / u8"Diktat Jürgen.wav";
    const std::string job = System("B\xFCro M\xFCller/Diktat J\xFCrgen.wav");
    int status = -1;
    Run({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", onDisk.string(), "synth", "1", "sine", "440"},
        &status);
    ASSERT_EQ(status, 0);
    const std::string audio = Samples(onDisk.string());
    ASSERT_EQ(audio.size(), 16000u);

    CZAVWaveFile wave;
    // The same file, named in the system's text, is still the wave file.
    EXPECT_NE(wave.CreateFileFromChunk(job.c_str(), "data", job.c_str()), 0);
    EXPECT_TRUE(Samples(onDisk.string()) == audio);

    struct Step {
        const char* what;
        std::string systemName;
        std::u8string nativeName;
    };
    const std::vector<Step> steps = {
        {"export", System("B\xFCro M\xFCller/Auszug \xE4.raw"), u8"Auszug ä.raw"},
        {"removal", System("B\xFCro M\xFCller/Entfernt \xDF.raw"), u8"Entfernt ß.raw"},
        {"note", System("B\xFCro M\xFCller/Notiz \x80.txt"), u8"Notiz €.txt"},
        {"wrap", System("B\xFCro M\xFCller/Gewickelt \xE9.wav"), u8"Gewickelt é.wav"},
    };
    // Export: the audio bytes to a file of their own.
    ASSERT_EQ(wave.CreateFileFromChunk(job.c_str(), "data", steps[0].systemName.c_str()), 0)
        << wave.GetLastErrorString().GetString();
    EXPECT_TRUE(Bytes((folder / steps[0].nativeName).string()) == audio);
    // Removal: the first 2000 bytes leave the audio into a file, and go
    // back in at its end from there.
    ASSERT_EQ(wave.RemoveFromChunk(job.c_str(), "data", 0, 2000, steps[1].systemName.c_str()), 0)
        << wave.GetLastErrorString().GetString();
    EXPECT_TRUE(Bytes((folder / steps[1].nativeName).string()) == audio.substr(0, 2000));
    EXPECT_TRUE(Samples(onDisk.string()) == audio.substr(2000));
    ASSERT_EQ(wave.InsertIntoChunk(steps[1].systemName.c_str(), job.c_str(), "data", 14000), 0)
        << wave.GetLastErrorString().GetString();
    EXPECT_TRUE(Samples(onDisk.string()) == audio.substr(2000) + audio.substr(0, 2000));
    // A note attached from a file.
    WriteBytes((folder / steps[2].nativeName).string(), "Bitte r\xFC" "ckrufen");
    ASSERT_EQ(wave.CreateChunkFromFile(job.c_str(), "NOTE", steps[2].systemName.c_str()), 0)
        << wave.GetLastErrorString().GetString();
    CZAVWaveChunk note;
    ASSERT_EQ(wave.GetChunkFromFile(job.c_str(), "NOTE", &note), 0);
    EXPECT_EQ(std::string(note.GetChunkData(), static_cast<size_t>(note.GetChunkDataSize())),
              "Bitte r\xFC" "ckrufen");
    // The exported raw audio wrapped as a wave file again.
    CZAVWaveConvert convert;
    _ZAV_FORMATDETAILSSEARCH pcm{1, 16000, 8000, 16, 1};
    ASSERT_EQ(convert.WrapAudioFile(steps[0].systemName.c_str(), steps[3].systemName.c_str(), &pcm), 0)
        << convert.GetLastErrorString().GetString();
    EXPECT_EQ(convert.VerifyWrapedAudioFile(steps[0].systemName.c_str(), steps[3].systemName.c_str()), 0);
    EXPECT_TRUE(Samples((folder / steps[3].nativeName).string()) == audio);

    std::set<std::string> expected = {U8(u8"Diktat Jürgen.wav")};
    for (const Step& step : steps) {
        EXPECT_TRUE(fs::is_regular_file(folder / step.nativeName)) << step.what;
        expected.insert(U8(step.nativeName));
    }
    EXPECT_EQ(NamesIn(folder), expected);
    ExpectConsistent(onDisk.string());
    ExpectSndfileClean(onDisk.string());
}

TEST_F(PathEncodingTest, anEditThroughALinkRewritesTheFileItNamesWhereverThatLies)
{
    // The link's target lies in a folder of 8-bit text, or in one whose
    // name the 8-bit text cannot hold (then the new content is written
    // beside the link and renamed over the target).
    for (std::u8string_view targetFolder : {u8"Büro Müller", u8"日本 Ordner"}) {
        const fs::path folder = Native(targetFolder);
        ASSERT_TRUE(fs::create_directory(folder));
        const fs::path target = folder / u8"Diktat.wav";
        int status = -1;
        Run({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", target.string(), "synth", "1", "sine", "440"},
            &status);
        ASSERT_EQ(status, 0);
        const std::string audio = Samples(target.string());
        const fs::path link = Native(u8"Verknüpfung.wav");
        fs::create_symlink(target, link);
        const std::string linkName = System("Verkn\xFCpfung.wav");
        // Written, then written into when it is no longer the last chunk:
        // the file is written anew beside the one the link names and put
        // in its place.
        CZAVWaveFile wave;
        ASSERT_EQ(wave.AddChunkToFile(linkName.c_str(), "VORN", "job data", 8), 0)
            << wave.GetLastErrorString().GetString();
        ASSERT_EQ(wave.AddChunkToFile(linkName.c_str(), "NOTE", "a note", 6), 0)
            << wave.GetLastErrorString().GetString();
        const ino_t before = InodeOf(target);
        ASSERT_EQ(wave.InsertBufferIntoChunk(" that is longer now", 19, linkName.c_str(), "VORN", 8), 0)
            << wave.GetLastErrorString().GetString();
        EXPECT_NE(InodeOf(target), before) << "not written anew";
        const std::string longer = "job data that is longer now";
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), target);
        for (const auto& [name, text] : {std::pair<const char*, std::string>{"VORN", longer}, {"NOTE", "a note"}}) {
            CZAVWaveChunk chunk;
            ASSERT_EQ(wave.GetChunkFromFile(linkName.c_str(), name, &chunk), 0) << name;
            EXPECT_EQ(std::string(chunk.GetChunkData(), static_cast<size_t>(chunk.GetChunkDataSize())), text);
        }
        EXPECT_TRUE(Samples(target.string()) == audio);
        ExpectConsistent(target.string());
        // Nothing left beside the link or the file.
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{"Diktat.wav"});
        fs::remove(link);
        fs::remove_all(folder);
        EXPECT_EQ(NamesIn(m_dir), (std::set<std::string>{"appdata"}));
    }
}

TEST_F(PathEncodingTest, aListExportArrivesUnderItsUtf8NameWithItsTextKept)
{
    const fs::path folder = MakeJobFolder();
    const CString target(System("B\xFCro M\xFCller/Liste \xA7 \xE6.csv").c_str());
    // The lines are the system's text and stay so; only the name converts.
    const std::vector<CString> lines = {"Diktierer,Dauer", "M\xDCller,12", "\xC9tienne,7"};
    ASSERT_EQ(WriteExportFile(target, lines), 0u);
    const fs::path onDisk = folder / u8"Liste § æ.csv";
    EXPECT_EQ(Bytes(onDisk.string()), "Diktierer,Dauer\r\nM\xDCller,12\r\n\xC9tienne,7\r\n");
    // Written again over itself: still one file of that name.
    ASSERT_EQ(WriteExportFile(target, {lines[0]}), 0u);
    EXPECT_EQ(Bytes(onDisk.string()), "Diktierer,Dauer\r\n");
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{U8(u8"Liste § æ.csv")});
}

} // namespace
