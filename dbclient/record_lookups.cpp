// Configuration records read by their natural keys, and the existence
// tests of users and sites.  Each getter selects every column of the
// table into the caller's record, adds one term per key and reads one row
// on a handle of its own.
#include "dbclient/record_lookups.h"

#include "common/fixed_width_text.h"
#include "dbclient/record_ops_internal.h"
#include "dbclient/tables.h"

#include <cstring>

namespace {

// Reads single configuration rows into records the caller owns. The usual getter passes through
// Start, which binds the record to the table's select, then Term or TextTerm for each key, then
// SelectRecord, which runs the statement; the terms must be in place before it runs. The audit
// topic and site getters use the table's GetRow instead, and the existence tests bind just one
// column. The table object belongs to the caller and carries the select and conditions built here.
// Return codes differ between getters in how they report a failure, so callers should check the
// one they use.
constexpr const char* kDefaultName = "<Default>";

// A WHERE term column = value; value is read by the column's type, so the
// caller passes a variable of exactly that type.
template <class Value>
void Term(CKPXSQLTable& t, SqlColumn<> column, const Value& value, const char* joiner = " AND ")
{
    // The joiner is added only when a condition is already there, so the first term stands alone
    // and two terms read as "a = x AND b = y".
    if (t.HasAWhereClause()) t.AddToWhere(joiner);
    t.AddToWhere(0, column, "=", &value);
}

// Text needs its own helper because value already is the pointer to the characters; Term would
// pass the address of that pointer.
void TextTerm(CKPXSQLTable& t, SqlColumn<> column, const char* value, const char* joiner = " AND ")
{
    if (t.HasAWhereClause()) t.AddToWhere(joiner);
    t.AddToWhere(0, column, "=", value);
}

// Runs the select built on t into record; the failure code of a failed
// statement is the getter's own.
long SelectRecord(CKPXSQLTable& t, CDBPool* pool, long failureCode)
{
    CDBConnection c(KpxPool(pool));
    const int r = KpxSelectOne(t, c, __FILE__, __LINE__);
    // Only kRecordStepFailed is translated; found and not found reach the caller unchanged. The
    // connection object lives just for this call.
    return r == kRecordStepFailed ? failureCode : r;
}

// False means that an argument was null or the select could not be bound; the getters then return
// their failure code without running a statement.
template <class Record>
bool Start(CKPXSQLTable* table, Record* record)
{
    if (!table || !record) return false;
    return table->SetFullSelect(0, record) == 1;
}

CString Cut(const char* text, int n)
{
    if (!text) return CString();
    // strnlen looks at no more than n bytes, so the text needs no terminator within them: "abcdef"
    // cut to 3 gives "abc". A null text becomes an empty string.
    return CString(text, static_cast<int>(strnlen(text, static_cast<std::size_t>(n))));
}

}  // namespace

