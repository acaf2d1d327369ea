// Test equipment: the auto-upgrade interface's answers from the package
// store.  A session (the token Connect gives) holds the package's items as
// its manifest listed them at Connect, a cursor for the item procedures and
// the read offset of each item's transfer.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "testserver/package_store.h"
#include "autoupgrade/au_interface_args.h"
#include "testserver/service_handlers.h"
#include "testserver/typed_handler.h"

using namespace service_sample;

namespace {

// These four numbers go back to the client as the call's status, next to 0 for success.
constexpr uint32_t kUnknownSession = 6;      // ERROR_INVALID_HANDLE
constexpr uint32_t kNoSuchPackage = 2;       // ERROR_FILE_NOT_FOUND
constexpr uint32_t kNoMoreItems = 18;        // ERROR_NO_MORE_FILES
constexpr uint32_t kTransferFault = 1726;

// One usable manifest line as a session holds it. Each Connect builds its own copies, so the
// offset and block count of one client's transfer don't disturb another's. The record is what
// clients receive, copied out byte for byte.
struct StoreItem {
    _AutoUpgradePackageItem record{};
    std::string file;  // "" for no data
    std::string plainName;
    std::string folder;  // the package's folder
    uint64_t offset = 0;
    // Blocks asked of this item in this session. NextBlock raises it before reading, so an empty
    // block at the end of the file counts too.
    long blocks = 0;
    bool flip = false;  // the middle byte goes out inverted
    long cutAt = -1;    // >= 0: the stream ends after this many bytes
};

// The cursor is an index into items. NextPackageItem stops it at the last one, so it reaches
// items.size() only when the list is empty.
struct Session {
    std::vector<StoreItem> items;
    size_t cursor = 0;
};

// Guards all the globals below. The helpers that touch them (PackageFolder, Find, CountServed,
// NextBlock) don't lock and rely on the caller holding it. It isn't recursive, so locking in a
// helper would deadlock.
std::mutex g_lock;
std::string g_folder;
PackageStoreFaults g_faults;
std::map<uint32_t, Session> g_sessions;
// Blocks served per package folder and item name, over all sessions.
std::map<std::string, std::map<std::string, long>> g_served;
// Raised before use, so the first token is 0x51001. Connect answers token 0 when it fails.
uint32_t g_nextToken = 0x51000;

// Cuts the text to the field and ends it with a NUL. The width must be at least 1, since width - 1
// would wrap at 0.
void CopyText(char* field, size_t width, const std::string& text)
{
    size_t n = std::min(text.size(), width - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// Converts to UTC. struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0
// become 2024 and 1.
void GmtStamp(time_t t, _qdTIMESTAMP_STRUCT* s)
{
    struct tm f = {};
    gmtime_r(&t, &f);
    *s = {int16_t(f.tm_year + 1900), uint16_t(f.tm_mon + 1), uint16_t(f.tm_mday), uint16_t(f.tm_hour),
          uint16_t(f.tm_min),        uint16_t(f.tm_sec),     0};
}

// "-" takes the data file's own time. Otherwise all six numbers must be there: "2024-03-05
// 14:07:09" gives 2024, 3, 5, 14, 7, 9 and a last field of 0. On false, LoadManifest drops the
// item.
bool ParseStamp(const std::string& text, time_t fileTime, _qdTIMESTAMP_STRUCT* s)
{
    if (text == "-") {
        GmtStamp(fileTime, s);
        return true;
    }
    int y, mo, d, h, mi, se;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se) != 6) return false;
    *s = {int16_t(y), uint16_t(mo), uint16_t(d), uint16_t(h), uint16_t(mi), uint16_t(se), 0};
    return true;
}

// The folder of a package; "" when a part would leave the store.
std::string PackageFolder(const char* product, const char* application)
{
    std::string app = application;
    // Turned into '/' before the check, so that a ".." between backslashes is seen as a part of
    // its own. Product "P" with application "A\B" becomes "P/A/B".
    std::replace(app.begin(), app.end(), '\\', '/');
    std::string path = std::string(product) + "/" + app;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..") return {};
    return g_folder + "/" + path;
}

// A manifest name with its "\xHH" escapes decoded.
std::string ManifestName(const std::string& text)
{
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present, otherwise the backslash is kept as an ordinary
        // character. "\x41" gives "A"; i += 3 and the loop's own step together pass its four
        // characters.
        if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() && std::isxdigit((unsigned char)text[i + 2]) &&
            std::isxdigit((unsigned char)text[i + 3])) {
            name += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            name += text[i];
        }
    }
    return name;
}

