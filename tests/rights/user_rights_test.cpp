// The user-rights record decoded from blobs, the option tests of every
// client kind against the word read, and the checks at logon.
#include "ui/sonvale_security.h"

#include "platform/message_box.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Blob = std::vector<unsigned char>;

// Copies the bytes in the machine's own order and to any offset, aligned or not. The caller must
// keep offset + 4 within the blob.
void Put32(Blob& blob, int offset, uint32_t value)
{
    std::memcpy(blob.data() + offset, &value, 4);
}

void PutText(Blob& blob, int offset, const char* text)
{
    // The closing zero is not copied. The blobs start zero-filled, so a text ends correctly as
    // long as it is shorter than its field.
    std::memcpy(blob.data() + offset, text, std::strlen(text));
}

// Every permission word gets a value that names its own offset.
Blob WordBlob()
{
    // The word at 92 becomes 0xA500005C and the one at 660 becomes 0xA5000294, so a word read from
    // the wrong place shows where it came from.
    Blob blob(ZAV_RIGHTS_RECORD_SIZE, 0);
    for (int offset : {92, 96, 100, 560, 568, 572, 576, 580, 584, 588, 600, 604, 632, 656, 660})
        Put32(blob, offset, 0xA5000000u | static_cast<uint32_t>(offset));
    return blob;
}

// Stands in for the call that fetches the record. It keeps its own copy of the blob, so a later
// change to the blob needs a new FetchOf. The record is filled even with a failing status, which
// lets a test check that LoadUser discards it.
SecurityRecordFetch FetchOf(const Blob& blob, int status = 0)
{
    return [blob, status](const char*, const char*, _SonvaleSecurityRecord* record) {
        std::memcpy(record, blob.data(), blob.size());
        return status;
    };
}

// Message boxes are recorded for each test, so a test can check the text of a refusal or that none
// was shown.
class Rights : public ::testing::Test {
protected:
    ScopedMessageBoxRecorder boxes;
};

// Pins the record's layout, which has to match the bytes as received. A member added, moved or
// padded differently would shift the later offsets.
TEST_F(Rights, recordFieldsDecodeFromTheirOffsets)
{
    Blob blob(ZAV_RIGHTS_RECORD_SIZE, 0);
    Put32(blob, 0, 4711);
    PutText(blob, 4, "Typists");
    // Captions take 21 bytes each from 104 on, so index 2 starts at 146.
    PutText(blob, 104 + 2 * 21, "Clinic");
    PutText(blob, 231, "S1");
    // Field masks take 31 bytes each from 355 on, so index 5 starts at 510.
    PutText(blob, 355 + 5 * 31, "F6*");
    blob[556] = 1;
    Put32(blob, 628, 8);
    Put32(blob, 672, 99);
    PutText(blob, 760, "jdoe");
    PutText(blob, 1028, "Secret1");
    blob[1044] = 1;
    Put32(blob, 1048, 4711);
    Put32(blob, 1072, 12);
    PutText(blob, 1076, "MAIN");
    blob[1143] = 2;
    _SonvaleSecurityRecord record;
    std::memcpy(&record, blob.data(), sizeof record);
    EXPECT_EQ(record.Group.UniqueId, 4711);
    EXPECT_STREQ(record.Group.Name, "Typists");
    EXPECT_STREQ(record.Group.FieldSubst[2], "Clinic");
    EXPECT_STREQ(record.Group.MaskDictatorSite, "S1");
    EXPECT_STREQ(record.Group.MaskField[5], "F6*");
    EXPECT_EQ(record.Group.Status, 1);
    EXPECT_EQ(record.Group.PasswordMinLength, 8);
    EXPECT_EQ(record.User.UniqueId, 99);
    EXPECT_STREQ(record.User.UserId, "jdoe");
    EXPECT_STREQ(record.User.AdminPassword, "Secret1");
    EXPECT_EQ(record.User.AdminStatus, 1);
    EXPECT_EQ(record.User.AdminGroupPointer, 4711);
    EXPECT_EQ(record.Site.UniqueId, 12);
    EXPECT_STREQ(record.Site.Id, "MAIN");
    EXPECT_EQ(record.Site.VisibilityFlag, 2);
}

