// The user-rights object: loading the record, the option tests, the field
// captions and masks, and the checks made at logon.
#include "ui/sonvale_security.h"

#include "common/resource_format.h"
#include "common/tmv_error.h"
#include "common/tmv_string.h"
#include "common/vocab.h"
#include "ui/password_wipe.h"
#include "ui/wx_logon.h"

#include <cstring>

namespace {

// Holds one user's rights record together with the logon it is fetched for, and answers which
// options it grants. LoadUser fetches a record and either takes it over whole or drops the one
// held; CClientSonvaleSecurity gets it from a function of its own or over its connection. An
// option test goes from kind and option to a table row, and from the row's word kind to a bit in
// the group record. One lock covers the object's fields, while the fetch, the logon dialog and the
// message boxes run on copies outside it.
constexpr int IDS_FIELD1 = 25232;
constexpr int IDS_NO_APP_PERMISSION = 25210;
constexpr int IDS_NO_OPTION_PERMISSION = 25212;

SecurityRecordFetcher g_fetcher = nullptr;

// Reads a fixed-size field that may be full to its last byte and then has no terminator.
CString SlotText(const char* slot, std::size_t size)
{
    CString text;
    text = CString(slot, static_cast<int>(strnlen(slot, size)));
    return text;
}

// Cuts the text to size - 1 bytes and zeroes the rest, so nothing of a longer earlier text
// remains: size 4 turns "abcde" into "abc" and a zero. The size must be at least 1, and the two
// slots must not overlap, because the target is cleared first.
void CopySlot(char* to, const char* from, std::size_t size)
{
    const std::size_t length = strnlen(from, size - 1);
    std::memset(to, 0, size);
    std::memcpy(to, from, length);
}

// Copies the bytes because a record offset need not be aligned for a uint32_t. The caller makes
// sure that four bytes lie within the record.
uint32_t WordAt(const _RPC_AdminGroupFixedRecord* group, int offset)
{
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(group) + offset, sizeof word);
    return word;
}

void Warn(const CString& text)
{
    CTMVError::MessageBoxA(text.GetString(), IDS_ERROR_CAPTION, MB_OK | MB_ICONWARNING, 1);
}

}

void SetSecurityRecordFetcher(SecurityRecordFetcher fetcher)
{
    // Stored and read without a lock, so it belongs before any thread loads a user.
    g_fetcher = fetcher;
}

SonvaleSecurity::SonvaleSecurity(int kind, const char* domain, const char* login, const char* password,
                                 const char* server, int reserved)
    : m_strDomain(domain ? domain : ""), m_strLogin(login ? login : ""),
      m_strServer(server ? server : ""), m_nReserved(reserved)
{
    m_password.Set(password);
    std::memset(&m_record, 0, sizeof m_record);
    std::memset(m_szFieldSubst, 0, sizeof m_szFieldSubst);
    // A kind out of range does not stop the construction: the object gets CT_NONE, for which no
    // option is available.
    SetClientType(kind);
    for (int i = 0; i < ZAV_ID_FIELDS; ++i) {
        // The captions have consecutive string ids. These are the defaults; LoadFieldSubst puts
        // the record's own captions over them.
        const CTMVString caption(IDS_FIELD1 + i, 1);
        CopySlot(m_szFieldSubst[i], caption.GetString(), ZAV_FIELD_SUBST_SIZE);
    }
}

// Wraps a group record that the caller already has, without a logon. A null group also counts as
// loaded, with all permission bits clear.
SonvaleSecurity::SonvaleSecurity(const _RPC_AdminGroupFixedRecord* group)
{
    std::memset(&m_record, 0, sizeof m_record);
    std::memset(m_szFieldSubst, 0, sizeof m_szFieldSubst);
    if (group)
        std::memcpy(&m_record.Group, group, sizeof m_record.Group);
    m_bLoaded = 1;
}

SonvaleSecurity::SonvaleSecurity(const SonvaleSecurity& other)
{
    std::memset(&m_record, 0, sizeof m_record);
    // Only the source needs its lock; no other thread can know the new object yet.
    std::lock_guard<std::mutex> lock(other.m_lock);
    CopyFrom(other);
}

SonvaleSecurity& SonvaleSecurity::operator=(const SonvaleSecurity& other)
{
    // Locking the same mutex twice would be undefined, so self-assignment has to be turned away
    // first.
    if (this != &other) {
        // Takes both locks without deadlock, even when two threads assign a = b and b = a at once.
        std::scoped_lock lock(m_lock, other.m_lock);
        CopyFrom(other);
    }
    return *this;
}