// Columns, separated by tabs: name, version, "1" for required, the modified, created and accessed
// stamps, then optionally the data file and how to serve it. False means only that the manifest
// could not be opened. Lines that can't be used are skipped, so true may come with an empty list.
bool LoadManifest(const std::string& folder, std::vector<StoreItem>* items)
{
    std::ifstream in(folder + "/manifest.tsv");
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) f.push_back(cell);
        if (f.size() < 6) continue;
        StoreItem item;
        item.plainName = ManifestName(f[0]);
        item.folder = folder;
        // "flip" inverts one byte, "cut:N" ends the stream after N bytes, "size:N" reports a size
        // of N. Any other text serves the file as it is.
        const std::string serve = f.size() > 7 ? f[7] : "-";
        item.flip = serve == "flip";
        long lie = -1;
        if (serve.rfind("cut:", 0) == 0) item.cutAt = std::strtol(serve.c_str() + 4, nullptr, 10);
        if (serve.rfind("size:", 0) == 0) lie = std::strtol(serve.c_str() + 5, nullptr, 10);
        // Without a seventh column the name cell doubles as the file name, taken as written, with
        // its escapes not decoded.
        std::string file = f.size() > 6 ? f[6] : f[0];
        item.file = file == "-" ? std::string() : folder + "/" + file;
        // Zeroed because an item without data skips the stat call: its size is then 0 and a "-"
        // stamp comes out as 1970-01-01. An item whose file is missing is left out of the list.
        struct stat st = {};
        if (!item.file.empty() && ::stat(item.file.c_str(), &st) != 0) continue;
        // The prefix goes into the record's name only. FindItem compares plainName, so clients ask
        // for the item without "REQUIRED!".
        CopyText(item.record.name, sizeof item.record.name, (f[2] == "1" ? "REQUIRED!" : "") + item.plainName);
        CopyText(item.record.version, sizeof item.record.version, f[1]);
        // Only the reported size changes: "size:10" on a file of 4 bytes reports 10, while the
        // transfer still ends after 4.
        item.record.size = uint32_t(lie >= 0 ? lie : st.st_size);
        if (!ParseStamp(f[3], st.st_mtime, &item.record.modified) ||
            !ParseStamp(f[4], st.st_mtime, &item.record.created) ||
            !ParseStamp(f[5], st.st_mtime, &item.record.accessed))
            continue;
        items->push_back(item);
    }
    return true;
}

// The pointer stays good only while the caller holds g_lock, since Disconnect erases the session
// it points to.
Session* Find(uint32_t token)
{
    auto it = g_sessions.find(token);
    return it == g_sessions.end() ? nullptr : &it->second;
}

// The name must match exactly, case included. When two manifest lines share a name, the first one
// is found.
StoreItem* FindItem(Session& s, const char* name)
{
    for (StoreItem& item : s.items)
        if (item.plainName == name) return &item;
    return nullptr;
}

// Counts a block served and rewrites the package's "served.tsv" (item
// name, blocks), whole each time.
void CountServed(const StoreItem& item)
{
    // Kept apart from the sessions, so the counts go on growing after a Disconnect and across
    // clients that fetch the same package.
    std::map<std::string, long>& counts = g_served[item.folder];
    ++counts[item.plainName];
    const std::string path = item.folder + "/served.tsv";
    {
        // The inner scope closes the stream, and so flushes it, before the rename. A reader of
        // served.tsv then finds the old list or the new one, not half of one.
        std::ofstream out(path + ".part", std::ios::trunc);
        for (const auto& [name, blocks] : counts) out << name << '\t' << blocks << '\n';
    }
    std::rename((path + ".part").c_str(), path.c_str());
}