// The logical board number is matched within one system, so both keys are needed. The casts give
// Term variables of the columns' widths.
long GetBoardFixedRecord(CKPXSQLTable* table, _BoardFixedRecord* record, long system, short board, CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    Term(*table, BoardCol::SystemPointer, static_cast<int32_t>(system));
    Term(*table, BoardCol::LogicalBoardNumber, static_cast<int16_t>(board));
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

// Finds the board by device name instead of by number, again within one system.
long GetBoardFixedRecord(CKPXSQLTable* table, _BoardFixedRecord* record, CString& deviceName, long system,
                         CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    Term(*table, BoardCol::SystemPointer, static_cast<int32_t>(system));
    TextTerm(*table, BoardCol::DeviceName, deviceName);
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

long GetChannelFixedRecord(CKPXSQLTable* table, _ChannelFixedRecord* record, long system, short channel,
                           CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    Term(*table, ChannelCol::SystemPointer, static_cast<int32_t>(system));
    // The channel column is one byte wide, so channel must lie between 0 and 255; the cast keeps
    // only the low byte, and 256 would search for channel 0.
    Term(*table, ChannelCol::ChannelNumber, static_cast<uint8_t>(channel));
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

long GetMSIChannelFixedRecord(CKPXSQLTable* table, _MSIChannelFixedRecord* record, long system, short channel,
                              CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    Term(*table, MSIChannelCol::SystemPointer, static_cast<int32_t>(system));
    // The same one-byte limit applies here as in GetChannelFixedRecord.
    Term(*table, MSIChannelCol::ChannelNumber, static_cast<uint8_t>(channel));
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

long GetMSIBoardFixedRecord(CKPXSQLTable* table, _MSIBoardFixedRecord* record, long system, short board,
                            CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    Term(*table, MSIBoardCol::SystemPointer, static_cast<int32_t>(system));
    Term(*table, MSIBoardCol::LogicalBoardNumber, static_cast<int16_t>(board));
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

long GetMSIBoardFixedRecord(CKPXSQLTable* table, _MSIBoardFixedRecord* record, CString& deviceName, long system,
                            CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    Term(*table, MSIBoardCol::SystemPointer, static_cast<int32_t>(system));
    TextTerm(*table, MSIBoardCol::DeviceName, deviceName);
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

// The name is the only key, with no system or site to narrow it.
long GetSystemFixedRecord(CKPXSQLTable* table, _SystemFixedRecord* record, CString& name, CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    TextTerm(*table, SystemCol::Name, name);
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

long GetSectionalPromptLibraryFixedRecordByNumber(CKPXSQLTable* table, _PromptLibraryFixedRecord* record, int number,
                                                  CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    Term(*table, PromptLibraryCol::SectionalTrailNumber, static_cast<int32_t>(number));
    // The fixed type 2 keeps libraries of other types out of the result even when they carry the
    // same trail number.
    Term(*table, PromptLibraryCol::Type, static_cast<uint8_t>(2));
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

long GetT1E1BoardFixedRecord(CKPXSQLTable* table, _DialogicT1E1BoardFixedRecord* record, long system, int board,
                             CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    Term(*table, DialogicT1E1BoardCol::P_System, static_cast<int32_t>(system));
    // Unlike the logical numbers of the voice and MSI boards, which are 16 bits wide, the physical
    // number is compared as a 32-bit value.
    Term(*table, DialogicT1E1BoardCol::PhysicalBoardNumber, static_cast<int32_t>(board));
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

long GetT1E1ChannelOptionsFixedRecord(CKPXSQLTable* table, _DialogicT1E1ChannelOptionsFixedRecord* record,
                                      long system, int channel, CDBPool* pool)
{
    if (!Start(table, record)) return kRecordExecuteFailed;
    Term(*table, DialogicT1E1ChannelOptionsCol::P_System, static_cast<int32_t>(system));
    // The channel is again narrowed to one byte and must lie between 0 and 255.
    Term(*table, DialogicT1E1ChannelOptionsCol::ChannelNumber, static_cast<uint8_t>(channel));
    return SelectRecord(*table, pool, kRecordExecuteFailed);
}

long GetCannedReportFixedRecord(CKPXSQLTable* table, _CannedReportFixedRecord* record, int site, long number,
                                CDBPool* pool)
{
    // From here on the getters report kRecordStepFailed where those above use
    // kRecordExecuteFailed.
    if (!Start(table, record)) return kRecordStepFailed;
    // The keys are put into the record before the select runs, so they do not depend on a row
    // being found.
    record->SitePointer = site;
    record->Number = static_cast<int32_t>(number);
    Term(*table, CannedReportCol::SitePointer, static_cast<int32_t>(site));
    // The different spelling of the joiner has no effect, as SQL keywords ignore case.
    Term(*table, CannedReportCol::Number, static_cast<int32_t>(number), " And ");
    return SelectRecord(*table, pool, kRecordStepFailed);
}

long GetVoiceUserProfileFixedRecord(CKPXSQLTable* table, _VoiceUserProfileFixedRecord* record, int site,
                                    int uniqueId, CDBPool* pool)
{
    if (!Start(table, record)) return kRecordStepFailed;
    // A positive id picks exactly one profile, and site then plays no part. Zero or a negative id
    // asks for the site's default profile, found by name, site and the personalized flag together.
    if (uniqueId > 0) {
        Term(*table, VoiceUserProfileCol::UniqueId, static_cast<int32_t>(uniqueId));
    } else {
        // As in the canned report getter, the search keys are also written into the record, after
        // Start has bound it and before the select runs.
        Safestrncpy(record->ProfileName, kDefaultName, sizeof record->ProfileName - 1);
        record->SitePointer = site;
        record->IsPersonalized = 0;
        TextTerm(*table, VoiceUserProfileCol::ProfileName, kDefaultName);
        Term(*table, VoiceUserProfileCol::SitePointer, static_cast<int32_t>(site));
        Term(*table, VoiceUserProfileCol::IsPersonalized, static_cast<uint8_t>(0));
    }
    return SelectRecord(*table, pool, kRecordStepFailed);
}

long GetAuditTopicFixedRecord(CKPXSQLTable* table, _AuditTopicFixedRecord* record, const char* name, CDBPool* pool)
{
    if (!table || !record || !name) return kRecordStepFailed;
    CDBConnection c(KpxPool(pool));
    // GetRow takes the key column, its value and the target record in one call, so neither Start
    // nor a term is needed.
    const int r = table->GetRow(&c, AuditTopicCol::Name, name, record);
    // SelectDone is called whatever GetRow returned, while the connection is still alive; the
    // result was saved beforehand.
    table->SelectDone(&c);
    return r;
}

long GetSiteFixedRecord(CKPXSQLTable* table, _SiteFixedRecord* record, int uniqueId, CDBPool* pool)
{
    if (!table || !record) return kRecordStepFailed;
    CDBConnection c(KpxPool(pool));
    // GetRow is given the address of the key, so the id is first held in a variable of the
    // column's 32-bit type.
    const int32_t key = uniqueId;
    const int r = table->GetRow(&c, SiteCol::UniqueId, &key, record);
    table->SelectDone(&c);
    return r;
}

// The return value says only whether the question could be answered: 0 covers both a user found
// and a user not found, and exists tells them apart. Either output pointer may be null.
long DoesUserExist(CVoiceUserBioTable* table, long site, const char* userId, long* uniqueId, int* exists,
                   CDBPool* pool)
{
    long idIgnored = 0;
    int existsIgnored = 0;
    if (!uniqueId) uniqueId = &idIgnored;
    if (!exists) exists = &existsIgnored;
    *uniqueId = 0;
    *exists = 0;
    // The outputs are cleared before this test, so they hold zeros on a failure too.
    if (!table) return kRecordStepFailed;
    int32_t id = 0;
    table->SetSelect(0, VoiceUserBioCol::UniqueId, &id);
    Term(*table, VoiceUserBioCol::Site, static_cast<int32_t>(site));
    // Only the first 25 characters of the user id are compared, and a null id is searched for as
    // an empty text. The temporary string lasts until the call ends.
    TextTerm(*table, VoiceUserBioCol::UserId, Cut(userId, 25));
    CDBConnection c(KpxPool(pool));
    const int r = KpxSelectOne(*table, c, __FILE__, __LINE__);
    if (r == kRecordStepFailed) return kRecordStepFailed;
    if (r == kRecordFound) {
        *exists = 1;
        *uniqueId = id;
    }
    return 0;
}

long DoesSiteExist(CSiteTable* table, const char* id, int* exists, CDBPool* pool)
{
    int existsIgnored = 0;
    if (!exists) exists = &existsIgnored;
    *exists = 0;
    if (!table || !id) return kRecordStepFailed;
    // The column needs somewhere to be read into, but the answer comes from the return code alone;
    // the text itself is not used.
    char found[sizeof(_SiteFixedRecord::Id)] = {};
    table->SetSelect(0, SiteCol::Id, found);
    TextTerm(*table, SiteCol::Id, id);
    CDBConnection c(KpxPool(pool));
    const int r = KpxSelectOne(*table, c, __FILE__, __LINE__);
    if (r == kRecordStepFailed) return kRecordStepFailed;
    *exists = r == kRecordFound ? 1 : 0;
    // As in DoesUserExist, 0 means that the test ran, not that the site is there.
    return 0;
}

// Builds a bracketed list of profile ids for use in a statement. With profileId 5, include 1 and
// derived rows 8 and 9 the text is " (5,8,9) "; with include 0 it is "(8,9) ". Only profiles that
// name profileId directly are listed, not those derived from them in turn.
int GetDerivedProfilesList(CVoiceUserProfileTable* table, CString* out, int profileId, int include, CDBPool* pool)
{
    CString ignored;
    if (!out) out = &ignored;
    // Records whether the list already has an entry, so a comma goes before each id except the
    // first.
    bool any = include != 0;
    if (include) out->Format(" (%d", profileId);
    else *out = "(";
    int result = kRecordStepFailed;
    if (table) {
        int32_t derived = 0;
        table->SetSelect(0, VoiceUserProfileCol::UniqueId, &derived);
        Term(*table, VoiceUserProfileCol::DerivedFromProfile, static_cast<int32_t>(profileId));
        CDBConnection c(KpxPool(pool));
        if (table->ExecuteSelect(&c, __FILE__, __LINE__) == 1) {
            // The result becomes 0 as soon as the statement has run, so a profile with no derived
            // rows still counts as success.
            result = 0;
            // SelectNext refills derived on each pass, and -1 is its sign for a row fetched; any
            // other value ends the loop.
            for (int r = table->SelectNext(&c); r == -1; r = table->SelectNext(&c)) {
                if (any) *out += ",";
                out->AppendFormat("%d", static_cast<int>(derived));
                any = true;
            }
            table->SelectDone(&c);
        }
    }
    *out += ") ";
    // The closing bracket is added on failure too, so the text is always balanced: a null table
    // with include 1 and profileId 5 gives " (5) " along with kRecordStepFailed.
    return result;
}
