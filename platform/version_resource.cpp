// Finds the version record in an ELF file's section table and reads it.
// Every offset and size taken from the file is checked against the file's
// length before it is used.
#include "platform/version_resource.h"

#include "platform/cstring.h"
#include "platform/last_error.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Upper bound for the section size a file may claim, checked before the buffer is allocated.
constexpr std::size_t kMaxRecord = 64 * 1024;
// The closing zero of the literal is not part of the magic, so this is 8.
constexpr std::size_t kMagicLength = sizeof(ZAV_VERSION_MAGIC) - 1;

class File {
public:
    explicit File(const char* path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~File()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool Open() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// Reads exactly size bytes at offset; false on a short read.
bool ReadAt(int fd, uint64_t offset, void* out, std::size_t size)
{
    auto* p = static_cast<char*>(out);
    // pread may give fewer bytes than asked, so the loop goes on with the rest; 0, the end of the
    // file, counts as failure. The descriptor's own position is not used, so reads may come in any
    // order.
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

struct Section {
    uint32_t name;
    uint32_t type;
    uint64_t offset;
    uint64_t size;
};

// Compares by subtraction, as offset + size from a damaged file could wrap around. In a file of
// 100 bytes, offset 90 with size 10 fits and size 11 does not; the first test keeps fileSize -
// offset from going below zero.
bool InFile(uint64_t offset, uint64_t size, uint64_t fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

// The section header at index; works for ELF32 and ELF64.
bool ReadSection(int fd, bool is64, uint64_t tableOffset, uint16_t entrySize, unsigned index,
                 uint64_t fileSize, Section& s)
{
    // entrySize is the stride the file states. It may exceed the struct, but a smaller one is
    // refused, because the read would run into the next header.
    const uint64_t at = tableOffset + static_cast<uint64_t>(index) * entrySize;
    if (is64) {
        Elf64_Shdr h{};
        if (entrySize < sizeof h || !InFile(at, sizeof h, fileSize) || !ReadAt(fd, at, &h, sizeof h))
            return false;
        s = {h.sh_name, h.sh_type, h.sh_offset, h.sh_size};
    } else {
        Elf32_Shdr h{};
        if (entrySize < sizeof h || !InFile(at, sizeof h, fileSize) || !ReadAt(fd, at, &h, sizeof h))
            return false;
        s = {h.sh_name, h.sh_type, h.sh_offset, h.sh_size};
    }
    return true;
}

// The version record's bytes, or the Windows code of the failure.
DWORD FindRecord(const char* path, std::vector<char>& record)
{
    if (path == nullptr || *path == '\0')
        return ERROR_FILE_NOT_FOUND;
    File file(path);
    if (!file.Open())
        return WinErrorFromErrno(errno);
    struct stat st{};
    if (::fstat(file.Fd(), &st) != 0)
        return WinErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    unsigned char ident[EI_NIDENT] = {};
    // The header structs below are filled with the file's bytes unswapped, so only little-endian
    // files are taken.
    if (!InFile(0, sizeof ident, fileSize) || !ReadAt(file.Fd(), 0, ident, sizeof ident) ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    const bool is64 = ident[EI_CLASS] == ELFCLASS64;
    if (!is64 && ident[EI_CLASS] != ELFCLASS32)
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    uint64_t tableOffset = 0;
    uint16_t entrySize = 0, count = 0, namesIndex = 0;
    if (is64) {
        Elf64_Ehdr h{};
        if (!InFile(0, sizeof h, fileSize) || !ReadAt(file.Fd(), 0, &h, sizeof h))
            return ERROR_RESOURCE_TYPE_NOT_FOUND;
        tableOffset = h.e_shoff;
        entrySize = h.e_shentsize;
        count = h.e_shnum;
        namesIndex = h.e_shstrndx;
    } else {
        Elf32_Ehdr h{};
        if (!InFile(0, sizeof h, fileSize) || !ReadAt(file.Fd(), 0, &h, sizeof h))
            return ERROR_RESOURCE_TYPE_NOT_FOUND;
        tableOffset = h.e_shoff;
        entrySize = h.e_shentsize;
        count = h.e_shnum;
        namesIndex = h.e_shstrndx;
    }
    if (tableOffset == 0 || count == 0 || namesIndex >= count)
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    // This section holds the names of the others; the name field of each Section is an offset into
    // it.
    Section names{};
    if (!ReadSection(file.Fd(), is64, tableOffset, entrySize, namesIndex, fileSize, names) ||
        !InFile(names.offset, names.size, fileSize))
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    const std::string wanted = ZAV_VERSION_SECTION;
    // One byte more than the name, so that the closing zero is compared too: 13 bytes for
    // ".zav_version", and a section named ".zav_version2" does not match.
    std::vector<char> name(wanted.size() + 1);
    for (unsigned i = 0; i < count; ++i) {
        Section s{};
        if (!ReadSection(file.Fd(), is64, tableOffset, entrySize, i, fileSize, s))
            return ERROR_RESOURCE_TYPE_NOT_FOUND;
        // SHT_NOBITS sections have no bytes in the file. A name offset with fewer than 13 bytes
        // left in the name table cannot match either, and skipping it keeps the read inside the
        // table.
        if (s.type == SHT_NOBITS || s.name >= names.size || names.size - s.name < name.size())
            continue;
        if (!ReadAt(file.Fd(), names.offset + s.name, name.data(), name.size()) ||
            std::memcmp(name.data(), wanted.c_str(), name.size()) != 0)
            continue;
        // The first section of that name decides: a bad size or magic ends the search instead of
        // trying later sections.
        if (!InFile(s.offset, s.size, fileSize) || s.size < kMagicLength || s.size > kMaxRecord)
            return ERROR_RESOURCE_TYPE_NOT_FOUND;
        record.resize(static_cast<std::size_t>(s.size));
        if (!ReadAt(file.Fd(), s.offset, record.data(), record.size()) ||
            std::memcmp(record.data(), ZAV_VERSION_MAGIC, kMagicLength) != 0)
            return ERROR_RESOURCE_TYPE_NOT_FOUND;
        return ERROR_SUCCESS;
    }
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
}

} // namespace

DWORD GetFileVersionInfoSize(const char* file, DWORD* handle)
{
    if (handle)
        *handle = 0;
    // The record is read and checked in full just to learn its size. GetFileVersionInfo does the
    // same work again, and as the file may change between the calls, it compares the size anew.
    std::vector<char> record;
    const DWORD rc = FindRecord(file, record);
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return 0;
    }
    SetLastError(0);
    // The block starts with its own length, as a Windows version block does.
    return static_cast<DWORD>(sizeof(uint32_t) + record.size());
}

BOOL GetFileVersionInfo(const char* file, DWORD, DWORD size, void* data)
{
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<char> record;
    const DWORD rc = FindRecord(file, record);
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return FALSE;
    }
    // The length counts its own 4 bytes: a record of 100 bytes makes a block of 104. VerQueryValue
    // takes it as the limit of its search.
    const uint32_t length = static_cast<uint32_t>(sizeof(uint32_t) + record.size());
    if (size < length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, &length, sizeof length);
    std::memcpy(static_cast<char*>(data) + sizeof length, record.data(), record.size());
    SetLastError(0);
    return TRUE;
}

BOOL VerQueryValue(const void* block, const char* subBlock, void** buffer, UINT* length)
{
    if (block == nullptr || subBlock == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The block's own length is the only bound here, as the caller passes none, so block must come
    // from a successful GetFileVersionInfo.
    uint32_t total = 0;
    std::memcpy(&total, block, sizeof total);
    const char* base = static_cast<const char*>(block);
    // Skips the length and the magic, so the first key is at 12. With key "A" and value "1.2"
    // there, the value starts at 14, the next key at 18, and *length is 4.
    std::size_t at = sizeof total + kMagicLength;
    // key and value each end in a zero inside the block; an empty key ends it.
    while (at < total) {
        const char* key = base + at;
        const void* keyEnd = std::memchr(key, '\0', total - at);
        if (keyEnd == nullptr || *key == '\0')
            break;
        at += static_cast<std::size_t>(static_cast<const char*>(keyEnd) - key) + 1;
        // A key at the very end has no value, which ends the search as not found.
        if (at >= total)
            break;
        const char* value = base + at;
        const void* valueEnd = std::memchr(value, '\0', total - at);
        if (valueEnd == nullptr)
            break;
        const auto valueLength = static_cast<std::size_t>(static_cast<const char*>(valueEnd) - value);
        at += valueLength + 1;
        if (CompareNoCase1252(key, subBlock) == 0) {
            // The result lasts only as long as the caller keeps the block.
            if (buffer)
                *buffer = const_cast<char*>(value);
            if (length)
                *length = static_cast<UINT>(valueLength + 1);
            return TRUE;
        }
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}
