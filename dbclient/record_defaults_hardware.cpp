// The default records of the telephony hardware (voice boards and
// channels, MSI boards and channels, T1/E1 boards and channel options),
// the fixed keypad layouts and the default job masks of a profile.  Master
// records are copies of a source record, made master and detached from
// any device.
#include "dbclient/record_defaults.h"

#include "common/tmv_string.h"
#include "dbclient/record_defaults_internal.h"
#include "dbclient/tables.h"

#include <cstring>

namespace {

// Fills hardware, keypad and user mask records in memory from the default tables, without touching
// a database. The plain setups start from zeros or from the caller's record and then lay a default
// set over it; most master setups first copy a source record and then overwrite the columns their
// set names. That order matters, because a copy made last would wipe out the defaults. The keypad
// getters all end in SetKeypadLayout, which writes one layout's name, type and key codes. Setup
// functions given a null record do nothing.
constexpr int IDS_MASTER_CHANNEL = 25500;  // "Master Channel"

// Copies the whole source record (its own size, nothing beyond it).
template <class Record>
void CopyRecord(Record* target, const Record* source)
{
    // A null source leaves the target's own contents as the base, and a source equal to the target
    // is skipped because memcpy must not be given overlapping memory.
    if (source && source != target) std::memcpy(static_cast<void*>(target), source, sizeof *target);
}

void SetKeypadLayout(_KeypadFixedRecord* keypad, KEYPAD_LAYOUT_ENUM layout)
{
    // The range test protects the index into each key's code array below.
    if (!keypad || layout < 0 || layout >= KPL_LAYOUT_COUNT) return;
    const KeypadLayoutName* kind = nullptr;
    for (std::size_t i = 0; i < g_keypadLayoutNames_count; ++i)
        if (g_keypadLayoutNames[i].layout == layout) kind = &g_keypadLayoutNames[i];
    // The layout's name row is found before anything is written, so a layout without one leaves
    // the record untouched.
    if (!kind) return;
    SetDefaultColumn(KeypadFixedRecordTable, keypad, "Name", kind->name);
    keypad->Type = static_cast<uint8_t>(kind->type);
    // Every key row names its own column, and layout picks the code within the row. A key that is
    // refused is logged by the writer and the loop goes on; columns that no row names keep their
    // earlier values.
    for (std::size_t i = 0; i < g_keypadLayoutKeys_count; ++i)
        SetRecordColumnFromInteger(KeypadFixedRecordTable, keypad, sizeof *keypad, g_keypadLayoutKeys[i].column,
                                   g_keypadLayoutKeys[i].code[layout]);
}

}  // namespace

// The default board is simply all zeros; no default set is laid over it.
void SetupDefaultT1E1Board(_DialogicT1E1BoardFixedRecord* board)
{
    if (board) ZeroDefaultRecord(board);
}

void SetupDefaultT1E1Channel(_DialogicT1E1ChannelOptionsFixedRecord* channel)
{
    if (channel) ZeroDefaultRecord(channel);
}

// This master has no source parameter, so it is built from zeros instead of from a copy.
void SetupMasterT1E1Board(_DialogicT1E1BoardFixedRecord* board)
{
    if (!board) return;
    ZeroDefaultRecord(board);
    ApplyDefaults(RDS_MASTER_T1E1_BOARD, DialogicT1E1BoardFixedRecordTable, board);
}

void SetupMasterT1E1Channel(_DialogicT1E1ChannelOptionsFixedRecord* channel)
{
    if (!channel) return;
    ZeroDefaultRecord(channel);
    ApplyDefaults(RDS_MASTER_T1E1_CHANNEL, DialogicT1E1ChannelOptionsFixedRecordTable, channel);
}

// The record is not zeroed here: columns outside the set keep what the caller put in them, so the
// caller must hand over an initialized record.
void SetupDefaultBoard(_BoardFixedRecord* board)
{
    if (board) ApplyDefaults(RDS_BOARD, BoardFixedRecordTable, board);
}

// With a null source the board is turned into a master in place, keeping its own values wherever
// the set names no column.
void SetupMasterBoard(_BoardFixedRecord* board, const _BoardFixedRecord* source)
{
    if (!board) return;
    CopyRecord(board, source);
    ApplyDefaults(RDS_MASTER_BOARD, BoardFixedRecordTable, board);
}

