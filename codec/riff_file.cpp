// RIFF chunk I/O over a POSIX descriptor, and replacing a file through a new
// one written beside it.  Chunk headers are little-endian; the descriptor is
// used with pread/pwrite at a position of our own, so no stdio buffering
// stands between a write and the file.
#include "codec/riff_file.h"

#include "platform/file_api.h"
#include "platform/replace_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads and writes nested RIFF chunks through a position kept in m_pos, and puts finished files in
// the place of old ones. Descend and CreateChunk fill a chunk description whose data offset Ascend
// later uses, so chunks are left innermost first: an outer size is measured up to wherever the
// position then stands. The read, write and chunk calls share m_pos, and the kernel's own file
// offset plays no part. The replacing functions create a file in the target's folder, fill it,
// sync it and then rename it, or copy it over a target with several hard links.
constexpr FOURCC Code(char a, char b, char c, char d)
{
    // Each char goes through unsigned char first, since a negative one would spread its sign over
    // the higher bytes. 'R','I','F','F' gives 0x46464952, which PutLE32 stores as the bytes R I F
    // F again.
    return static_cast<FOURCC>(static_cast<unsigned char>(a)) |
           (static_cast<FOURCC>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<FOURCC>(static_cast<unsigned char>(d)) << 24);
}
constexpr FOURCC kRiff = Code('R', 'I', 'F', 'F');
constexpr FOURCC kList = Code('L', 'I', 'S', 'T');

