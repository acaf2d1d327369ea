// The recording-method table and its look-ups.
#include "common/vocab.h"
#include "common/vocab_interface.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Row m describes method m, so a method number can serve directly as the index into the table. A
// row inserted or moved without renumbering breaks this test.
TEST(RecordingMethods, tableHoldsOneRowPerMethodInOrder)
{
    // Stops the test on a wrong count, since the loop and the checks after it read rows up to 21.
    ASSERT_EQ(VoiceAlgorithmData_count, 22u);
    for (int m = 0; m < 22; ++m) {
        EXPECT_EQ(VoiceAlgorithmData[m].method, m);
        EXPECT_STRNE(GetRecordingMethodName(m), "") << m;
    }
    EXPECT_EQ(VoiceAlgorithmData[21].formatTag, 41226);
    EXPECT_EQ(VoiceAlgorithmData[20].avgBytesPerSec, 1625u);
    // Method 16 has a row and a real, non-empty name, so "Unknown" here is table data and passes
    // the loop above.
    EXPECT_STREQ(GetRecordingMethodName(16), "Unknown");
    EXPECT_STREQ(GetRecordingMethodName(15), "DSP Group TrueSpeech(TM) 8000Hz 1Bit");
}

TEST(RecordingMethods, numericAccessorsAnswerTheRowOrMinusOne)
{
    // The sampling rate has always given the bits per sample.
    EXPECT_EQ(GetRecordingMethodSamplingRate(5), 8);
    EXPECT_EQ(GetRecordingMethodBitsPerSample(5), 8);
    EXPECT_EQ(GetRecordingMethodBytesPerSecond(13), 3072);
    EXPECT_EQ(GetRecordingMethodFormatTag(13), 23);
    // The nearest bad values on each side: 22 is one past the last row and -1 is just before the
    // first. The number getters answer -1, the row look-up a null pointer.
    for (int bad : {22, -1}) {
        EXPECT_EQ(GetRecordingMethodSamplingRate(bad), -1);
        EXPECT_EQ(GetRecordingMethodBitsPerSample(bad), -1);
        EXPECT_EQ(GetRecordingMethodBytesPerSecond(bad), -1);
        EXPECT_EQ(GetRecordingMethodFormatTag(bad), -1);
        EXPECT_EQ(GetVoiceAlgorithmData(bad), nullptr);
    }
}

// A row is found by comparing format tag, channels, sampling rate and bits per sample. The byte
// rate is set to a value that fits no such format, and row 18 is still found; changing the
// channels to 2 alone loses the match.
TEST(RecordingMethods, rowOfAWaveFormat)
{
    WAVEFORMATEX format{};
    format.wFormatTag = 1;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 16;
    format.nAvgBytesPerSec = 12345; // not compared
    const _AlgData* row = GetVoiceAlgorithmData(&format);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->method, 18);
    format.nChannels = 2;
    EXPECT_EQ(GetVoiceAlgorithmData(&format), nullptr);
    // In member order: tag 7, one channel, 11025 samples and 11025 bytes a second, block size 1, 8
    // bits, no extra bytes.
    WAVEFORMATEX mulaw{7, 1, 11025, 11025, 1, 8, 0};
    ASSERT_NE(GetVoiceAlgorithmData(&mulaw), nullptr);
    EXPECT_EQ(GetVoiceAlgorithmData(&mulaw)->method, 9);
    // The cast selects the wave format overload; a bare nullptr would fit the display name
    // overload equally well and not compile.
    EXPECT_EQ(GetVoiceAlgorithmData(static_cast<const WAVEFORMATEX*>(nullptr)), nullptr);
}

// The whole name must match, case included: "pcm" does not find the "PCM" row.
TEST(RecordingMethods, rowOfADisplayName)
{
    const _AlgData* row = GetVoiceAlgorithmData("PCM 8000Hz 16Bit");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->method, 18);
    EXPECT_EQ(GetVoiceAlgorithmData("pcm 8000Hz 16Bit"), nullptr);
    EXPECT_EQ(GetVoiceAlgorithmData("No such method"), nullptr);
}

// Methods 7 and 12 stand for the names that differ. Methods 6 and 13 lie just outside that pair
// and 0 and 21 are the ends of the table; all four must read the same in both lists.
TEST(RecordingMethods, olderNamesDifferForTheLawMethodsOnly)
{
    EXPECT_STREQ(GetOldRecordingMethodName(7), "WAV 8-bit mu-law PCM (6K)");
    EXPECT_STREQ(GetOldRecordingMethodName(12), "WAV 8-bit a-law PCM (11K)");
    for (int m : {0, 6, 13, 21}) {
        const std::string current = GetRecordingMethodName(m);
        EXPECT_EQ(std::string(GetOldRecordingMethodName(m)), current) << m;
    }
}

// The look-up from a string trims its argument in place, so the caller's CString is changed: "
// TRUESPEECH \t" comes back as "TRUESPEECH". After trimming the comparison is exact, and lower
// case gives -1.
TEST(RecordingMethods, importingTokens)
{
    EXPECT_STREQ(GetImportingTokenRecordingMethodString(4), "WAV_LINEAR_8BIT_PCM_6K");
    EXPECT_STREQ(GetImportingTokenRecordingMethodString(17), "");
    CString token = "  TRUESPEECH \t";
    EXPECT_EQ(GetImportingTokenRecordingMethodIndexFromString(token), 15);
    EXPECT_STREQ(token, "TRUESPEECH");
    CString lower = "truespeech";
    EXPECT_EQ(GetImportingTokenRecordingMethodIndexFromString(lower), -1);
    // A string of blanks is not refused with -1; it is answered with method 16.
    CString empty = "   ";
    EXPECT_EQ(GetImportingTokenRecordingMethodIndexFromString(empty), 16);
    CString oki = "WAV_OKI_4BIT_ADPCM_8K";
    EXPECT_EQ(GetImportingTokenRecordingMethodIndexFromString(oki), 14);
}

// The cases sit on both sides of each edge, 3 and 4, then 14 and 15. Numbers outside the table, -1
// and 99, fall back to "AUD" and type 0 instead of failing.
TEST(RecordingMethods, waveFilesAreMethodsFourToFourteen)
{
    const struct {
        int method;
        const char* extension;
        int type;
    } cases[] = {{-1, "AUD", 0}, {0, "AUD", 0}, {3, "AUD", 0}, {4, "WAV", 1},
                 {14, "WAV", 1}, {15, "AUD", 0}, {21, "AUD", 0}, {99, "AUD", 0}};
    for (const auto& c : cases) {
        EXPECT_STREQ(GetAudioFileExtension(c.method), c.extension) << c.method;
        EXPECT_EQ(GetAudioFileType(c.method), c.type) << c.method;
    }
}

// The return value tells whether the name was written: 1 for method 20, and 0 for 22 and -1, where
// the caller's string keeps its old content.
TEST(RecordingMethods, encodingNameOfAMethod)
{
    CString name = "unchanged";
    EXPECT_EQ(ConvertZAVEncodingToWaveEncoding(20, name), 1);
    EXPECT_STREQ(name, "Microsoft GSM 6.10 8000Hz 1Bit");
    // Reset here, or the name written for method 20 would hide whether the failed calls touch the
    // string.
    name = "unchanged";
    EXPECT_EQ(ConvertZAVEncodingToWaveEncoding(22, name), 0);
    EXPECT_EQ(ConvertZAVEncodingToWaveEncoding(-1, name), 0);
    EXPECT_STREQ(name, "unchanged");
}

} // namespace
