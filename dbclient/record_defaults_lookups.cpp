// The default records that name other rows: the default user, profile and
// voice channel take the unique ids of the "<Default>" rows of the
// server's databases (site, profile, keypads, prompt library, voice path),
// looked up here.  A failed or empty lookup leaves its marker value in the
// column and the record is still produced in full.
#include "dbclient/record_defaults.h"

#include "dbclient/record_defaults_internal.h"
#include "dbclient/record_ops_internal.h"
#include "dbclient/tables.h"

#include <cstdlib>

namespace {

// Builds default user, profile and channel records in two stages: fixed values from the data
// tables, then row ids read from the database. Lookups bind one output column, add the conditions
// and read one row, mostly through GetSonvaleDefaultUniqueId, which reports -1 in its output for a
// missing row as well as for a failure. DefaultIdOrZero separates the two again by the return
// code. The ids must be stored after the default sets, which could otherwise overwrite them. Apart
// from the bio initializer, the record builders return nothing, so their callers see a miss only
// in the record.
constexpr const char* kDefaultName = "<Default>";
constexpr const char* kDefaultUserId = "9999999999";

// The "<Default>" row's UniqueId by one text column, through the generic
// lookup; 0 when no row matched, -1 when the statement failed.
long DefaultIdOrZero(CDBPool* pool, CKPXSQLTable& table, SqlColumn<> uniqueId)
{
    long out = 0;
    const long r = GetSonvaleDefaultUniqueId(pool, &table, uniqueId, &out, nullptr);
    // On a miss out already holds -1, so the return code decides: no row becomes 0 and any other
    // failure stays -1.
    if (r == kRecordFound) return out;
    return r == kRecordNotFound ? 0 : -1;
}

void AddTextTerm(CKPXSQLTable& t, SqlColumn<> column, const char* value)
{
    KpxAndTerm(t);
    t.AddToWhere(0, column, "=", value);
}

// AddToWhere gets the address of the value, so callers cast to the exact width of the column, such
// as uint8_t for a type and int32_t for a site.
template <class Value>
void AddValueTerm(CKPXSQLTable& t, SqlColumn<> column, Value value)
{
    KpxAndTerm(t);
    t.AddToWhere(0, column, "=", &value);
}

}  // namespace

// Output is the row's id only for kRecordFound and -1 in every other outcome, including a null
// table. A null out is allowed when only the return code matters.
long GetSonvaleDefaultUniqueId(CDBPool* pool, CKPXSQLTable* table, SqlColumn<> column, long* out, const char* where)
{
    long ignored = 0;
    if (!out) out = &ignored;
    *out = 0;
    if (!table) {
        *out = -1;
        return kRecordStepFailed;
    }
    int32_t value = 0;
    if (!table->SetSelect(0, column, &value)) {
        *out = -1;
        return kRecordStepFailed;
    }
    // With a null where, the terms the caller has already added to the table are what selects the
    // row.
    if (where) table->SetWhere(where);
    CDBConnection c(KpxPool(pool));
    const int r = KpxSelectOne(*table, c, __FILE__, __LINE__);
    *out = r == kRecordFound ? value : -1;
    return r;
}

long GetSonvaleDefaultSiteUniqueId(CDBPool* pool)
{
    CSiteTable t;
    AddTextTerm(t, SiteCol::Name, kDefaultName);
    return DefaultIdOrZero(pool, t, SiteCol::UniqueId);
}

long GetSonvaleDefaultSiteId(CDBPool* pool)
{
    CSiteTable t;
    char id[sizeof(_SiteFixedRecord::Id)] = {};
    if (!t.SetSelect(0, SiteCol::Id, id)) return -1;
    AddTextTerm(t, SiteCol::Name, kDefaultName);
    CDBConnection c(KpxPool(pool));
    const int r = KpxSelectOne(t, c, __FILE__, __LINE__);
    if (r == kRecordStepFailed) return -1;
    if (r == kRecordNotFound) return 0;
    // The last byte is forced to zero so that strtol cannot run past the buffer.
    id[sizeof id - 1] = '\0';
    // The Id column is text: "0012" gives 12, and a text that does not start with a number gives
    // 0, the same result as no row.
    return std::strtol(id, nullptr, 10);
}

// All three terms must match, so a user with only the reserved id or only the name is not taken
// for the default.
long GetSonvaleDefaultBioUniqueId(CDBPool* pool, const char* /*unused*/)
{
    CVoiceUserBioTable t;
    AddTextTerm(t, VoiceUserBioCol::UserId, kDefaultUserId);
    AddTextTerm(t, VoiceUserBioCol::LastName, kDefaultName);
    AddTextTerm(t, VoiceUserBioCol::FirstName, kDefaultName);
    return DefaultIdOrZero(pool, t, VoiceUserBioCol::UniqueId);
}