// The caller holds the source's lock, and this object's too unless it is being constructed. Any
// field added to the class has to be copied here, since both the copy constructor and the
// assignment depend on it.
void SonvaleSecurity::CopyFrom(const SonvaleSecurity& other)
{
    std::memcpy(&m_record, &other.m_record, sizeof m_record);
    m_strDomain = other.m_strDomain;
    m_strLogin = other.m_strLogin;
    m_password.CopyFrom(other.m_password);
    m_adminPassword.CopyFrom(other.m_adminPassword);
    m_strServer = other.m_strServer;
    m_bLoaded = other.m_bLoaded;
    m_nLastStatus = other.m_nLastStatus;
    m_nClientType = other.m_nClientType;
    m_nReserved = other.m_nReserved;
    std::memcpy(m_szFieldSubst, other.m_szFieldSubst, sizeof m_szFieldSubst);
}

SonvaleSecurity::~SonvaleSecurity()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bLoaded = 0;
    m_nClientType = CT_NONE;
    WipeRecord();
}

// The caller holds the lock. Login and password stay, so LoadUser can be tried again with the same
// logon.
void SonvaleSecurity::WipeRecord()
{
    WipeMemory(&m_record, sizeof m_record);
    m_adminPassword.Clear();
}

// The base has no source of records: it leaves the record as it is and reports status 0, which
// LoadUser takes as success.
int SonvaleSecurity::GetSonvaleSecurityRecord(const CString&, const CString&, _SonvaleSecurityRecord*)
{
    return 0;
}

// Returns 1 when a new record is held; status 0 means success, and any status is kept for
// GetLastStatus. The order of the locals matters: they are destroyed in reverse, so the lock is
// released first, then the fresh record is wiped, and the traces go last. The caller must not hold
// the lock.
int SonvaleSecurity::LoadUser()
{
    // Last, once the record is handled: the fetch's frames below this one
    // and the registers that moved it held the administration password.
    struct Traces {
        ~Traces() { WipeSecretTraces(); }
    } traces;
    CString domain, login;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        domain = m_strDomain;
        login = m_strLogin;
    }
    // The fetch may take long (or fail half way): it fills a record of its
    // own while the held one goes on answering.
    struct FreshRecord {
        _SonvaleSecurityRecord record;
        // Zeroed beforehand, so whatever a fetch leaves unfilled reads as no right and empty text.
        FreshRecord() { std::memset(&record, 0, sizeof record); }
        ~FreshRecord() { WipeMemory(&record, sizeof record); }
    } fresh;
    const int status = GetSonvaleSecurityRecord(domain, login, &fresh.record);
    std::lock_guard<std::mutex> lock(m_lock);
    m_nLastStatus = status;
    if (status == 0) {
        // The administration password goes into the locked store; the
        // record held (and every copy handed out) has it blank.
        char* admin = fresh.record.User.AdminPassword;
        // The length is bounded because the password may fill its field without a terminator.
        m_adminPassword.Set(std::string_view(admin, strnlen(admin, sizeof fresh.record.User.AdminPassword)));
        // Has to come before the copy below; otherwise the held record would contain the password.
        WipeMemory(admin, sizeof fresh.record.User.AdminPassword);
        std::memcpy(&m_record, &fresh.record, sizeof m_record);
        m_bLoaded = 1;
        LoadFieldSubst();
    } else {
        // A failed fetch leaves no rights behind, not even the old ones.
        WipeRecord();
        m_bLoaded = 0;
    }
    return m_bLoaded;
}

int SonvaleSecurity::UserLoaded() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bLoaded;
}

int SonvaleSecurity::GetSecurityClientKind() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nClientType;
}

int SonvaleSecurity::GetLastStatus() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nLastStatus;
}

CString SonvaleSecurity::GetLoginName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strLogin;
}

CString SonvaleSecurity::GetServerName() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strServer;
}

// Hands out a copy made under the lock, which a later LoadUser does not change.
_SonvaleSecurityRecord SonvaleSecurity::GetRecord() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_record;
}

_SonvaleSitePart SonvaleSecurity::GetSite() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_record.Site;
}

// The caller holds the lock. An empty caption in the record leaves the text already in the slot.
void SonvaleSecurity::LoadFieldSubst()
{
    for (int i = 0; i < ZAV_ID_FIELDS; ++i) {
        const char* caption = m_record.Group.FieldSubst[i];
        if (caption[0] != '\0')
            CopySlot(m_szFieldSubst[i], caption, ZAV_FIELD_SUBST_SIZE);
    }
}

