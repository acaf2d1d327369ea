// RIFF chunk I/O over POSIX files, in the manner of the multimedia file
// functions that the wave-file classes were written against: open a file,
// descend into a chunk (optionally searching for a code or a RIFF form),
// ascend out of it (rewriting its size and pad byte when it was changed), and
// create chunks.  Reads never return uninitialised bytes: a short read is
// reported as such, and callers compare every chunk size with Length() before
// they allocate or read.  Also: replacing a file by a new one written beside
// it (fsync and rename).  Every path these calls take or give is in the
// system's text (Windows-1252), turned into the native name at the call
// (NativeFileName).
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <string>

typedef DWORD FOURCC;
typedef UINT MMRESULT;

struct MMCKINFO {
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};
static_assert(sizeof(MMCKINFO) == 20);

// Open modes (the multimedia I/O's values, shown in error texts).
constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
constexpr DWORD MMIO_DENYWRITE = 0x00000020;
constexpr DWORD MMIO_DENYNONE = 0x00000040;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;

// Descend and create flags; the changed mark of a chunk description.
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;
constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr UINT MMIO_CREATELIST = 0x0040;
constexpr DWORD MMIO_DIRTY = 0x10000000;

// Failure codes of the chunk calls.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;
constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;
constexpr MMRESULT MMIOERR_CANNOTCLOSE = 260;
constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
constexpr MMRESULT MMIOERR_CANNOTWRITE = 262;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
constexpr MMRESULT MMIOERR_INVALIDFILE = 272;

// The code of a name: its first four characters, a shorter name padded with
// blanks, case kept (flags are accepted and ignored).
ZAV_API FOURCC mmioStringToFOURCC(const char* name, UINT flags);
// The code's four bytes as text (a zero byte ends it early).
ZAV_API void FourccToText(FOURCC code, char text[5]);

class ZAV_API RiffFile {
public:
    RiffFile() = default;
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    // Opens with one of the modes above (MMIO_CREATE creates or empties the
    // file, mode 0600 for a new one).  Answers 0, else the errno value.
    int Open(const char* path, DWORD mode);
    // Takes over a descriptor already open (for example from mkstemp).
    void Attach(int fd) { Close(); m_fd = fd; m_pos = 0; }
    // Answers 0, else the errno value of close().
    int Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Position calls: SEEK_SET/SEEK_CUR/SEEK_END; the new position or -1.
    int64_t Seek(int64_t offset, int origin);
    int64_t Tell() const { return m_pos; }
    // Bytes read (0 at the end) or -1; never more than asked.
    long Read(void* buffer, long size);
    // Reads exactly size bytes: true, or false on a short read or failure.
    bool ReadExact(void* buffer, long size);
    // Bytes written or -1.
    long Write(const void* buffer, long size);
    // Writes value as four little-endian bytes at offset (a size or a code
    // in a chunk header); true when all four were written.
    bool WriteDwordAt(int64_t offset, DWORD value);
    // The file's real length now, or -1.
    int64_t Length() const;
    int Truncate(int64_t length);
    int Sync();
    // Starts writing a range to the disk without waiting for it, so that a
    // later Sync of a long file written block by block has little left to do.
    void StartWriteback(int64_t offset, int64_t length);

    // Enters a chunk: with MMIO_FINDRIFF the RIFF chunk of form ck->fccType,
    // with MMIO_FINDLIST the LIST of type ck->fccType, with MMIO_FINDCHUNK
    // the first chunk of code ck->ckid, else the chunk at the current
    // position.  The search ends at the parent's end (or the file's end).
    MMRESULT Descend(MMCKINFO* ck, const MMCKINFO* parent, UINT flags);
    // Leaves a chunk to its end past its pad byte; a chunk marked
    // MMIO_DIRTY first gets the size from its data start to the current
    // position, and a zero pad byte when that size is odd.
    MMRESULT Ascend(MMCKINFO* ck, UINT flags = 0);
    // Writes a chunk header at the current position (with the form or list
    // type for MMIO_CREATERIFF/MMIO_CREATELIST) and marks it changed.
    MMRESULT CreateChunk(MMCKINFO* ck, UINT flags);

private:
    int m_fd = -1;
    int64_t m_pos = 0;
};

// Replaces target by the content of the open source descriptor (read from
// its start): the bytes go to a new file beside target (InstallBesideFile).
// Answers 0, else an errno value; target is untouched then.
ZAV_API int ReplaceFileFromDescriptor(int sourceFd, const char* target);

// Replaces target by the file source (complete, not open elsewhere): on
// target's file system source itself is put in place (InstallBesideFile),
// else its content is copied beside target first.  source is gone on
// success when it was moved.  Answers 0 or an errno value.
ZAV_API int ReplaceFileWithFile(const char* source, const char* target);

// The folder in which a file that is to replace target is written: that of
// the file target names, symbolic links followed.
ZAV_API std::string BesideFolderOf(const char* target);

// Puts the complete new content `beside` (open as besideFd, written in
// BesideFolderOf(target)) in the place of target.  It gets target's owner,
// group and mode.  A target with several hard links is overwritten where it
// lies from beside (every link sees the new content; beside is kept until
// that is on disk); any other is replaced by renaming beside over the file
// that target names (through a symbolic link: over its target, so the link
// stays).  beside is removed on success.  Answers 0 or an errno value.
ZAV_API int InstallBesideFile(int besideFd, const char* beside, const char* target);

// The two paths name one file (device and inode), whatever the spelling.
ZAV_API bool IsSameFile(const char* a, const char* b);

// A new, empty file in the folder with the name prefix (prefix + six
// random characters), mode 0600; the descriptor (close-on-exec) or -1, and
// the path made.
ZAV_API int MakeTemporaryFile(const char* folder, const char* prefix, char* path, size_t pathSize);

// Syncs a file's folder, so that a rename in it is on disk.
ZAV_API int SyncParentFolder(const char* path);