long InitializeVoiceUserBioFixedRecord(CDBPool* pool, _VoiceUserBioFixedRecord* record, long site, long profile)
{
    if (!record) return 0;
    ZeroDefaultRecord(record);
    ApplyDefaults(RDS_VOICE_USER_BIO, VoiceUserBioFixedRecordTable, record);
    // Without a pool nothing can be looked up, so the caller's site and profile are stored as
    // given.
    if (!pool) {
        record->Site = static_cast<int32_t>(site);
        record->Profile1 = static_cast<int32_t>(profile);
        return 0;
    }
    record->Site = static_cast<int32_t>(GetSonvaleDefaultSiteUniqueId(pool));
    // A profile of -1 asks for a lookup; any other value is stored directly and ends the work with
    // 0.
    if (profile != -1) {
        record->Profile1 = static_cast<int32_t>(profile);
        return 0;
    }
    CVoiceUserProfileTable t;
    // The site parameter narrows this search for a non-personalized default profile, while the
    // Site column above took the default site's id.
    CString where;
    where.Format(" WHERE %s='%s' AND %s=0 AND %s=%d ", t.GetColumnName(VoiceUserProfileCol::ProfileName),
                 kDefaultName, t.GetColumnName(VoiceUserProfileCol::IsPersonalized),
                 t.GetColumnName(VoiceUserProfileCol::SitePointer), static_cast<int>(site));
    long found = 0;
    const long r = GetSonvaleDefaultUniqueId(pool, &t, VoiceUserProfileCol::UniqueId, &found, where);
    // A missed lookup stores -1 here, and the code returned tells a missing row from a failure.
    record->Profile1 = static_cast<int32_t>(found);
    return r;
}

void SetupKPXDefaultVoiceUserProfileRecord(CDBPool* pool, _VoiceUserProfileFixedRecord* record, long site)
{
    if (!record) return;
    ZeroDefaultRecord(record);
    ApplyDefaults(RDS_VOICE_USER_PROFILE, VoiceUserProfileFixedRecordTable, record);

    // The order is the keypad type itself, since the loop index is used both as the Type searched
    // for and as the slot to fill.
    int32_t* keypads[5] = {&record->DicKeypad, &record->TrnKeypad, &record->RevKeypad, &record->EdiKeypad,
                           &record->ValKeypad};
    CKeypadTable keypad;
    for (int role = 0; role < 5; ++role) {
        // One table object serves all five roles, so it is reset before the next select and terms
        // are built.
        keypad.Reset();
        *keypads[role] = 0;
        int32_t id = 0;
        if (!keypad.SetSelect(0, KeypadCol::UniqueId, &id)) continue;
        AddTextTerm(keypad, KeypadCol::Name, kDefaultName);
        AddValueTerm(keypad, KeypadCol::Type, static_cast<uint8_t>(role));
        AddValueTerm(keypad, KeypadCol::P_Site, static_cast<int32_t>(site));
        CDBConnection c(KpxPool(pool));
        // A keypad that is missing or cannot be read leaves 0 in its column, unlike the prompt
        // library and voice path below, which get -1.
        if (KpxSelectOne(keypad, c, __FILE__, __LINE__) == kRecordFound) *keypads[role] = id;
    }

    long found = 0;
    CPromptLibraryTable library;
    AddValueTerm(library, PromptLibraryCol::Type, static_cast<uint8_t>(1));
    AddTextTerm(library, PromptLibraryCol::Name, kDefaultName);
    GetSonvaleDefaultUniqueId(pool, &library, PromptLibraryCol::UniqueId, &found, nullptr);
    record->GeneralPromptLibrary = static_cast<int32_t>(found);

    CVoicePathTable path;
    AddTextTerm(path, VoicePathCol::Name, kDefaultName);
    // Sharing found with the previous lookup is harmless because the call resets it before doing
    // anything else.
    GetSonvaleDefaultUniqueId(pool, &path, VoicePathCol::UniqueId, &found, nullptr);
    record->VoicePath = static_cast<int32_t>(found);

    record->SitePointer = static_cast<int32_t>(site);
}

void SetupKPXDefaultVoiceUserNoPrivilegesProfileRecord(CDBPool* pool, _VoiceUserProfileFixedRecord* record,
                                                       long site)
{
    if (!record) return;
    SetupKPXDefaultVoiceUserProfileRecord(pool, record, site);
    // The restrictions go on last, over a complete default profile; applied earlier, they would be
    // erased by the zeroing in the call above.
    ApplyDefaults(RDS_PROFILE_NO_PRIVILEGES, VoiceUserProfileFixedRecordTable, record);
}

void SetupDefaultChannel(CDBPool* pool, _ChannelFixedRecord* channel)
{
    if (!channel) return;
    ZeroDefaultRecord(channel);
    ApplyDefaults(RDS_CHANNEL, ChannelFixedRecordTable, channel);
    if (!pool) {
        channel->GeneralPromptLibrary = -1;
        channel->Site = -1;
        return;
    }
    CPromptLibraryTable library;
    CString where;
    where.Format("WHERE %s='%s'", library.GetColumnName(PromptLibraryCol::Name), kDefaultName);
    long found = 0;
    GetSonvaleDefaultUniqueId(pool, &library, PromptLibraryCol::UniqueId, &found, where);
    channel->GeneralPromptLibrary = static_cast<int32_t>(found);
    // The site gets 0 when no default row exists and -1 when the statement failed, whereas the
    // prompt library gets -1 in both cases.
    channel->Site = static_cast<int32_t>(GetSonvaleDefaultSiteUniqueId(pool));
}