// CT_NONE is itself accepted and gives 1. A refused kind such as 14 does not keep the former one:
// it sets CT_NONE, so options tested without a kind of their own are then denied.
int SonvaleSecurity::SetClientType(int kind)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (kind >= CT_NONE && kind <= CT_KIND_LAST) {
        m_nClientType = kind;
        return 1;
    }
    m_nLastStatus = ZAV_STATUS_BAD_CLIENT_KIND;
    m_nClientType = CT_NONE;
    return 0;
}

// The buffer must have room for ZAV_FIELD_SUBST_SIZE bytes, since all of them are written however
// short the caption is.
int SonvaleSecurity::GetFieldSubst(int field, char* buffer) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bLoaded || !buffer || field < 0 || field >= ZAV_ID_FIELDS)
        return 0;
    CopySlot(buffer, m_szFieldSubst[field], ZAV_FIELD_SUBST_SIZE);
    return 1;
}

int SonvaleSecurity::GetPermissionMask(_PermissionMaskStruct* masks) const
{
    if (!masks)
        return 0;
    // Cleared before the loaded test, so the caller gets empty masks and not leftovers when no
    // record is held.
    std::memset(masks, 0, sizeof *masks);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bLoaded) {
        // The ten mask columns lie one after the other in the record, in the
        // order of the structure.
        static_assert(offsetof(_RPC_AdminGroupFixedRecord, MaskField) + sizeof(_RPC_AdminGroupFixedRecord::MaskField) -
                          offsetof(_RPC_AdminGroupFixedRecord, MaskDictatorSite) ==
                      sizeof(_PermissionMaskStruct));
        const char* from = m_record.Group.MaskDictatorSite;
        char* to = masks->DictatorSite;
        // Treats the columns as one block: mask 2 starts at 2 * ZAV_PERMISSION_MASK_SIZE on both
        // sides. The assertion above compares only the total size, so a changed order must be made
        // in both structures.
        for (int i = 0; i < ZAV_PERMISSION_MASKS; ++i)
            CopySlot(to + i * ZAV_PERMISSION_MASK_SIZE, from + i * ZAV_PERMISSION_MASK_SIZE,
                     ZAV_PERMISSION_MASK_SIZE);
    }
    return m_bLoaded;
}

int SonvaleSecurity::GetAdminGroupUniqueId() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bLoaded ? m_record.Group.UniqueId : 0;
}

// The result tells only whether a record is loaded; with a null group nothing is copied.
int SonvaleSecurity::GetPrivilegeInformation(_RPC_AdminGroupFixedRecord* group) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bLoaded && group)
        std::memcpy(group, &m_record.Group, sizeof *group);
    return m_bLoaded;
}

// Finds the permission word that holds an option's bit. The row is filled in even when the result
// is 0, then possibly with the end row, and a null word merely asks whether the option has a place
// in the record.
int SonvaleSecurity::GetWorkingWord(const _RPC_AdminGroupFixedRecord* group, int kind, uint32_t* word,
                                    _PrivilegeStruct* row, int option)
{
    const _PrivilegeStruct& entry = GetClientPrivileges(kind, option);
    if (row)
        *row = entry;
    if (!group || entry.nStringId == 0)
        return 0;
    const int offset = GetPermissionWordOffset(kind, entry.nWordKind);
    // The whole word must fit: an offset of the record size minus 4 is the last one accepted.
    if (offset < 0 || offset + 4 > ZAV_ADMIN_GROUP_RECORD_SIZE)
        return 0;
    if (word)
        *word = WordAt(group, offset);
    return 1;
}

int SonvaleSecurity::GetWorkingWord(int kind, uint32_t* word, _PrivilegeStruct* row, int option) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return GetWorkingWord(&m_record.Group, kind, word, row, option);
}

int SonvaleSecurity::IsOptionAvailable(const _RPC_AdminGroupFixedRecord* group, const char* login, int kind,
                                       int option, int show)
{
    uint32_t word = 0;
    _PrivilegeStruct row{};
    // An option without a row or word is denied without a message, even when show is set, as there
    // may be no name to show.
    if (!GetWorkingWord(group, kind, &word, &row, option))
        return 0;
    // One common bit is enough; a mask of several bits does not need them all.
    if (word & row.dwMask)
        return 1;
    if (show) {
        const CTMVString name(row.nStringId, 1);
        Warn(FormatStringId(IDS_NO_OPTION_PERMISSION, {CString(login ? login : ""), name}));
    }
    return 0;
}

