// Status codes as the user sees them: message texts, captions and icons.
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "platform/last_error.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace {
// The two styles differ only in the icon. Each row of kBoxes expects one of them, so the task
// modal and foreground flags are checked for every code.
constexpr UINT kInfo = MB_TASKMODAL | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr UINT kStop = MB_TASKMODAL | MB_ICONSTOP | MB_SETFOREGROUND;

struct BoxCase {
    int code;
    const char* text;
    const char* caption;
    UINT style;
};

// Caption and icon vary independently, so neither can be derived from the other: -38 pairs "Error"
// with the information icon, -296 pairs "Information" with the stop icon. Codes past the last
// table row, from -480 down, get a text built from the number, and the positive codes read as
// Windows errors.
const BoxCase kBoxes[] = {
    {0, "No error code", "Success", kInfo},
    {-9, "General Error", "Undefined", kInfo},
    {-12, "Undefined error code", "Undefined", kInfo},
    {-13, "Connection broken", "Client Error", kStop},
    {-38, "Undefined error code", "Error", kInfo},
    {-110, "Undefined error code", "Error", kStop},
    {-115, "Undefined error code", "Error", kStop},
    {-116, "Undefined error code", "Undefined", kInfo},
    {-136, "Channel in use", "Information", kInfo},
    {-140, "Failed to open table ", "Error", kStop},
    {-216, "This drive does not have or your user account cannot access the \\SONVALE\\AUDIO directory.",
     "Error", kInfo},
    {-296, "No Accesion numbers found", "Information", kStop},
    {-309, "RPC call failed", "Error", kStop},
    {-311, "Initializing client info", "Information", kInfo},
    {-314, "Exception has occurred.", "Error", kStop},
    {-421, "This application can only by executed with the login \"ops.chief\".", "Error", kStop},
    {-44, "The requested channel was already being used by Cue Builder.  That use has been terminated.  Please reconnect.",
     "Error", kInfo},
    {-474, "Remote site id does not exist on DJT target system", "Undefined", kInfo},
    {-479, "Undefined error code", "Undefined", kInfo},
    {-480, "Unknown ZAV error #-480", "Error", kStop},
    {-100000, "Unknown ZAV error #-100000", "Error", kStop},
    {5, "Windows error 5: Access is denied.", "Error", kStop},
    {1722, "Windows error 1722: The RPC server is unavailable.", "Error", kStop},
};
} // namespace

TEST(StatusCodes, tableHasOneRowPerCodeDownToMinus479)
{
    // The negated code is the index, so codes 0 to -479 need 480 rows, and -480 is the first code
    // without one.
    EXPECT_EQ(KVErrors_count, 480u);
    EXPECT_EQ(KVErrors[184].messageId, 25097); // -184 shares the text of -182
    EXPECT_EQ(KVErrors[182].messageId, 25097);
}

TEST(StatusCodes, errorBoxShowsTextCaptionAndIconOfTheCodesRow)
{
    ScopedMessageBoxRecorder rec;
    for (const BoxCase& c : kBoxes) {
        // Clearing for each code keeps the recording at one box, so calls[0] belongs to the
        // current row.
        rec.Clear();
        EXPECT_EQ(CTMVError::GetErrorMessage(c.code), c.text) << c.code;
        // Line -1 suppresses the location and data suffix, which lets the box text equal the bare
        // text of the row.
        CTMVError::KVErrorBox(c.code, -1, nullptr, nullptr);
        auto calls = rec.Calls();
        ASSERT_EQ(calls.size(), 1u) << c.code;
        EXPECT_EQ(calls[0].text, c.text) << c.code;
        EXPECT_EQ(calls[0].caption, c.caption) << c.code;
        EXPECT_EQ(calls[0].style, c.style) << c.code;
    }
}

// The line number alone decides on the suffix: -1 drops the file and the data even when both are
// given, while 0 counts as a line and is printed. Null data leaves out the whole data bracket.
TEST(StatusCodes, locationAndDataAreAppendedOnlyWithALine)
{
    ScopedMessageBoxRecorder rec;
    CTMVError::KVErrorBox(-206, -1, "pool.cpp", "ignored");
    CTMVError::KVErrorBox(-206, 120, "pool.cpp", "dsn=jobs");
    CTMVError::KVErrorBox(-206, 0, "pool.cpp", nullptr);
    auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "Database pool initialization failed.");
    EXPECT_EQ(calls[1].text,
              "Database pool initialization failed. [Location: <pool.cpp>, line 120] [Data: dsn=jobs]");
    EXPECT_EQ(calls[2].text, "Database pool initialization failed. [Location: <pool.cpp>, line 0]");
}