DWORD GetLE32(const unsigned char* p)
{
    // The bytes are widened before the shift, as an int could overflow in the top one. The bytes
    // 24 00 00 00 give 36.
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

void PutLE32(unsigned char* p, DWORD v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// The folder part of a native path (elements separated by '/').
std::string FolderOf(const char* path)
{
    std::string p(path ? path : "");
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // With the only slash in front, as in "/a.wav", the part before it is empty, so the root has
    // to be named outright.
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

// The folder part of a path in the system's text, where '\' separates
// elements too.
std::string SystemFolderOf(const char* path)
{
    std::string p(path ? path : "");
    size_t slash = p.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    // Keeps whichever separator stands in front, '/' or '\'.
    if (slash == 0)
        return p.substr(0, 1);
    return p.substr(0, slash);
}

int SyncNativeFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is taken before close(), which may overwrite it.
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

} // namespace

FOURCC mmioStringToFOURCC(const char* name, UINT)
{
    // Starts as four blanks, so "ab" becomes 'a','b',' ',' ' and a null name gives four blanks.
    char c[4] = {' ', ' ', ' ', ' '};
    if (name) {
        for (int i = 0; i < 4 && name[i]; ++i)
            c[i] = name[i];
    }
    return Code(c[0], c[1], c[2], c[3]);
}

void FourccToText(FOURCC code, char text[5])
{
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    text[4] = 0;
}

// The close result is lost here; a caller that must know of a failed close calls Close() itself. A
// descriptor handed to Attach is closed too.
RiffFile::~RiffFile() { Close(); }

int RiffFile::Open(const char* path, DWORD mode)
{
    // The file open before is given up even when the new open fails, which leaves the object
    // closed.
    Close();
    int flags = O_CLOEXEC;
    // The order decides: create wins over read-write, and that over write. MMIO_READ is 0 and
    // cannot be tested, so read-only is what remains. The sharing bits have no effect here.
    if (mode & MMIO_CREATE)
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if (mode & MMIO_READWRITE)
        flags |= O_RDWR;
    else if (mode & MMIO_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    int fd = OpenNative(path, flags, 0600);
    if (fd < 0)
        return errno;
    m_fd = fd;
    m_pos = 0;
    return 0;
}

int RiffFile::Close()
{
    if (m_fd < 0)
        return 0;
    int rc = ::close(m_fd);
    // Forgotten whether or not close() succeeded: Linux releases the number even on an error, and
    // a second close could hit a file opened since.
    m_fd = -1;
    m_pos = 0;
    return rc == 0 ? 0 : errno;
}

int64_t RiffFile::Seek(int64_t offset, int origin)
{
    if (m_fd < 0)
        return -1;
    int64_t base = 0;
    if (origin == SEEK_CUR)
        base = m_pos;
    else if (origin == SEEK_END) {
        base = Length();
        if (base < 0)
            return -1;
    }
    // No system call moves anything; only m_pos changes, and it may lie past the end. In a
    // 100-byte file, -8 from SEEK_END gives 92. A negative target leaves the position as it was.
    int64_t target = base + offset;
    if (target < 0)
        return -1;
    m_pos = target;
    return m_pos;
}

long RiffFile::Read(void* buffer, long size)
{
    if (m_fd < 0 || size < 0)
        return -1;
    long total = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (total < size) {
        // pread may deliver less than asked, so the loop goes on from the advanced position until
        // size is reached or the file ends.
        ssize_t n = ::pread(m_fd, out + total, static_cast<size_t>(size - total), m_pos);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes that already arrived are reported instead of the error, and m_pos stands just
            // after them.
            return total ? total : -1;
        }
        if (n == 0)
            break;
        total += n;
        m_pos += n;
    }
    return total;
}

// A short read still moves the position; a caller that wants to try again must put it back, as
// Descend does.
bool RiffFile::ReadExact(void* buffer, long size) { return Read(buffer, size) == size; }

long RiffFile::Write(const void* buffer, long size)
{
    if (m_fd < 0 || size < 0)
        return -1;
    long total = 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (total < size) {
        ssize_t n = ::pwrite(m_fd, in + total, static_cast<size_t>(size - total), m_pos);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return total ? total : -1;
        }
        // Ends the loop when nothing is accepted, which would otherwise spin. The count then falls
        // short of size, so callers compare the two.
        if (n == 0)
            break;
        total += n;
        m_pos += n;
    }
    return total;
}

bool RiffFile::WriteDwordAt(int64_t offset, DWORD value)
{
    unsigned char le[4];
    PutLE32(le, value);
    // The position is left after the patched bytes: a write at offset 4 ends at 8, so a caller
    // that goes on appending must seek back first.
    Seek(offset, SEEK_SET);
    return Write(le, 4) == 4;
}

int64_t RiffFile::Length() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

int RiffFile::Truncate(int64_t length)
{
    if (m_fd < 0)
        return EBADF;
    // m_pos is not moved: after a cut below it, the next Write leaves a gap that reads as zeros.
    return ::ftruncate(m_fd, length) == 0 ? 0 : errno;
}

int RiffFile::Sync()
{
    if (m_fd < 0)
        return EBADF;
    return ::fsync(m_fd) == 0 ? 0 : errno;
}

MMRESULT RiffFile::Descend(MMCKINFO* ck, const MMCKINFO* parent, UINT flags)
{
    if (m_fd < 0 || !ck)
        return MMIOERR_CANNOTREAD;
    int64_t end = -1;
    if (parent)
        end = static_cast<int64_t>(parent->dwDataOffset) + parent->cksize;
    int64_t fileLength = Length();
    if (fileLength < 0)
        return MMIOERR_CANNOTREAD;
    // A parent size that reaches past the real file is cut to the file's length, so the search
    // stays within bytes that exist.
    if (end < 0 || end > fileLength)
        end = fileLength;
    const FOURCC wantId = ck->ckid;
    const FOURCC wantType = ck->fccType;
    for (;;) {
        int64_t at = m_pos;
        if (at + 8 > end)
            return MMIOERR_CHUNKNOTFOUND;
        unsigned char header[12];
        if (!ReadExact(header, 8)) {
            // Back to the chunk's start after a partial header. Chunks already stepped over stay
            // behind, so a new search from the beginning needs a Seek.
            m_pos = at;
            return MMIOERR_CHUNKNOTFOUND;
        }
        // Zeroed, so a chunk that was found carries no MMIO_DIRTY and Ascend only moves past it
        // without writing.
        MMCKINFO found{};
        found.ckid = GetLE32(header);
        found.cksize = GetLE32(header + 4);
        found.dwDataOffset = static_cast<DWORD>(at + 8);
        bool hasType = found.ckid == kRiff || found.ckid == kList;
        if (hasType) {
            // RIFF and LIST carry a type in their first four data bytes. Reading it leaves the
            // position at the first inner chunk, while dwDataOffset still points at the type.
            if (at + 12 > fileLength || !ReadExact(header + 8, 4)) {
                m_pos = at;
                return MMIOERR_CHUNKNOTFOUND;
            }
            found.fccType = GetLE32(header + 8);
        }
        bool match = true;
        if (flags & MMIO_FINDRIFF)
            match = found.ckid == kRiff && found.fccType == wantType;
        else if (flags & MMIO_FINDLIST)
            match = found.ckid == kList && found.fccType == wantType;
        else if (flags & MMIO_FINDCHUNK)
            match = found.ckid == wantId;
        if (match) {
            *ck = found;
            return MMSYSERR_NOERROR;
        }
        // Step over the chunk and its pad byte.
        m_pos = static_cast<int64_t>(found.dwDataOffset) + found.cksize + (found.cksize & 1);
    }
}

MMRESULT RiffFile::Ascend(MMCKINFO* ck, UINT)
{
    if (m_fd < 0 || !ck)
        return MMIOERR_CANNOTWRITE;
    if (ck->dwFlags & MMIO_DIRTY) {
        // The size is whatever lies between the data start and the current position, so the caller
        // must stand at the end of the chunk's data here. With data at 20 and the position at 25
        // it is 5.
        int64_t size = m_pos - static_cast<int64_t>(ck->dwDataOffset);
        if (size < 0 || size > 0xFFFFFFFFLL)
            return MMIOERR_CANNOTSEEK;
        unsigned char le[4];
        PutLE32(le, static_cast<DWORD>(size));
        int64_t here = m_pos;
        // The size field is the four bytes just before the data, at 16 for data at 20.
        m_pos = static_cast<int64_t>(ck->dwDataOffset) - 4;
        if (Write(le, 4) != 4) {
            m_pos = here;
            return MMIOERR_CANNOTWRITE;
        }
        ck->cksize = static_cast<DWORD>(size);
        if (size & 1) {
            // Writing the size moved the position to the data start; the pad byte belongs at the
            // chunk's end.
            m_pos = here;
            unsigned char pad = 0;
            if (Write(&pad, 1) != 1)
                return MMIOERR_CANNOTWRITE;
        }
        // Cleared so that a second Ascend does not measure the size again from a later position.
        ck->dwFlags &= ~MMIO_DIRTY;
    }
    m_pos = static_cast<int64_t>(ck->dwDataOffset) + ck->cksize + (ck->cksize & 1);
    return MMSYSERR_NOERROR;
}

MMRESULT RiffFile::CreateChunk(MMCKINFO* ck, UINT flags)
{
    if (m_fd < 0 || !ck)
        return MMIOERR_CANNOTWRITE;
    unsigned char header[12];
    long length = 8;
    if (flags & MMIO_CREATERIFF)
        ck->ckid = kRiff;
    else if (flags & MMIO_CREATELIST)
        ck->ckid = kList;
    PutLE32(header, ck->ckid);
    // The caller's cksize only holds the place; Ascend overwrites it with the measured size.
    PutLE32(header + 4, ck->cksize);
    if (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) {
        PutLE32(header + 8, ck->fccType);
        length = 12;
    }
    int64_t at = m_pos;
    if (Write(header, length) != length) {
        m_pos = at;
        return MMIOERR_CANNOTWRITE;
    }
    // Also 8 for RIFF and LIST, so their size counts the type: a RIFF at 0 has its data at 8, and
    // left at once at position 12 it gets size 4.
    ck->dwDataOffset = static_cast<DWORD>(at + 8);
    ck->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

int MakeTemporaryFile(const char* folder, const char* prefix, char* path, size_t pathSize)
{
    std::string name(folder && *folder ? folder : ".");
    if (name.back() != '/' && name.back() != '\\')
        name += '/';
    name += prefix ? prefix : "";
    name += "XXXXXX";
    if (path && pathSize)
        path[0] = 0;
    // Tested before the file is made, so no file is left whose name the caller never got. The
    // ending zero needs room: a 16-byte buffer takes 15 characters.
    if (path && name.size() >= pathSize) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = MakeTemporaryNative(&name);
    if (fd < 0)
        return -1;
    if (path && pathSize)
        std::snprintf(path, pathSize, "%s", name.c_str());
    return fd;
}

int SyncParentFolder(const char* path) { return SyncNativeFolder(NativeFileName(SystemFolderOf(path).c_str())); }

std::string BesideFolderOf(const char* target)
{
    char real[PATH_MAX];
    // realpath fails for a target that does not exist yet; the folder then comes from the path as
    // written.
    if (target && ::realpath(NativeFileName(target).c_str(), real)) {
        // The folder comes back in the system's text; one with a character
        // that text cannot hold is not named at all: then the link's own
        // folder serves (a rename from there fails cleanly when it is on
        // another file system).
        const std::string folder = FolderOf(real);
        std::string text = SystemTextFromNative(folder.c_str());
        if (NativeFileName(text.c_str()) == folder)
            return text;
    }
    return SystemFolderOf(target);
}

bool IsSameFile(const char* a, const char* b)
{
    struct stat sa {};
    struct stat sb {};
    if (!a || !b || StatNative(a, &sa) != 0 || StatNative(b, &sb) != 0)
        return false;
    // Inode numbers are unique only within one device, so both must agree.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// Copies all of from (from its start) into to at offset 0 and cuts to there.
int CopyInto(int from, int to)
{
    char block[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(from, block, sizeof block, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        if (!WriteAllAt(to, block, static_cast<size_t>(n), at))
            return errno;
        at += n;
    }
    // The destination may be an older, longer file: 100 bytes copied over 300 would otherwise
    // leave 200 old ones behind.
    return ::ftruncate(to, at) == 0 ? 0 : errno;
}

} // namespace

// Not a ReplacementFile: a wave file's new content is built beside it by
// the chunk writers (seeks and size fields patched afterwards) in the folder
// of the file a link names, and a dictation reached through a symbolic link
// or several hard links must stay one file for all of them, so the link is
// followed and a multiply linked file is rewritten where it lies.
int InstallBesideFile(int besideFd, const char* beside, const char* target)
{
    if (besideFd < 0 || !beside || !target || !*target)
        return EINVAL;
    const std::string nativeTarget = NativeFileName(target);
    struct stat st {};
    const bool exists = ::stat(nativeTarget.c_str(), &st) == 0;
    if (exists) {
        // Owner and group first: changing them may clear set-id bits.
        if (::fchown(besideFd, st.st_uid, st.st_gid) != 0 && errno != EPERM)
            return errno;
        if (::fchmod(besideFd, st.st_mode & 07777) != 0)
            return errno;
    }
    // The content must be on disk before the rename, or a crash could leave the target's name on a
    // file with missing data.
    if (::fsync(besideFd) != 0)
        return errno;
    char real[PATH_MAX];
    // rename replaces a link itself, so the resolved name is used. A target that does not exist
    // cannot be resolved and keeps the name given.
    std::string place = ::realpath(nativeTarget.c_str(), real) ? std::string(real) : nativeTarget;
    // A rename would change only this one name, and the other hard links would keep the old
    // content.
    if (exists && st.st_nlink > 1) {
        int fd = ::open(place.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        int rc = CopyInto(besideFd, fd);
        if (rc == 0 && ::fsync(fd) != 0)
            rc = errno;
        if (::close(fd) != 0 && rc == 0)
            rc = errno;
        if (rc == 0)
            UnlinkNative(beside);
        return rc;
    }
    if (::rename(NativeFileName(beside).c_str(), place.c_str()) != 0)
        return errno;
    // The result does not count: the rename has already taken place, and an error would tell the
    // caller that the target was not replaced.
    SyncNativeFolder(FolderOf(place.c_str()));
    return 0;
}

int ReplaceFileFromDescriptor(int sourceFd, const char* target)
{
    if (sourceFd < 0 || !target || !*target)
        return EINVAL;
    std::string folder = BesideFolderOf(target);
    char beside[4096];
    int out = MakeTemporaryFile(folder.c_str(), ".ZAVWave", beside, sizeof beside);
    // A zero errno must not be passed on, as 0 means success here.
    if (out < 0)
        return errno ? errno : EIO;
    int rc = CopyInto(sourceFd, out);
    if (rc == 0)
        rc = InstallBesideFile(out, beside, target);
    if (::close(out) != 0 && rc == 0)
        rc = errno;
    if (rc != 0) {
        UnlinkNative(beside);
        return rc;
    }
    return 0;
}

int ReplaceFileWithFile(const char* source, const char* target)
{
    if (!source || !target || !*target)
        return EINVAL;
    struct stat from {};
    struct stat folder {};
    // rename cannot cross file systems, so the devices of source and destination folder are
    // compared. If either stat fails, the copying way below is taken.
    if (StatNative(source, &from) == 0 && StatNative(BesideFolderOf(target).c_str(), &folder) == 0 &&
        from.st_dev == folder.st_dev) {
        // On the target's file system: the file itself is put in place.
        int fd = OpenNative(source, O_RDWR);
        if (fd < 0)
            return errno;
        int rc = InstallBesideFile(fd, source, target);
        ::close(fd);
        return rc;
    }
    int fd = OpenNative(source, O_RDONLY);
    if (fd < 0)
        return errno;
    // On this way only a copy is installed, and source itself stays where it is.
    int rc = ReplaceFileFromDescriptor(fd, target);
    ::close(fd);
    return rc;
}

void RiffFile::StartWriteback(int64_t offset, int64_t length)
{
    // A length of 0 would mean everything up to the end of the file to sync_file_range. Errors are
    // dropped, as this is only a head start; Sync is what reports whether the data reached the
    // disk.
    if (m_fd >= 0 && length > 0)
        ::sync_file_range(m_fd, offset, length, SYNC_FILE_RANGE_WRITE);
}