int SonvaleSecurity::IsOptionAvailable(int kind, int option, int show) const
{
    // The test (and its message box) runs on copies, without the lock.
    _RPC_AdminGroupFixedRecord group;
    CString login;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bLoaded)
            return 0;
        std::memcpy(&group, &m_record.Group, sizeof group);
        login = m_strLogin;
    }
    return IsOptionAvailable(&group, login.GetString(), kind, option, show);
}

// Each of the two calls takes the lock for itself, so this must not be called with it held.
int SonvaleSecurity::IsOptionAvailable(int option, int show) const
{
    return IsOptionAvailable(GetSecurityClientKind(), option, show);
}

// Changes only the record in memory, for the object's current kind; the next LoadUser replaces it.
void SonvaleSecurity::SetOption(int option)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const _PrivilegeStruct& row = GetClientPrivileges(m_nClientType, option);
    const int offset = GetPermissionWordOffset(m_nClientType, row.nWordKind);
    if (row.nStringId == 0 || offset < 0)
        return;
    // The word is shared with other options, so the bit is merged in: 0x05 with mask 0x02 becomes
    // 0x07.
    uint32_t word = WordAt(&m_record.Group, offset) | row.dwMask;
    std::memcpy(reinterpret_cast<unsigned char*>(&m_record.Group) + offset, &word, sizeof word);
}

void SonvaleSecurity::ClearOption(int option)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const _PrivilegeStruct& row = GetClientPrivileges(m_nClientType, option);
    const int offset = GetPermissionWordOffset(m_nClientType, row.nWordKind);
    if (row.nStringId == 0 || offset < 0)
        return;
    // Only the option's own bits go: 0x07 with mask 0x02 becomes 0x05.
    uint32_t word = WordAt(&m_record.Group, offset) & ~row.dwMask;
    std::memcpy(reinterpret_cast<unsigned char*>(&m_record.Group) + offset, &word, sizeof word);
}

// The reverse of GetWorkingWord: from an offset and a mask to the option's name. The first address
// row with that offset decides, and later ones are not tried; a row of word kind 0 ends the list.
// Whenever the result is 0 the name is empty.
int SonvaleSecurity::GroupAccountAddressToPrivelegeName(int offset, uint32_t mask, CString& name)
{
    name.Empty();
    for (std::size_t i = 0; i < g_privilegeAddresses_count; ++i) {
        const PrivilegeAddress& address = g_privilegeAddresses[i];
        if (address.nWordKind == 0)
            return 0;
        if (address.nOffset != offset)
            continue;
        const int count = GetPrivilegeCount(address.nKind);
        for (int option = 0; option < count; ++option) {
            const _PrivilegeStruct& row = GetClientPrivileges(address.nKind, option);
            // The mask must be equal here, whereas IsOptionAvailable is content with a common bit.
            if (row.dwMask == mask && row.nWordKind == address.nWordKind) {
                name = CTMVString(row.nStringId, 1);
                return 1;
            }
        }
        return 0;
    }
    return 0;
}

// Kinds 7 to 12 have no registration type here, and any number not listed gives CT_NONE.
int SonvaleSecurity::GetSecurityClientType(int registrationType)
{
    switch (registrationType) {
    case 1001: return 0;
    case 3486: return 1;
    case 10023: return 2;
    case 9000: return 3;
    case 694: return 4;
    case 12295: return 5;
    case 4563: return 6;
    case 118: return 13;
    default: return CT_NONE;
    }
}

// The caller holds the lock, which keeps both secrets in place while they are read.
int SonvaleSecurity::PasswordMatchesAdminPassword() const
{
    // Compared where both stand, every byte whatever the first difference:
    // no copy of either is made.
    LockedSecret::Reader admin(m_adminPassword);
    LockedSecret::Reader password(m_password);
    // Unequal lengths settle the result at once, yet the loop still runs over the whole
    // administration password, with 0 for bytes that the shorter entry lacks.
    unsigned char differ = password.size() != admin.size() ? 1 : 0;
    for (std::size_t i = 0; i < admin.size(); ++i)
        differ |= static_cast<unsigned char>(admin.c_str()[i] ^ (i < password.size() ? password.c_str()[i] : 0));
    return differ == 0 ? 1 : 0;
}