// Reads the next bytes of an item into the buffer: the count, or -1 for a
// fault.
long NextBlock(StoreItem& item, uint8_t* buffer, uint32_t size)
{
    // With failAfterBlocks 2, two blocks are served and the third call fails; 0 fails the first
    // and a negative value turns this off. A failed call is not counted in served.tsv.
    if (g_faults.failAfterBlocks >= 0 && item.blocks >= g_faults.failAfterBlocks) return -1;
    ++item.blocks;
    CountServed(item);
    if (item.file.empty()) return 0;
    // Shortens the read so the stream ends at the cut. With cutAt 1000, offset 900 and size 512 it
    // reads 100 bytes, and the next call reads 0. The inner min keeps the unsigned subtraction
    // from wrapping once the offset is past the cut.
    if (item.cutAt >= 0) {
        const uint64_t cut = uint64_t(item.cutAt);
        size = uint32_t(std::min<uint64_t>(size, cut - std::min(item.offset, cut)));
    }
    // The file is opened anew for each block; the place in it lives in item.offset alone. At the
    // end gcount is short and then 0, which the client gets as the count.
    std::ifstream in(item.file, std::ios::binary);
    in.seekg(std::streamoff(item.offset));
    in.read(reinterpret_cast<char*>(buffer), std::streamsize(size));
    long n = long(in.gcount());
    // The byte is found by its place in the whole file, so it is inverted once however the blocks
    // fall. For 1000 bytes read 512 at a time, the middle is 500: the first block has buffer[500]
    // inverted and the second is left alone.
    const uint64_t middle = item.record.size / 2;
    if (item.flip && middle >= item.offset && middle < item.offset + uint64_t(n))
        buffer[middle - item.offset] = uint8_t(~buffer[middle - item.offset]);
    item.offset += uint64_t(n);
    return n;
}

// The next block of the named item (none: the cursor's) into the buffer.
template <typename View>
uint32_t Transfer(const View& a, const char* name)
{
    unsigned slow;
    {
        // The delay is copied out and the lock released before sleeping, so a slow transfer
        // doesn't hold up other calls. The session is looked up only after the sleep, because it
        // may be disconnected in the meantime.
        std::lock_guard<std::mutex> lock(g_lock);
        slow = g_faults.slowBlockMs;
    }
    if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(slow));
    std::lock_guard<std::mutex> lock(g_lock);
    Session* s = Find(a.token);
    if (!s) return kUnknownSession;
    StoreItem* item = name ? FindItem(*s, name) : (s->cursor < s->items.size() ? &s->items[s->cursor] : nullptr);
    if (!item) return kNoSuchPackage;
    // Neither the size the client asked for nor the length of the buffer may be exceeded.
    uint32_t size = std::min<uint32_t>(a.size, uint32_t(a.buffer.size()));
    long n = NextBlock(*item, a.buffer.data(), size);
    if (n < 0) return kTransferFault;
    // With the fault on, the count is one more than the capped size, whatever was read: 513 for a
    // block of 512. Only the number is false; no byte is written past the buffer.
    a.count = g_faults.countBeyondBuffer ? size + 1 : uint32_t(n);
    return 0;
}

}  // namespace

// Takes effect at the next Connect. Open sessions keep the file paths they were loaded with.
void SetPackageFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_folder = folder;
}

// The faults are looked up at each call, so a change also reaches sessions that are already open.
// What a manifest line asks for itself is fixed at Connect.
void SetPackageStoreFaults(const PackageStoreFaults& faults)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_faults = faults;
}