TEST(StatusCodes, formattedAdditionFollowsTheTextDirectlyAndIsBounded)
{
    ScopedMessageBoxRecorder rec;
    // The table's text ends in a space, which is the only separator before the formatted addition.
    // A null format adds nothing, so that space stays at the end.
    CTMVError::KVErrorBox(-140, "%s", "Jobs");
    CTMVError::KVErrorBox(-140, nullptr);
    std::string longName(1000, 'n');
    CTMVError::KVErrorBox(-140, "%s", longName.c_str());
    auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "Failed to open table Jobs");
    EXPECT_EQ(calls[0].owner, nullptr);
    EXPECT_EQ(calls[1].text, "Failed to open table ");
    // Only the addition is cut, not the table's text: of 1000 characters 259 remain, after the 21
    // of the text, 280 in all.
    EXPECT_EQ(calls[2].text.GetLength(), static_cast<int>(strlen("Failed to open table ")) + 259);
}

TEST(OSErrorText, linesAreJoinedAndMissingTextsNamed)
{
    CString text("pre: ");
    GetOSErrorString(5, text);
    EXPECT_EQ(text, "pre: Access is denied.");
    // A known text is appended to what the string holds, but the message for an unknown code
    // replaces it: "pre: " is gone afterwards.
    GetOSErrorString(424242, text);
    EXPECT_EQ(text, "Error message for Error 424242 not available (Error 317)");

    // These two functions take the code from the thread's last error, so each case sets it first.
    SetLastError(2);
    CString last;
    GetLastOSErrorString(last);
    // The line end is kept here, unlike in the text GetOSErrorString gives for code 5.
    EXPECT_EQ(last, "The system cannot find the file specified.\r\n");
    SetLastError(99999);
    EXPECT_EQ(*GetLastOSErrorStringPointer(&last),
              "Error message for Error 99999 is not available (Error 317)");
}

TEST(MessageBoxes, textsComeFromTheStringTableWithTheStyleAsGiven)
{
    ScopedMessageBoxRecorder rec;
    // The answer is queued before the box opens, because CommonMessageBox returns it as the user's
    // choice.
    rec.QueueAnswer(IDCANCEL);
    EXPECT_EQ(CommonMessageBox(25195, 25006, MB_OKCANCEL), IDCANCEL);
    CTMVError::MessageBoxA("ready text", 25007, MB_YESNO, 1);
    CTMVError::MessageBoxA(25000, 25002, MB_OK, 1, 1);
    auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "Exception has occurred.");
    EXPECT_EQ(calls[0].caption, "Error");
    // The style arrives exactly as passed, without the modal and foreground flags that KVErrorBox
    // boxes carry.
    EXPECT_EQ(calls[0].style, MB_OKCANCEL);
    EXPECT_EQ(calls[1].caption, "Information");
    EXPECT_EQ(calls[2].text, "No error code");
    EXPECT_EQ(calls[2].caption, "Success");
}

TEST(TMVString, loadsByIdAndKeepsTextWhenIdIsMissing)
{
    CTMVString s(25190, 1);
    EXPECT_EQ(s, "RPC call failed");
    // A failed load returns 0 and leaves the earlier text, so callers must check the result to
    // notice it.
    EXPECT_EQ(s.LoadResString(1, 1), 0);
    EXPECT_EQ(s, "RPC call failed");
    EXPECT_EQ(CTMVString(1, 1), "");
}

TEST(TMVString, leftExSplitsAndMidExAnswersEmptyPastTheEnd)
{
    CTMVString five("abcde"), head("unchanged");
    // The left part goes into the argument and the rest is returned: "abcde" split at 2 gives "ab"
    // and "cde", with the source unchanged.
    EXPECT_EQ(five.LeftEx(head, 2), "cde");
    EXPECT_EQ(head, "ab");
    EXPECT_EQ(five, "abcde");
    CTMVString empty, keep("keep");
    EXPECT_EQ(empty.LeftEx(keep, 2), "");
    // An empty source leaves the argument untouched instead of clearing it.
    EXPECT_EQ(keep, "keep");
    // Index 5 equals the length, the first position past the last character.
    EXPECT_EQ(five.MidEx(5, 2), "");
    EXPECT_EQ(five.MidEx(1, 2), "bc");
}
