// The registry layer: Windows-style calls over the hives of
// registry_store.  Keys are rows with a parent, values typed byte images;
// names are kept as given and compared through their Windows-1252
// upper-case fold.  Every call is one session (one transaction).
//
// Key handles are heap objects of ours (hive file, key row, access granted);
// the predefined roots are the usual constant handles.  The root key of a
// hive is row 0, which exists implicitly.
#include "platform/registry_api.h"

#include "platform/codepage.h"
#include "platform/registry_store.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

using regstore::HiveLocation;
using regstore::Session;
using regstore::Statement;
using regstore::FromSqlite;
using regstore::HiveWritable;
using regstore::LocateHive;
using regstore::Hive;
using regstore::RefuseStandInWrite;

namespace {

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// The largest value image; SQLite refuses blobs past about 1e9 bytes anyway.
constexpr DWORD kMaxValueSize = 256u * 1024u * 1024u;
constexpr uint32_t kHandleMagic = 0x4B455921;  // "KEY!"
// The rights that change a key: set value, create sub-key, create link,
// delete, write DAC, write owner.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | 0x0020u | 0x00010000u |
                                0x00040000u | 0x00080000u;
constexpr REGSAM kAllRights = 0xFFFFFFFFu;

std::string Fold(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        c = ToUpper1252(c);
    return out;
}

struct PathPart {
    std::string name;
    std::string fold;
};

// Splits a key path at backslashes; empty parts (repeated, leading or
// trailing separators) are skipped.
LONG SplitPath(const char* path, std::vector<PathPart>& parts)
{
    if (!path)
        return ERROR_SUCCESS;
    std::string_view rest(path);
    while (!rest.empty()) {
        size_t cut = rest.find('\\');
        std::string_view part = rest.substr(0, cut);
        if (!part.empty()) {
            if (part.size() > kMaxKeyNameLength)
                return ERROR_INVALID_PARAMETER;
            parts.push_back({std::string(part), Fold(part)});
        }
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return ERROR_SUCCESS;
}

// Finds the child `fold` of `parent`; `id` is -1 when there is none.
LONG FindChild(Session& s, sqlite3_int64 parent, const std::string& fold, sqlite3_int64& id)
{
    id = -1;
    Statement st(s.Db(), "SELECT id FROM keys WHERE parent=?1 AND fold=?2");
    st.Bind(1, parent);
    st.Bind(2, fold);
    int rc = st.Step();
    if (rc == SQLITE_ROW)
        id = st.Int(0);
    else if (rc != SQLITE_DONE)
        return FromSqlite(rc, s.Writing());
    return ERROR_SUCCESS;
}

// Walks `parts` down from `start`; `id` is -1 when a part is missing.
LONG FindPath(Session& s, sqlite3_int64 start, const std::vector<PathPart>& parts, sqlite3_int64& id)
{
    id = start;
    if (s.Empty()) {
        id = parts.empty() && start == 0 ? 0 : -1;
        return ERROR_SUCCESS;
    }
    for (const PathPart& part : parts) {
        LONG err = FindChild(s, id, part.fold, id);
        if (err != ERROR_SUCCESS || id < 0)
            return err;
    }
    return ERROR_SUCCESS;
}

LONG CreatePath(Session& s, sqlite3_int64 start, const std::vector<PathPart>& parts,
                sqlite3_int64& id, bool& created)
{
    id = start;
    created = false;
    for (const PathPart& part : parts) {
        sqlite3_int64 child = -1;
        LONG err = FindChild(s, id, part.fold, child);
        if (err != ERROR_SUCCESS)
            return err;
        if (child < 0) {
            Statement st(s.Db(), "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
            st.Bind(1, id);
            st.Bind(2, part.name);
            st.Bind(3, part.fold);
            int rc = st.Step();
            if (rc != SQLITE_DONE)
                return FromSqlite(rc, true);
            child = sqlite3_last_insert_rowid(s.Db());
            created = true;
        }
        id = child;
    }
    return ERROR_SUCCESS;
}

LONG KeyExists(Session& s, sqlite3_int64 id, bool& exists)
{
    exists = id == 0;
    if (exists || s.Empty())
        return ERROR_SUCCESS;
    Statement st(s.Db(), "SELECT 1 FROM keys WHERE id=?1");
    st.Bind(1, id);
    int rc = st.Step();
    exists = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? ERROR_SUCCESS : FromSqlite(rc, s.Writing());
}

}  // namespace

// An open key of ours.
struct HKEY__ {
    uint32_t magic = kHandleMagic;
    HiveLocation loc;
    sqlite3_int64 id = 0;
    REGSAM access = 0;
};

namespace {

std::mutex g_handleLock;
std::unordered_set<const HKEY__*> g_handles;

HKEY NewHandle(const HiveLocation& loc, sqlite3_int64 id, REGSAM access)
{
    auto* key = new HKEY__;
    key->loc = loc;
    key->id = id;
    key->access = access;
    std::lock_guard<std::mutex> guard(g_handleLock);
    g_handles.insert(key);
    return key;
}

// What a handle stands for: a hive, a key in it (or a path below the root
// for the predefined handles) and the rights granted.
struct Target {
    HiveLocation loc;
    bool predefined = false;
    sqlite3_int64 id = 0;              // for opened keys
    std::vector<PathPart> base;        // for predefined handles: path below the hive's root
    REGSAM access = 0;
};

LONG ResolveHandle(HKEY key, Target& t)
{
    auto raw = reinterpret_cast<uintptr_t>(key);
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) {
        t.predefined = true;
        t.access = kAllRights;
        t.loc = LocateHive(key == HKEY_CURRENT_USER ? Hive::User : Hive::Machine);
        if (key == HKEY_CLASSES_ROOT)
            SplitPath("SOFTWARE\\Classes", t.base);
        return ERROR_SUCCESS;
    }
    if (raw >= 0x80000000u && raw <= 0x800000FFu)
        return ERROR_INVALID_HANDLE;  // HKEY_USERS and the other roots: no hive here
    std::lock_guard<std::mutex> guard(g_handleLock);
    if (!key || !g_handles.count(key) || key->magic != kHandleMagic)
        return ERROR_INVALID_HANDLE;
    t.loc = key->loc;
    t.id = key->id;
    t.access = key->access;
    return ERROR_SUCCESS;
}

// The key row that `t` itself names.  For a predefined handle whose base
// path is missing, reading finds nothing (2) and writing creates it; an
// opened key that was deleted meanwhile answers ERROR_KEY_DELETED.
LONG TargetKey(Session& s, const Target& t, bool create, sqlite3_int64& id)
{
    if (t.predefined) {
        if (create) {
            bool created = false;
            return CreatePath(s, 0, t.base, id, created);
        }
        LONG err = FindPath(s, 0, t.base, id);
        if (err == ERROR_SUCCESS && id < 0)
            err = ERROR_FILE_NOT_FOUND;
        return err;
    }
    bool exists = false;
    LONG err = KeyExists(s, t.id, exists);
    if (err != ERROR_SUCCESS)
        return err;
    id = t.id;
    return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// A machine setting is written only where machine settings are read from:
// never into the fixed hive standing in for a refused one, and through a
// key opened before the hive was refused not at all.
LONG MachineWriteRefused(const Target& t)
{
    if (t.loc.hive != Hive::Machine)
        return ERROR_SUCCESS;
    if (LONG err = RefuseStandInWrite(t.loc))
        return err;
    return t.predefined ? ERROR_SUCCESS : RefuseStandInWrite(LocateHive(Hive::Machine));
}

// Writes through a predefined handle are checked against the hive's
// permission each time; an opened key was checked when it was opened.
LONG CheckWrite(const Target& t, REGSAM right)
{
    if ((t.access & right) == 0)
        return ERROR_ACCESS_DENIED;
    if (LONG err = MachineWriteRefused(t))
        return err;
    if (t.predefined && !HiveWritable(t.loc))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// The start row and the path below it for opening `subKey` under `t`.
LONG StartOfPath(Session& s, const Target& t, const char* subKey, sqlite3_int64& start,
                 std::vector<PathPart>& parts)
{
    parts = t.predefined ? t.base : std::vector<PathPart>();
    LONG err = SplitPath(subKey, parts);
    if (err != ERROR_SUCCESS)
        return err;
    if (t.predefined) {
        start = 0;
        return ERROR_SUCCESS;
    }
    return TargetKey(s, t, false, start);
}

// The row of `subKey` under `t` in a begun session; `id` is -1 when a part
// of the path is missing.
LONG FindSubKey(Session& s, const Target& t, const char* subKey, sqlite3_int64& id)
{
    std::vector<PathPart> parts;
    sqlite3_int64 start = 0;
    LONG err = StartOfPath(s, t, subKey, start, parts);
    if (err == ERROR_SUCCESS)
        err = FindPath(s, start, parts, id);
    return err;
}

// Resolves `key`, checks that it grants `right` and begins a reading
// session on the key's row `id`.
LONG BeginRead(HKEY key, REGSAM right, Target& t, Session& s, sqlite3_int64& id)
{
    LONG err = ResolveHandle(key, t);
    if (err != ERROR_SUCCESS)
        return err;
    if (!(t.access & right))
        return ERROR_ACCESS_DENIED;
    err = s.Begin(t.loc, false);
    if (err == ERROR_SUCCESS)
        err = TargetKey(s, t, false, id);
    return err;
}

// Resolves `key`, checks that its values may be changed and begins a
// writing session on the key's row `id` (a predefined handle's missing
// base path is created when `create`).
LONG BeginValueWrite(HKEY key, bool create, Session& s, sqlite3_int64& id)
{
    Target t;
    LONG err = ResolveHandle(key, t);
    if (err == ERROR_SUCCESS)
        err = CheckWrite(t, KEY_SET_VALUE);
    if (err != ERROR_SUCCESS)
        return err;
    err = s.Begin(t.loc, true);
    if (err == ERROR_SUCCESS)
        err = TargetKey(s, t, create, id);
    return err;
}

// Copies a value's image into the caller's buffer of *size (when data is
// given) and answers its length in *size.
LONG AnswerData(std::string_view bytes, BYTE* data, DWORD* size)
{
    auto length = static_cast<DWORD>(bytes.size());
    if (data && *size < length) {
        *size = length;
        return ERROR_MORE_DATA;
    }
    if (data && length)
        std::memcpy(data, bytes.data(), length);
    if (size)
        *size = length;
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD options, REGSAM access, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target t;
    LONG err = ResolveHandle(root, t);
    if (err != ERROR_SUCCESS)
        return err;
    sqlite3_int64 id = -1;
    {
        Session s;
        err = s.Begin(t.loc, false);
        if (err == ERROR_SUCCESS)
            err = FindSubKey(s, t, subKey, id);
        if (err != ERROR_SUCCESS)
            return err;
    }
    if (id < 0)
        return ERROR_FILE_NOT_FOUND;
    if (access & kWriteRights) {
        if (LONG refused = MachineWriteRefused(t))
            return refused;
        if (!HiveWritable(t.loc))
            return ERROR_ACCESS_DENIED;
    }
    *result = NewHandle(t.loc, id, access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY root, const char* subKey, DWORD reserved, char* className, DWORD options,
                    REGSAM access, void* security, HKEY* result, DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target t;
    LONG err = ResolveHandle(root, t);
    if (err != ERROR_SUCCESS)
        return err;
    bool wantsWrite = (access & kWriteRights) != 0;
    if (LONG refused = wantsWrite ? MachineWriteRefused(t) : LONG{ERROR_SUCCESS})
        return refused;
    bool writable = HiveWritable(t.loc);
    // An existing key opens without taking the write lock.
    err = RegOpenKeyEx(root, subKey, 0, access & ~kWriteRights, result);
    if (err == ERROR_SUCCESS) {
        if (wantsWrite && !writable) {
            RegCloseKey(*result);
            *result = nullptr;
            return ERROR_ACCESS_DENIED;
        }
        (*result)->access = access;
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    if (err != ERROR_FILE_NOT_FOUND)
        return err;
    // Creating the missing key is a write whatever the rights asked for.
    if (LONG refused = MachineWriteRefused(t))
        return refused;
    if (!writable || (!t.predefined && !(t.access & KEY_CREATE_SUB_KEY)))
        return ERROR_ACCESS_DENIED;
    Session s;
    err = s.Begin(t.loc, true);
    std::vector<PathPart> parts;
    sqlite3_int64 start = 0;
    sqlite3_int64 id = -1;
    bool created = false;
    if (err == ERROR_SUCCESS)
        err = StartOfPath(s, t, subKey, start, parts);
    if (err == ERROR_SUCCESS)
        err = CreatePath(s, start, parts, id, created);
    if (err == ERROR_SUCCESS)
        err = s.Commit();
    if (err != ERROR_SUCCESS)
        return err;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(t.loc, id, access);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT ||
        key == HKEY_USERS)
        return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> guard(g_handleLock);
        if (!key || !g_handles.erase(key))
            return ERROR_INVALID_HANDLE;
    }
    key->magic = 0;
    delete key;
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    Target t;
    Session s;
    sqlite3_int64 id = -1;
    LONG err = BeginRead(key, KEY_QUERY_VALUE, t, s, id);
    if (err != ERROR_SUCCESS)
        return err;
    if (s.Empty())
        return ERROR_FILE_NOT_FOUND;
    Statement st(s.Db(), "SELECT type, data FROM vals WHERE key=?1 AND fold=?2");
    st.Bind(1, id);
    st.Bind(2, Fold(name ? name : ""));
    int rc = st.Step();
    if (rc == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc, false);
    if (type)
        *type = static_cast<DWORD>(st.Int(0));
    return AnswerData(st.Blob(1), data, size);
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD size)
{
    if ((!data && size) || size > kMaxValueSize)
        return ERROR_INVALID_PARAMETER;
    std::string_view valueName(name ? name : "");
    if (valueName.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    Session s;
    sqlite3_int64 id = -1;
    LONG err = BeginValueWrite(key, true, s, id);
    if (err != ERROR_SUCCESS)
        return err;
    // A value that exists keeps its name as first written and its place in
    // the enumeration order.
    Statement st(s.Db(),
                 "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data");
    st.Bind(1, id);
    st.Bind(2, valueName);
    st.Bind(3, Fold(valueName));
    st.Bind(4, static_cast<sqlite3_int64>(type));
    st.Bind(5, data ? std::string_view(reinterpret_cast<const char*>(data), size) : std::string_view());
    int rc = st.Step();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc, true);
    return s.Commit();
}

LONG RegDeleteValue(HKEY key, const char* name)
{
    Session s;
    sqlite3_int64 id = -1;
    LONG err = BeginValueWrite(key, false, s, id);
    if (err != ERROR_SUCCESS)
        return err;
    Statement st(s.Db(), "DELETE FROM vals WHERE key=?1 AND fold=?2");
    st.Bind(1, id);
    st.Bind(2, Fold(name ? name : ""));
    int rc = st.Step();
    if (rc != SQLITE_DONE)
        return FromSqlite(rc, true);
    if (sqlite3_changes(s.Db()) == 0)
        return ERROR_FILE_NOT_FOUND;
    return s.Commit();
}

LONG RegDeleteKey(HKEY key, const char* subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    Target t;
    LONG err = ResolveHandle(key, t);
    if (err != ERROR_SUCCESS)
        return err;
    if (LONG refused = MachineWriteRefused(t))
        return refused;
    if (!HiveWritable(t.loc))
        return ERROR_ACCESS_DENIED;
    Session s;
    err = s.Begin(t.loc, true);
    sqlite3_int64 id = -1;
    if (err == ERROR_SUCCESS)
        err = FindSubKey(s, t, subKey, id);
    if (err != ERROR_SUCCESS)
        return err;
    if (id < 0)
        return ERROR_FILE_NOT_FOUND;
    if (id == 0)
        return ERROR_ACCESS_DENIED;  // a hive's root cannot be deleted
    {
        Statement st(s.Db(), "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
        st.Bind(1, id);
        int rc = st.Step();
        if (rc == SQLITE_ROW)
            return ERROR_ACCESS_DENIED;  // as Windows answers for a key with sub-keys
        if (rc != SQLITE_DONE)
            return FromSqlite(rc, true);
    }
    for (const char* sql : {"DELETE FROM vals WHERE key=?1", "DELETE FROM keys WHERE id=?1"}) {
        Statement st(s.Db(), sql);
        st.Bind(1, id);
        int rc = st.Step();
        if (rc != SQLITE_DONE)
            return FromSqlite(rc, true);
    }
    return s.Commit();
}

// Opens the key of `key` for a listing that needs `right`: ERROR_SUCCESS
// with the key's row in `id`, ERROR_NO_MORE_ITEMS when there is nothing to
// list, or the error.
static LONG BeginEnumeration(HKEY key, REGSAM right, Session& s, sqlite3_int64& id)
{
    Target t;
    LONG err = BeginRead(key, right, t, s, id);
    if (err == ERROR_FILE_NOT_FOUND && t.predefined)
        return ERROR_NO_MORE_ITEMS;
    if (err != ERROR_SUCCESS)
        return err;
    return s.Empty() ? ERROR_NO_MORE_ITEMS : ERROR_SUCCESS;
}

// Steps the listing statement to the row at `index` of key `id`.
static LONG StepToEntry(Statement& st, sqlite3_int64 id, DWORD index)
{
    st.Bind(1, id);
    st.Bind(2, static_cast<sqlite3_int64>(index));
    int rc = st.Step();
    if (rc == SQLITE_DONE)
        return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW)
        return FromSqlite(rc, false);
    return ERROR_SUCCESS;
}

// Copies a listed name with its zero into the caller's buffer of *size.
static LONG AnswerName(std::string_view found, char* name, DWORD* size)
{
    if (*size < found.size() + 1)
        return ERROR_MORE_DATA;
    // The default value's name is empty: no bytes to copy (the column then
    // gives no pointer at all).
    if (!found.empty())
        std::memcpy(name, found.data(), found.size());
    name[found.size()] = '\0';
    *size = static_cast<DWORD>(found.size());
    return ERROR_SUCCESS;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                  char* className, DWORD* classSize, void* lastWrite)
{
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    Session s;
    sqlite3_int64 id = -1;
    LONG err = BeginEnumeration(key, KEY_ENUMERATE_SUB_KEYS, s, id);
    if (err != ERROR_SUCCESS)
        return err;
    // Sub-keys come in the order of their folded names, as Windows lists them.
    Statement st(s.Db(), "SELECT name FROM keys WHERE parent=?1 ORDER BY fold LIMIT 1 OFFSET ?2");
    if ((err = StepToEntry(st, id, index)) != ERROR_SUCCESS || (err = AnswerName(st.Blob(0), name, nameSize)) != ERROR_SUCCESS)
        return err;
    if (className && classSize && *classSize)
        className[0] = '\0';
    if (classSize)
        *classSize = 0;
    if (lastWrite)
        std::memset(lastWrite, 0, 8);  // FILETIME: not kept
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* dataSize)
{
    if (!name || !nameSize || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    Session s;
    sqlite3_int64 id = -1;
    LONG err = BeginEnumeration(key, KEY_QUERY_VALUE, s, id);
    if (err != ERROR_SUCCESS)
        return err;
    // Values come in the order they were first written.
    Statement st(s.Db(), "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
    if ((err = StepToEntry(st, id, index)) != ERROR_SUCCESS || (err = AnswerName(st.Blob(0), name, nameSize)) != ERROR_SUCCESS)
        return err;
    if (type)
        *type = static_cast<DWORD>(st.Int(1));
    return AnswerData(st.Blob(2), data, dataSize);
}

std::string RegHiveFile(HKEY root)
{
    Target t;
    if (ResolveHandle(root, t) != ERROR_SUCCESS)
        return std::string();
    return t.loc.file;
}

std::string RegMachineHiveRefusal() { return LocateHive(Hive::Machine).refused; }

bool RegHiveWritable(HKEY root)
{
    Target t;
    return ResolveHandle(root, t) == ERROR_SUCCESS && HiveWritable(t.loc);
}

void RegCloseHives() { regstore::CloseAllConnections(); }

void RegSetNoticeSink(RegNoticeSink sink) { regstore::SetNoticeSink(sink); }

std::string RegMultiSzImage(const std::vector<std::string>& items)
{
    std::string image;
    for (const std::string& item : items) {
        std::string_view text(item.c_str());  // an item ends at its first zero
        if (text.empty())
            continue;
        image.append(text);
        image.push_back('\0');
    }
    image.push_back('\0');
    return image;
}

std::vector<std::string> RegMultiSzItems(const BYTE* data, DWORD size)
{
    std::vector<std::string> items;
    if (!data)
        return items;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        size_t end = rest.find('\0');
        std::string_view item = rest.substr(0, end);
        if (item.empty())
            break;
        items.emplace_back(item);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return items;
}
