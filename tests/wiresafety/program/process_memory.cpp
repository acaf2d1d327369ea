// Reading another process's memory through /proc/PID/maps and /proc/PID/mem.
#include "process_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Searches the readable memory of a process for byte strings. FindInProcessMemory opens the
// process's mem file, takes the regions to look at from ReadableRegions and reads each one in
// chunks, carrying the tail of one chunk into the next. Each hit keeps its address, the maps line
// of its region and a little context passed through Printable. WidenAscii is for callers that also
// want to look for the wide forms of a text.
struct Region {
    unsigned long start = 0, end = 0;
    std::string line;
};

std::vector<Region> ReadableRegions(pid_t pid, unsigned long long maxRegion)
{
    std::vector<Region> regions;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms;
        fields >> range >> perms;
        const size_t dash = range.find('-');
        if (dash == std::string::npos || perms.empty() || perms[0] != 'r') continue;
        // "[vvar" has no closing bracket, so longer names that begin the same way are left out as
        // well.
        if (line.find("[vvar") != std::string::npos || line.find("[vsyscall]") != std::string::npos) continue;
        Region r;
        r.start = std::stoul(range.substr(0, dash), nullptr, 16);
        r.end = std::stoul(range.substr(dash + 1), nullptr, 16);
        r.line = line;
        // The order test comes first because the sizes are unsigned: an end below the start would
        // wrap to a huge difference.
        if (r.end <= r.start || r.end - r.start > maxRegion) continue;
        regions.push_back(r);
    }
    return regions;
}

std::string Printable(const char* bytes, size_t size)
{
    std::string text(bytes, size);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '.';
    return text;
}

}  // namespace

// Puts each character first and width - 1 zero bytes after it, which is little-endian order: "Hi"
// at width 2 becomes H 0 i 0. The width must be at least 1, or width - 1 wraps.
std::string WidenAscii(const std::string& text, size_t width)
{
    std::string wide;
    for (char c : text) {
        wide += c;
        wide.append(width - 1, '\0');
    }
    return wide;
}

MemoryScan FindInProcessMemory(pid_t pid, const std::vector<std::string>& needles, unsigned long long maxRegion)
{
    MemoryScan scan;
    const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0) return scan;
    scan.opened = true;
    size_t longest = 0;
    for (const std::string& n : needles) longest = std::max(longest, n.size());
    constexpr size_t kChunk = 1 << 20;
    // Room for a full chunk behind the carried tail, which is at most longest - 1 bytes, so the
    // read below cannot run past the end.
    std::vector<char> buffer(kChunk + longest);
    for (const Region& r : ReadableRegions(pid, maxRegion)) {
        // Read in chunks that overlap by the longest needle, so that a copy
        // across a chunk's end is found too.
        size_t carried = 0;
        for (unsigned long at = r.start; at < r.end;) {
            const size_t want = std::min<unsigned long>(kChunk, r.end - at);
            const ssize_t got = ::pread(mem, buffer.data() + carried, want, off_t(at));
            // A failed or empty read gives up the rest of this region only; the next region is
            // still tried.
            if (got <= 0) break;
            scan.bytesRead += static_cast<unsigned long long>(got);
            const size_t have = carried + size_t(got);
            // The address of the buffer's first byte: with 10 bytes carried and the read at
            // 0x5000, that is 0x4ff6.
            const unsigned long base = at - carried;
            for (const std::string& n : needles) {
                for (const char* p = buffer.data();;) {
                    p = static_cast<const char*>(memmem(p, size_t(buffer.data() + have - p), n.data(), n.size()));
                    if (!p) break;
                    const size_t offset = size_t(p - buffer.data());
                    // A copy standing wholly in the carried part was found last time.
                    if (offset + n.size() > carried) {
                        const size_t from = offset >= 24 ? offset - 24 : 0;
                        const size_t to = std::min(have, offset + n.size() + 24);
                        scan.hits.push_back({base + offset, r.line, Printable(buffer.data() + from, to - from)});
                    }
                    // Moves on by one byte, not by the needle's length, so overlapping copies
                    // count too: "aa" is found twice in "aaa".
                    ++p;
                }
            }
            // One byte less than the longest needle: for 11 bytes, 10 are kept, enough to complete
            // a copy cut at the chunk's end.
            carried = std::min(have, longest > 0 ? longest - 1 : 0);
            std::memmove(buffer.data(), buffer.data() + have - carried, carried);
            at += size_t(got);
        }
    }
    ::close(mem);
    return scan;
}
