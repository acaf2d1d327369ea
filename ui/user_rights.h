// The user-rights record that the server sends at logon: the administrative
// group's row, the user's row and one site row, 1184 bytes, little-endian,
// text in fixed zero-terminated slots.  The layout is stated once here and
// every offset is asserted; the first 668 bytes alone are the group record.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>

constexpr int ZAV_RIGHTS_RECORD_SIZE = 1184;
constexpr int ZAV_ADMIN_GROUP_RECORD_SIZE = 668;
constexpr int ZAV_ID_FIELDS = 6;
constexpr int ZAV_FIELD_SUBST_SIZE = 21;
constexpr int ZAV_PERMISSION_MASK_SIZE = 31;
constexpr int ZAV_PERMISSION_MASKS = 10;

#pragma pack(push, 1)

// The group's row of the AdminGroup table, as the server sends it.
struct _RPC_AdminGroupFixedRecord {
    int32_t UniqueId;
    char Name[21];
    char Description[61];
    char pad86[2];
    int32_t Administrator;
    uint32_t Docketry;          // kind 0, word kind 1
    uint32_t PermKind1Word1;    // kind 1, word kind 1
    uint32_t PermKind2;         // kind 2
    char FieldSubst[ZAV_ID_FIELDS][ZAV_FIELD_SUBST_SIZE];
    char PasswordType;
    char MaskDictatorSite[31];
    char MaskDictatorUserid[31];
    char MaskTranscriptionistSite[31];
    char MaskTranscriptionistUserid[31];
    char MaskField[ZAV_ID_FIELDS][31];
    char pad541[3];
    int32_t InActivityTMO;
    char IsPersonalized;
    char pad549[3];
    int32_t DerivedFrom;
    char Status;
    char pad557[3];
    uint32_t PermKind10;
    uint32_t PermOther564;
    uint32_t PermKind1Word2;
    uint32_t PermKind3;
    uint32_t PermKind1Word3;
    uint32_t PermKind1Word4;    // also kind 13
    uint32_t PermKind4;
    uint32_t PermKind8;
    uint32_t PermOther592[2];
    uint32_t PermKind9;
    uint32_t PermKind5;
    uint32_t Reserved608;
    int32_t PasswordNoExpire;
    int32_t PasswordAllSame;
    int32_t PasswordMaxAge;
    int32_t PasswordMaxRetries;
    int32_t PasswordMinLength;
    uint32_t PermKind6And7;
    int32_t LoginLockoutLength;
    char MultipleLogins;
    char DisconnectDormants;
    char LoginFailureDetails;
    char AutoReconnect;
    int32_t P_Site;
    uint32_t PermOther648[2];
    uint32_t PermKind11;
    uint32_t PermKind12;
    int32_t Reserved664;
};

// The logged-on user's row (first part of the VoiceUserBio layout).
struct _SonvaleUserPart {
    char pad668[4];
    int32_t UniqueId;
    char FirstName[21];
    char LastName[21];
    char PhoneNumber[21];
    char FaxNumber[21];
    char UserId[26];
    char Password[26];
    int32_t Site;
    double Weighting;
    char PasswordRetries;
    char PasswordTimeout;
    int16_t GetProfileTimeout;
    int32_t Profile[9];
    char EmailAddress[51];
    char FBDSubdirectory[51];
    char UploadFerraneLog;
    char ImportAccountName[61];
    char AdminPassword[16];
    char AdminStatus;
    char pad1045[3];
    int32_t AdminGroupPointer;
    int32_t AdminPasswordAge;
    int32_t FailedAdminLogins;
    int32_t TimeLockedOut;
    int32_t Reserved1064;
};

// One site row (first part of the Site layout).
struct _SonvaleSitePart {
    char pad1068[4];
    int32_t UniqueId;
    char Id[26];
    char Name[41];
    char VisibilityFlag;
    int32_t Setting[8];
    int32_t Reserved1176;
    char pad1180[4];
};

struct _SonvaleSecurityRecord {
    _RPC_AdminGroupFixedRecord Group;
    _SonvaleUserPart User;
    _SonvaleSitePart Site;
};

#pragma pack(pop)

// The ten search masks of a group, in record order.
struct _PermissionMaskStruct {
    char DictatorSite[ZAV_PERMISSION_MASK_SIZE];
    char DictatorUserid[ZAV_PERMISSION_MASK_SIZE];
    char TranscriptionistSite[ZAV_PERMISSION_MASK_SIZE];
    char TranscriptionistUserid[ZAV_PERMISSION_MASK_SIZE];
    char Field[ZAV_ID_FIELDS][ZAV_PERMISSION_MASK_SIZE];
};

#define ZAV_RIGHTS_AT(type, member, offset) \
    static_assert(offsetof(type, member) == (offset), #type "." #member " is not at " #offset)

static_assert(sizeof(_RPC_AdminGroupFixedRecord) == ZAV_ADMIN_GROUP_RECORD_SIZE);
static_assert(sizeof(_SonvaleSecurityRecord) == ZAV_RIGHTS_RECORD_SIZE);
static_assert(sizeof(_PermissionMaskStruct) == ZAV_PERMISSION_MASKS * ZAV_PERMISSION_MASK_SIZE);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, UniqueId, 0);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Name, 4);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Description, 25);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Administrator, 88);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Docketry, 92);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind1Word1, 96);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind2, 100);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, FieldSubst, 104);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordType, 230);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskDictatorSite, 231);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskDictatorUserid, 262);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskTranscriptionistSite, 293);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskTranscriptionistUserid, 324);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MaskField, 355);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, InActivityTMO, 544);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, IsPersonalized, 548);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, DerivedFrom, 552);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Status, 556);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind10, 560);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermOther564, 564);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind1Word2, 568);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind3, 572);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind1Word3, 576);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind1Word4, 580);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind4, 584);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind8, 588);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermOther592, 592);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind9, 600);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind5, 604);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Reserved608, 608);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordNoExpire, 612);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordAllSame, 616);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordMaxAge, 620);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordMaxRetries, 624);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PasswordMinLength, 628);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind6And7, 632);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, LoginLockoutLength, 636);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, MultipleLogins, 640);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, DisconnectDormants, 641);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, LoginFailureDetails, 642);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, AutoReconnect, 643);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, P_Site, 644);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermOther648, 648);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind11, 656);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, PermKind12, 660);
ZAV_RIGHTS_AT(_RPC_AdminGroupFixedRecord, Reserved664, 664);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User, 668);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.UniqueId, 672);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.FirstName, 676);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.LastName, 697);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.PhoneNumber, 718);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.FaxNumber, 739);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.UserId, 760);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Password, 786);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Site, 812);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Weighting, 816);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.PasswordRetries, 824);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.PasswordTimeout, 825);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.GetProfileTimeout, 826);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Profile, 828);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.EmailAddress, 864);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.FBDSubdirectory, 915);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.UploadFerraneLog, 966);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.ImportAccountName, 967);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.AdminPassword, 1028);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.AdminStatus, 1044);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.AdminGroupPointer, 1048);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.AdminPasswordAge, 1052);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.FailedAdminLogins, 1056);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.TimeLockedOut, 1060);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, User.Reserved1064, 1064);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site, 1068);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.UniqueId, 1072);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.Id, 1076);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.Name, 1102);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.VisibilityFlag, 1143);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.Setting, 1144);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.Reserved1176, 1176);
ZAV_RIGHTS_AT(_SonvaleSecurityRecord, Site.pad1180, 1180);

#undef ZAV_RIGHTS_AT