std::vector<dcerpc::RpcHandler> MakeAutoUpgradeHandlers()
{
    namespace au = zav_au_interface_args;
    std::vector<dcerpc::RpcHandler> h(ZAV_AU_PROCEDURE_COUNT);
    Handle(h, [](const au::HelloProc&) { return 0u; });
    Handle(h, [](const au::Connect& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        // Cleared first, so every refusal below leaves token 0.
        a.token = 0;
        if (g_faults.connectStatus) return uint32_t(g_faults.connectStatus);
        Session s;
        const std::string folder = PackageFolder(a.product, a.application);
        // No store folder, a refused name and an unreadable manifest all answer 2. The session is
        // stored only after this, so a failed Connect leaves nothing behind.
        if (g_folder.empty() || folder.empty() || !LoadManifest(folder, &s.items)) return kNoSuchPackage;
        uint32_t token = ++g_nextToken;
        g_sessions[token] = std::move(s);
        a.token = token;
        return 0u;
    });
    Handle(h, [](const au::OpenPackage& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        Session* s = Find(a.token);
        if (!s) return kUnknownSession;
        // Rewinds the cursor only. The items' offsets stay, so a transfer begun earlier goes on
        // where it stopped.
        s->cursor = 0;
        return 0u;
    });
    Handle(h, [](const au::NextPackageItem& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        Session* s = Find(a.token);
        if (!s) return kUnknownSession;
        // The cursor stays on the last item: with three items two calls succeed and the third
        // answers 18. Adding to the cursor, not subtracting from the size, keeps an empty list
        // from wrapping.
        if (s->cursor + 1 >= s->items.size()) return kNoMoreItems;
        ++s->cursor;
        return 0u;
    });
    // The item's record, cut to the buffer.
    Handle(h, [](const au::GetItemData& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        Session* s = Find(a.token);
        if (!s) return kUnknownSession;
        StoreItem* item = FindItem(*s, a.itemName);
        if (!item) return kNoSuchPackage;
        size_t n = std::min({sizeof item->record, size_t(a.size), a.buffer.size()});
        std::memcpy(a.buffer.data(), &item->record, n);
        return 0u;
    });
    // Checks the token and moves no data; the bytes go through TransferBuffer and TransferBuffer2.
    Handle(h, [](const au::RetrieveFileBlock& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        return Find(a.token) ? 0u : kUnknownSession;
    });
    Handle(h, [](const au::Disconnect& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        // erase returns how many sessions it removed, so a second Disconnect with the same token
        // answers 6.
        return g_sessions.erase(a.token) ? 0u : kUnknownSession;
    });
    Handle(h, [](const au::GetDate& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        Session* s = Find(a.token);
        if (!s) return kUnknownSession;
        if (s->cursor >= s->items.size()) return kNoMoreItems;
        a.time = s->items[s->cursor].record.modified;
        return 0u;
    });
    Handle(h, [](const au::GetSize& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        Session* s = Find(a.token);
        if (!s) return kUnknownSession;
        if (s->cursor >= s->items.size()) return kNoMoreItems;
        a.size = s->items[s->cursor].record.size;
        return 0u;
    });
    // Works on the item under the cursor. It shares that item's offset with TransferBuffer2, so
    // mixing the two calls continues one stream.
    Handle(h, [](const au::TransferBuffer& a) { return Transfer(a, nullptr); });
    Handle(h, [](const au::RedirectSinkTo& a) { return AskedStatus(a.sink, 0); });
    // The item's version text, cut to the buffer.
    Handle(h, [](const au::GetVersionBlockInfo& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        Session* s = Find(a.token);
        if (!s) return kUnknownSession;
        StoreItem* item = FindItem(*s, a.itemName);
        if (!item) return kNoSuchPackage;
        size_t room = std::min(size_t(a.size), a.buffer.size());
        // Returns before room - 1 could wrap. Otherwise one byte is kept for the NUL: version
        // "1.2.3" in a room of 4 arrives as "1.2".
        if (room == 0) return 0u;
        size_t n = std::min(std::strlen(item->record.version), room - 1);
        std::memcpy(a.buffer.data(), item->record.version, n);
        a.buffer[n] = 0;
        return 0u;
    });
    Handle(h, [](const au::OpenPackage2& a) {
        std::lock_guard<std::mutex> lock(g_lock);
        _AutoUpgradePackageBlock& block = a.block;
        // Cleared before the token is checked, so an unknown session gets an empty block with
        // count 0.
        std::memset(&block, 0, sizeof block);
        Session* s = Find(a.token);
        if (!s) return kUnknownSession;
        size_t n = std::min<size_t>(s->items.size(), ZAV_AU_MAX_PACKAGE_ITEMS);
        for (size_t i = 0; i < n; ++i) block.items[i] = s->items[i].record;
        // The fault replaces only the number; the block still holds the n records copied above.
        block.count = g_faults.reportedItemCount >= 0 ? uint32_t(g_faults.reportedItemCount) : uint32_t(n);
        return 0u;
    });
    Handle(h, [](const au::TransferBuffer2& a) { return Transfer(a, a.itemName); });
    return h;
}