void SetupMasterChannel(_ChannelFixedRecord* channel, const _ChannelFixedRecord* source)
{
    if (!channel) return;
    CopyRecord(channel, source);
    ApplyDefaults(RDS_MASTER_CHANNEL, ChannelFixedRecordTable, channel);
    // Notes is written after the copy so that the source channel's notes do not survive in the
    // master. The temporary string lives until the call has returned.
    SetDefaultColumn(ChannelFixedRecordTable, channel, "Notes", CTMVString(IDS_MASTER_CHANNEL, 1));
}

void SetupDefaultMSIBoard(_MSIBoardFixedRecord* board)
{
    if (!board) return;
    ZeroDefaultRecord(board);
    ApplyDefaults(RDS_MSI_BOARD, MSIBoardFixedRecordTable, board);
}

void SetupMasterMSIBoard(_MSIBoardFixedRecord* board, const _MSIBoardFixedRecord* source)
{
    if (!board) return;
    CopyRecord(board, source);
    ApplyDefaults(RDS_MASTER_MSI_BOARD, MSIBoardFixedRecordTable, board);
}

void SetupDefaultMSIChannel(_MSIChannelFixedRecord* channel)
{
    if (!channel) return;
    ZeroDefaultRecord(channel);
    ApplyDefaults(RDS_MSI_CHANNEL, MSIChannelFixedRecordTable, channel);
}

// Follows the same steps as SetupMasterChannel, with the MSI set and node table.
void SetupMasterMSIChannel(_MSIChannelFixedRecord* channel, const _MSIChannelFixedRecord* source)
{
    if (!channel) return;
    CopyRecord(channel, source);
    ApplyDefaults(RDS_MASTER_MSI_CHANNEL, MSIChannelFixedRecordTable, channel);
    SetDefaultColumn(MSIChannelFixedRecordTable, channel, "Notes", CTMVString(IDS_MASTER_CHANNEL, 1));
}

void GetKPXDefaultDictatorKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_DEFAULT_DICTATOR); }
void GetKPXDefaultTranscriptionistKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_DEFAULT_TRANSCRIPTIONIST); }
void GetKPXDefaultEditorKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_DEFAULT_EDITOR); }
void GetKPXDefaultReviewerKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_DEFAULT_REVIEWER); }
void GetKPXDefaultValidateKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_DEFAULT_VALIDATE); }
void GetRT5200DefaultDictatorKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_RT5200_DICTATOR); }
void GetRT5200DefaultTranscriptionistKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_RT5200_TRANSCRIPTIONIST); }
void GetRT5200DefaultEditorKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_RT5200_EDITOR); }
void GetRT5200DefaultReviewerKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_RT5200_REVIEWER); }
void GetLanierDefaultDictatorKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_LANIER_DICTATOR); }
void GetLanierDefaultEditorKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_LANIER_EDITOR); }
void GetLanierDefaultReviewerKeypadRecord(_KeypadFixedRecord* k) { SetKeypadLayout(k, KPL_LANIER_REVIEWER); }

// The role numbers follow the keypad type, not the order of the layout enum: role 2 is the
// reviewer, whose layout has value 3, and role 3 the editor, whose layout has value 2. A direct
// cast would therefore swap them. Any other role leaves the record unchanged.
void InitializeKPXDefaultKeypadFixedRecord(_KeypadFixedRecord* keypad, int role)
{
    switch (role) {
    case 0: GetKPXDefaultDictatorKeypadRecord(keypad); break;
    case 1: GetKPXDefaultTranscriptionistKeypadRecord(keypad); break;
    case 2: GetKPXDefaultReviewerKeypadRecord(keypad); break;
    case 3: GetKPXDefaultEditorKeypadRecord(keypad); break;
    case 4: GetKPXDefaultValidateKeypadRecord(keypad); break;
    default: break;
    }
}

// Only the columns named by the set change, so the rest of the mask stays as the caller left it.
void SetupDefaultVoiceUserMask(_VoiceUserMaskFixedRecord* mask)
{
    if (mask) ApplyDefaults(RDS_VOICE_USER_MASK, VoiceUserMaskFixedRecordTable, mask);
}