TEST_F(Rights, everyKindAndOptionReadsItsOwnWord)
{
    // (kind, word kind) -> offset, as the permission-word table states.
    struct Case { int kind; int wordKind; int offset; };
    // Most kinds have a single word; kind 1 spreads its options over four. Kinds 6 and 7 share the
    // word at 632, and kind 13 shares the one at 580 with the fourth word of kind 1.
    const Case cases[] = {{0, 1, 92},   {1, 1, 96},   {1, 2, 568},  {1, 3, 576},  {1, 4, 580},
                          {2, 1, 100},  {3, 1, 572},  {4, 1, 584},  {5, 1, 604},  {6, 1, 632},
                          {7, 1, 632},  {8, 1, 588},  {9, 1, 600},  {10, 1, 560}, {11, 1, 656},
                          {12, 1, 660}, {13, 1, 580}};
    const Blob blob = WordBlob();
    _RPC_AdminGroupFixedRecord group;
    // The group is the first part of the record, so its offsets are the same in both.
    std::memcpy(&group, blob.data(), sizeof group);
    const int counts[14] = {22, 74, 6, 1, 1, 1, 1, 1, 10, 1, 3, 1, 1, 2};
    for (int kind = 0; kind < 14; ++kind) {
        EXPECT_EQ(GetPrivilegeCount(kind), counts[kind]) << "kind " << kind;
        for (int option = 0; option < GetPrivilegeCount(kind); ++option) {
            uint32_t word = 0;
            _PrivilegeStruct row{};
            ASSERT_EQ(SonvaleSecurity::GetWorkingWord(&group, kind, &word, &row, option), 1)
                << kind << "/" << option;
            // If no case fits, -1 turns the expected word into 0xFFFFFFFF, which is not in the
            // blob, so a missing table entry fails the test.
            int expected = -1;
            for (const Case& c : cases)
                if (c.kind == kind && c.wordKind == row.nWordKind)
                    expected = c.offset;
            EXPECT_EQ(word, 0xA5000000u | static_cast<uint32_t>(expected)) << kind << "/" << option;
            // Each option stands for exactly one bit of its word.
            EXPECT_EQ(__builtin_popcount(row.dwMask), 1);
        }
    }
}