int SonvaleSecurity::VerifyAndValidateUser(int option, const char* login, const char* password)
{
    {
        // The block ends before LoadUser, which takes the same lock and would otherwise wait for
        // itself.
        std::lock_guard<std::mutex> lock(m_lock);
        m_strLogin = login ? login : "";
        m_password.Set(password);
    }
    if (!LoadUser())
        return 0;
    return !GetLoginName().IsEmpty() && (option < 0 || IsOptionAvailable(option, 0));
}

int SonvaleSecurity::VerifyAndValidateUser(int option)
{
    if (!LoadUser())
        return 0;
    bool accountUsable = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Group and user must both have status 0. The outcome is kept in a variable because
        // IsOptionAvailable takes the lock itself and can run only after this block.
        accountUsable = m_bLoaded && !m_strLogin.IsEmpty() && PasswordMatchesAdminPassword() &&
                        m_record.Group.Status == 0 && m_record.User.AdminStatus == 0;
    }
    // A negative option asks for the account alone and skips the option test.
    return accountUsable && (option < 0 || IsOptionAvailable(option, 0));
}

int SonvaleSecurity::ExecuteValidated(int option, const char* appName) const
{
    // Tested quietly, so that a refusal shows just the one message below, which names the program
    // and not the option.
    if (IsOptionAvailable(option, 0))
        return 1;
    Warn(FormatStringId(IDS_NO_APP_PERMISSION, {GetLoginName(), CString(appName ? appName : "")}));
    return 0;
}

// The result says only that the dialog was confirmed, not that a record was loaded; UserLoaded
// answers that. Cancelling leaves the logon and the record as they were.
int SonvaleSecurity::LoginPrompt(const LogonPromptRunner& runner)
{
    _LogonDialogData data;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        SetLogonText(data.szDomainName, m_strDomain.GetString());
        SetLogonText(data.szLoginName, m_strLogin.GetString());
        // The temporary reader lasts until the end of this statement, long enough for the text to
        // be copied.
        SetLogonText(data.szPassword, LockedSecret::Reader(m_password).c_str());
        SetLogonText(data.szServerName, m_strServer.GetString());
    }
    const int result = runner ? runner(&data) : RunLogonDialog(&data, nullptr);
    if (result != IDOK) {
        // The dialog data holds the password in plain text, so it is wiped on this way out as on
        // the other.
        WipeLogonData(data);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strDomain = SlotText(data.szDomainName, sizeof data.szDomainName);
        m_strLogin = SlotText(data.szLoginName, sizeof data.szLoginName);
        // The view passes the field on without making another plain copy of the password in a
        // string.
        m_password.Set(std::string_view(data.szPassword, strnlen(data.szPassword, sizeof data.szPassword)));
    }
    WipeLogonData(data);
    LoadUser();
    return 1;
}

CClientSonvaleSecurity::CClientSonvaleSecurity(CServerRpcConnection* rpc, int kind, DWORD appCode,
                                               const char* domain, const char* login, const char* password,
                                               const char* server, int reserved)
    : SonvaleSecurity(kind, domain, login, password, server, reserved), m_dwAppCode(appCode), m_pRpc(rpc)
{
}

CClientSonvaleSecurity::~CClientSonvaleSecurity() = default;

// A fetch already running goes on with the pointer it copied; the new one counts from the next
// fetch.
int CClientSonvaleSecurity::UpdateRPCClientInformation(CServerRpcConnection* rpc)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pRpc = rpc;
    return 1;
}

void CClientSonvaleSecurity::SetRecordFetch(SecurityRecordFetch fetch)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_fetch = std::move(fetch);
}

int CClientSonvaleSecurity::ExecuteValidated(int option) const
{
    return SonvaleSecurity::ExecuteValidated(option, GetFullAppNamesString(static_cast<int>(m_dwAppCode)));
}

// The object's own fetch function goes first and needs no connection; the program-wide fetcher
// needs one. Function and connection are copied under the lock and called without it, so a slow
// fetch does not block the option tests.
int CClientSonvaleSecurity::GetSonvaleSecurityRecord(const CString& domain, const CString& login,
                                                     _SonvaleSecurityRecord* record)
{
    SecurityRecordFetch fetch;
    CServerRpcConnection* rpc = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        fetch = m_fetch;
        rpc = m_pRpc;
    }
    if (fetch)
        return fetch(domain.GetString(), login.GetString(), record);
    if (!rpc || !g_fetcher)
        return ZAV_STATUS_NO_BINDING;
    return g_fetcher(rpc, domain.GetString(), login.GetString(), record);
}