TEST_F(Rights, optionsBeyondTheTableOrOfUnknownKindsAreRefused)
{
    const Blob blob = WordBlob();
    _RPC_AdminGroupFixedRecord group;
    std::memcpy(&group, blob.data(), sizeof group);
    struct Case { int kind; int option; };
    // Options count from 0, so the first refused one equals the count: 22 for kind 0, 2 for kind
    // 13 and 1 for kind 7. Kinds run from 0 to 13.
    for (const Case c : {Case{0, 22}, Case{0, -1}, Case{0, 1000000}, Case{13, 2}, Case{14, 0}, Case{-1, 0},
                         Case{7, 1}}) {
        uint32_t word = 1;
        // The row pointer may be null when the caller does not need the table row.
        EXPECT_EQ(SonvaleSecurity::GetWorkingWord(&group, c.kind, &word, nullptr, c.option), 0)
            << c.kind << "/" << c.option;
        // The last argument asks for a message, yet none appears: an option outside the table has
        // no name to show.
        EXPECT_EQ(SonvaleSecurity::IsOptionAvailable(&group, "jdoe", c.kind, c.option, 1), 0);
    }
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(Rights, jobListOptionsFollowTheirBitsAndRefusalsShowTheOptionName)
{
    Blob blob(ZAV_RIGHTS_RECORD_SIZE, 0);
    // The bits belong to options 0, 2 and 21. An option's number is its place in the table and not
    // its bit: option 2 is tested with 0x40 and not with 0x4.
    Put32(blob, 92, 0x1 | 0x40 | 0x1000000);
    CClientSonvaleSecurity rights(nullptr, 0, 2, "", "jdoe", "pw", nullptr, 3);
    rights.SetRecordFetch(FetchOf(blob));
    ASSERT_EQ(rights.LoadUser(), 1);
    EXPECT_EQ(rights.IsOptionAvailable(0, 1), 1);   // Execute
    EXPECT_EQ(rights.IsOptionAvailable(2, 1), 1);   // Report Quick Report
    EXPECT_EQ(rights.IsOptionAvailable(21, 1), 1);  // Edit sticky note
    EXPECT_TRUE(boxes.Calls().empty());
    // The second argument 1 shows the refusal to the user. The same question with 0 further down
    // gives the same answer without a second box.
    EXPECT_EQ(rights.IsOptionAvailable(13, 1), 0);  // Delete
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_STREQ(boxes.Calls()[0].text.GetString(),
                 "The user <jdoe> does not have permission to execute the Delete option.  Please contact "
                 "your Corvela system administrator.");
    EXPECT_STREQ(boxes.Calls()[0].caption.GetString(), "Error");
    EXPECT_EQ(boxes.Calls()[0].style & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(rights.IsOptionAvailable(13, 0), 0);
    EXPECT_EQ(boxes.Calls().size(), 1u);
    // SetOption and ClearOption change the rights held by the object, so the next question sees
    // the change without another LoadUser.
    rights.SetOption(13);
    EXPECT_EQ(rights.IsOptionAvailable(13, 0), 1);
    rights.ClearOption(0);
    EXPECT_EQ(rights.IsOptionAvailable(0, 0), 0);
}

// Both kinds read the word at 632, so a right granted for one holds for the other, and they share
// one name list.
TEST_F(Rights, kindsSixAndSevenAnswerAlike)
{
    Blob blob(ZAV_RIGHTS_RECORD_SIZE, 0);
    Put32(blob, 632, 0x1);
    _RPC_AdminGroupFixedRecord group;
    std::memcpy(&group, blob.data(), sizeof group);
    EXPECT_EQ(SonvaleSecurity::IsOptionAvailable(&group, "u", 6, 0, 0), 1);
    EXPECT_EQ(SonvaleSecurity::IsOptionAvailable(&group, "u", 7, 0, 0), 1);
    EXPECT_EQ(GetPrivilegeClientNames(6), GetPrivilegeClientNames(7));
    EXPECT_EQ(GetPrivilegeClientNames(0), 25637);
}

TEST_F(Rights, nothingIsAvailableBeforeALoadOrAfterAFailedOne)
{
    Blob blob = WordBlob();
    PutText(blob, 231, "S*");
    CClientSonvaleSecurity rights(nullptr, 0, 2, "", "jdoe", "pw", nullptr, 3);
    char caption[21] = {};
    _PermissionMaskStruct masks;
    // Filled with 'x' so that the zeros found below must come from GetPermissionMask, which clears
    // the block even when it answers 0.
    std::memset(&masks, 'x', sizeof masks);
    EXPECT_EQ(rights.IsOptionAvailable(0, 0), 0);
    EXPECT_EQ(rights.GetFieldSubst(0, caption), 0);
    EXPECT_EQ(rights.GetPermissionMask(&masks), 0);
    EXPECT_EQ(masks.DictatorSite[0], 0);
    // The last byte of the last mask, to show that the clearing reaches the end of the block.
    EXPECT_EQ(masks.Field[5][30], 0);
    // No connection and no fetch: the status of a call without a binding.
    EXPECT_EQ(rights.LoadUser(), 0);
    EXPECT_EQ(rights.GetLastStatus(), ZAV_STATUS_NO_BINDING);
    // The fetch delivers a record full of set bits together with the failure. LoadUser must keep
    // the status but none of the rights.
    rights.SetRecordFetch(FetchOf(blob, -188));
    EXPECT_EQ(rights.LoadUser(), 0);
    EXPECT_EQ(rights.GetLastStatus(), -188);
    EXPECT_EQ(rights.GetRecord().Group.Docketry, 0u);
    EXPECT_EQ(rights.IsOptionAvailable(0, 0), 0);
    EXPECT_EQ(rights.GetAdminGroupUniqueId(), 0);
}

// Captions build up over loads: a text from the group replaces the current one, and an empty text
// leaves it alone.
TEST_F(Rights, captionsKeepTheirDefaultOrEarlierTextWhenTheGroupLeavesThemEmpty)
{
    Blob first(ZAV_RIGHTS_RECORD_SIZE, 0);
    PutText(first, 104, "MRN");
    PutText(first, 104 + 2 * 21, "Ward");
    Blob second(ZAV_RIGHTS_RECORD_SIZE, 0);
    PutText(second, 104, "Chart");
    CClientSonvaleSecurity rights(nullptr, 0, 2, "", "jdoe", "pw", nullptr, 3);
    rights.SetRecordFetch(FetchOf(first));
    ASSERT_EQ(rights.LoadUser(), 1);
    char caption[21];
    ASSERT_EQ(rights.GetFieldSubst(1, caption), 1);
    // The group gave no text for index 1, so the default stays; its number counts from 1.
    EXPECT_STREQ(caption, "Field 2");
    rights.SetRecordFetch(FetchOf(second));
    ASSERT_EQ(rights.LoadUser(), 1);
    rights.GetFieldSubst(0, caption);
    EXPECT_STREQ(caption, "Chart");
    rights.GetFieldSubst(2, caption);
    // The second group has no text at index 2, so the one from the first load is still there.
    EXPECT_STREQ(caption, "Ward");
    // There are six captions, 0 to 5.
    EXPECT_EQ(rights.GetFieldSubst(6, caption), 0);
}

TEST_F(Rights, permissionMasksComeInRecordOrder)
{
    Blob blob(ZAV_RIGHTS_RECORD_SIZE, 0);
    const char* texts[10] = {"ds", "di", "ts", "ti", "f1", "f2", "f3", "f4", "f5", "f6"};
    for (int i = 0; i < 10; ++i)
        PutText(blob, 231 + 31 * i, texts[i]);
    CClientSonvaleSecurity rights(nullptr, 0, 2, "", "jdoe", "pw", nullptr, 3);
    rights.SetRecordFetch(FetchOf(blob));
    ASSERT_EQ(rights.LoadUser(), 1);
    _PermissionMaskStruct masks;
    ASSERT_EQ(rights.GetPermissionMask(&masks), 1);
    EXPECT_STREQ(masks.DictatorSite, "ds");
    EXPECT_STREQ(masks.TranscriptionistUserid, "ti");
    EXPECT_STREQ(masks.Field[0], "f1");
    EXPECT_STREQ(masks.Field[5], "f6");
}

TEST_F(Rights, verifyingWithAPasswordNeedsTheExactAdministrationPassword)
{
    Blob blob(ZAV_RIGHTS_RECORD_SIZE, 0);
    PutText(blob, 1028, "Secret1");
    CClientSonvaleSecurity rights(nullptr, 0, 2, "", "", "", nullptr, 3);
    rights.SetRecordFetch(FetchOf(blob));
    // Option -1: any loaded user with a login name, whatever the group grants.
    EXPECT_EQ(rights.VerifyAndValidateUser(-1, "jdoe", "whatever"), 1);
    // The blob grants no rights, so a real option is refused where -1 was accepted.
    EXPECT_EQ(rights.VerifyAndValidateUser(0, "jdoe", "whatever"), 0);
    EXPECT_EQ(rights.VerifyAndValidateUser(-1, "", "whatever"), 0);
    rights.VerifyAndValidateUser(-1, "jdoe", "secret1");
    // The call before this one sets the name and password, and this one compares the password with
    // the administration password in the record. "secret1" differs from "Secret1" only in case and
    // is refused.
    EXPECT_EQ(rights.VerifyAndValidateUser(-1), 0);
    rights.VerifyAndValidateUser(-1, "jdoe", "Secret1");
    EXPECT_EQ(rights.VerifyAndValidateUser(-1), 1);
    blob[1044] = 1;  // administration account disabled
    // The earlier fetch holds a copy without the status byte, so a new one is needed. The right
    // password is still set, which leaves the disabled account as the reason for the refusal.
    rights.SetRecordFetch(FetchOf(blob));
    EXPECT_EQ(rights.VerifyAndValidateUser(-1), 0);
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(Rights, kindsOutsideTheRangeAreRefusedWithTheirStatus)
{
    // A constructor has no return value, so a kind beyond 13 shows as kind -1 together with the
    // status.
    SonvaleSecurity rights(14, "", "u", "", "", 3);
    EXPECT_EQ(rights.GetSecurityClientKind(), -1);
    EXPECT_EQ(rights.GetLastStatus(), ZAV_STATUS_BAD_CLIENT_KIND);
    EXPECT_EQ(rights.SetClientType(13), 1);
    EXPECT_EQ(rights.SetClientType(-2), 0);
    // A refused kind does not leave the earlier one in force: 13 was accepted just before, and the
    // kind is -1 again.
    EXPECT_EQ(rights.GetSecurityClientKind(), -1);
    struct Case { int type; int kind; };
    // Client type numbers are mapped to kinds 0 to 13; a number not in the map gives -1.
    for (const Case c : {Case{1001, 0}, Case{3486, 1}, Case{10023, 2}, Case{9000, 3}, Case{694, 4},
                         Case{12295, 5}, Case{4563, 6}, Case{118, 13}, Case{2000, -1}})
        EXPECT_EQ(SonvaleSecurity::GetSecurityClientType(c.type), c.kind) << c.type;
}

TEST_F(Rights, aRightIsNamedFromItsPlaceInTheRecord)
{
    CString name;
    // Looks a right up backwards, from the word's offset and one bit to the option's name.
    EXPECT_EQ(SonvaleSecurity::GroupAccountAddressToPrivelegeName(92, 0x4000, name), 1);
    EXPECT_STREQ(name.GetString(), "Delete");
    // No option uses this bit. The name still holds "Delete" from the call before and must be
    // cleared.
    EXPECT_EQ(SonvaleSecurity::GroupAccountAddressToPrivelegeName(92, 0x10, name), 0);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(SonvaleSecurity::GroupAccountAddressToPrivelegeName(568, 0x1, name), 1);
    EXPECT_FALSE(name.IsEmpty());
    // 93 lies inside the word at 92 but is not the start of one, so it is refused.
    EXPECT_EQ(SonvaleSecurity::GroupAccountAddressToPrivelegeName(93, 0x1, name), 0);
}

TEST_F(Rights, theLogonPromptTakesTheBlockBackOnlyOnOk)
{
    Blob blob(ZAV_RIGHTS_RECORD_SIZE, 0);
    CClientSonvaleSecurity rights(nullptr, 0, 2, "dom", "old", "pw", "srv", 3);
    rights.SetRecordFetch(FetchOf(blob));
    // The callback plays the dialog and works on a data block filled from the object. After
    // IDCANCEL its changes are dropped, so the second prompt starts with "old" again.
    EXPECT_EQ(rights.LoginPrompt([](_LogonDialogData* d) {
        EXPECT_STREQ(d->szServerName, "srv");
        SetLogonText(d->szLoginName, "changed");
        return IDCANCEL;
    }), 0);
    EXPECT_STREQ(rights.GetLoginName().GetString(), "old");
    EXPECT_EQ(rights.LoginPrompt([](_LogonDialogData* d) {
        EXPECT_STREQ(d->szLoginName, "old");
        SetLogonText(d->szLoginName, "jdoe");
        return IDOK;
    }), 1);
    EXPECT_STREQ(rights.GetLoginName().GetString(), "jdoe");
    // After OK the prompt also loads the user under the new name; the test makes no LoadUser call
    // of its own.
    EXPECT_EQ(rights.UserLoaded(), 1);
}

}
