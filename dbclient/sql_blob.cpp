// CKPXSQLTable: image columns read and written whole, in memory or between a
// local file and the database in blocks.  A value is read into one buffer
// sized from the server's reported length, each read bounded by the room
// left; a write needs two handles because the writing session writes
// through the text pointer of the row the selecting one fetched.
#include "dbclient/sql_table.h"

#include "dbclient/db_connection.h"
#include "dbclient/fd_io.h"
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// This is the size asked of a single ReadText when a value is read into memory, the unit the
// memory buffer is rounded to, and the block size used when a caller asks for none.
constexpr long kPiece = 4096;
// The server cuts a selected image at the session's TEXTSIZE, so the sessions that read a value
// raise the limit before their SELECT.
constexpr long kReadTextSize = 2000000000;
constexpr long kWriteTextSize = 1000000;

// The public entry points test this before their first call on a connection. The two ByBlock
// methods don't repeat it and rely on their callers having done so.
bool Usable(CDBConnection* c)
{
    return c && c->GetProxyConnection();
}

// Cancel, send, execute: 1 or 0.
int Send(CDBConnection* c, const CString& text)
{
    // Whatever the connection still holds of its previous statement is dropped first, along with
    // its last error.
    c->Cancel();
    return c->Cmd(text) ? c->ExecuteAndGetResults() : 0;
}

// Opens path and takes its lock without waiting; -1 when either fails,
// with the failure traced under the name shown and the status and the
// system's error set.
int OpenLocked(CMsgOut& trace, const std::string& path, const char* shown, int flags, int lock, long* status,
               long* osError)
{
    // The mode counts only when flags ask for the file to be created; the one caller here opens an
    // existing file for reading.
    const int fd = ::open(path.c_str(), flags, 0600);
    // With LOCK_NB a file locked by another process fails here at once instead of holding up the
    // caller.
    if (fd < 0 || ::flock(fd, lock | LOCK_NB) != 0) {
        // The error is saved before close, which may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        trace.MsgOut("Failed to access file <%s>.  Error <%d, %d>.", shown, 1, error);
        *status = KPXSQL_FILE_FAILED;
        *osError = error;
        return -1;
    }
    // The caller owns the descriptor, and closing it also gives up the lock.
    return fd;
}

// Runs transfer(buffer) on the caller's buffer, or on one of its own of
// *blockSize bytes (kPiece when none is asked for), which goes after it;
// 0 when the buffer cannot be had.
template <class Transfer>
int WithBlockBuffer(CMsgOut& trace, char* buffer, long* blockSize, Transfer transfer)
{
    // A request of 65536 stays 65536, while 0 or a negative one becomes 4096. A caller that passes
    // its own buffer but no block size must therefore provide at least 4096 bytes.
    const long block = *blockSize >= 1 ? *blockSize : kPiece;
    char* own = nullptr;
    int result = 0;
    try {
        if (!buffer) {
            trace.MsgOut("Allocating <%d> buffer", int(block));
            own = new char[size_t(block)];
            buffer = own;
        }
        *blockSize = block;
        // The block size travels in through *blockSize, and the transfer replaces it with the
        // number of bytes it moved.
        result = transfer(buffer);
    } catch (...) {
        // An exception from the allocation or the transfer ends here as a plain failure, so the
        // buffer is still freed and the caller still gets to close or discard its file.
        result = 0;
    }
    // Only the buffer allocated here is freed; own stays null when the caller supplied one, and
    // deleting null does nothing.
    delete[] own;
    return result;
}

}  // namespace

// A return of 1 means that the query ran, not that a row was found: without a matching row the
// length stays 0. When several rows match, the length of the last one remains.
int CKPXSQLTable::QueryBlobLength(CDBConnection* c, int column, const char* where, long* length)
{
    *length = 0;
    CString text;
    text.Format("SELECT datalength(%s) FROM %s %s", GetColumnName(0, column), GetTableName(0), where ? where : "");
    if (Send(c, text) != 1)
        return 0;
    int32_t value = 0;
    c->Bind(1, 3, 4, reinterpret_cast<unsigned char*>(&value));
    while (c->GetNextRow() == -1)
        *length = value;
    c->Cancel();
    return 1;
}

// The result is null both for an empty value and for a failure, so only size tells them apart: 0
// is empty, -1 is failed. A non-null result comes from malloc and belongs to the caller, who
// releases it with free.
void* CKPXSQLTable::ReadBLOB(CDBConnection* c, const char* where, long, long* size)
{
    // A failure says so in size: the caller must not take it for an empty
    // value (and store over the one it could not read).
    if (size)
        *size = -1;
    const int column = FindBLOBIndex(0);
    if (column < 0 || !Usable(c))
        return nullptr;
    long length = 0;
    if (!QueryBlobLength(c, column, where, &length))
        return nullptr;
    if (length < 1) {
        if (size)
            *size = 0;
        return nullptr;
    }
    CString text;
    text.Format("SET TEXTSIZE %ld", kReadTextSize);
    c->Cancel();
    // The outcome isn't checked: if the limit stayed too low, the value would arrive short and the
    // comparison with length below would reject it.
    if (c->Cmd(text) && c->SQLExec() == 1)
        c->Results();
    c->Cancel();
    text.Format("SELECT %s FROM %s %s", GetColumnName(0, column), GetTableName(0), where ? where : "");
    if (!c->Cmd(text) || c->SQLExec() != 1) {
        c->Cancel();
        return nullptr;
    }
    c->Results();
    // For a length of 10000 this gives (2 + 2) * 4096 = 16384 bytes. At least one whole piece is
    // spare, so a value that has grown since its length was asked reads past length and is
    // noticed.
    const size_t capacity = (size_t(length) / kPiece + 2) * kPiece;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer) {
        c->Cancel();
        return nullptr;
    }
    size_t total = 0;
    while (total < capacity) {
        const long room = long(std::min<size_t>(size_t(kPiece), capacity - total));
        const long n = c->ReadText(buffer + total, room);
        // Zero is the end of the value and a negative number a channel status. Both stop the loop,
        // and the byte count decides afterwards whether the value is complete.
        if (n <= 0)
            break;
        total += size_t(std::min(n, room));
    }
    c->Cancel();
    // Fewer or more bytes than the value holds: the read failed on the way
    // (or the value changed under it); no part of it passes for the value.
    if (total != size_t(length)) {
        std::free(buffer);
        return nullptr;
    }
    if (size)
        *size = long(total);
    return buffer;
}

void* CKPXSQLTable::ReadBLOB(CDBConnection* c, long unused, long* size)
{
    // This is set here as well because the return for an empty where never reaches the other
    // overload.
    if (size)
        *size = -1;
    if (m_where.IsEmpty())
        return nullptr;
    return ReadBLOB(c, m_where, unused, size);
}

// The selecting connection fetches the rows that where matches, and for each one the writing
// connection stores the same data through that row's text pointer. The first failed write ends the
// loop, leaving earlier rows written. A size of 0 may come with null data; a negative size is
// refused.
int CKPXSQLTable::WriteBLOB(CDBConnection* selecting, CDBConnection* writing, const char* where, const void* data,
                            long size)
{
    const int column = FindBLOBIndex(0);
    if (column < 0 || !Usable(selecting) || !Usable(writing) || size < 0 || (size > 0 && !data))
        return 0;
    CString text;
    text.Format("SET TEXTSIZE %ld", kWriteTextSize);
    if (Send(writing, text) != 1)
        return 0;
    text.Format("SELECT %s FROM %s ", GetColumnName(0, column), GetTableName(0));
    selecting->Cancel();
    // The two Cmd calls build one statement; the blank that ends the first text separates the
    // table name from the where clause.
    if (!selecting->Cmd(text) || !selecting->Cmd(where ? where : "") || selecting->ExecuteAndGetResults() != 1)
        return 0;
    selecting->SetRowCacheSize(1);
    CString object;
    object.Format("%s.%s", GetTableName(0), GetColumnName(0, column));
    int result = 0;
    int rows = 0;
    // An empty value is written as one byte-less piece.
    static unsigned char none = 0;
    // An empty value still needs a non-null pointer, because WriteText with null data announces a
    // size whose bytes follow later, as WriteBlobByBlock uses it.
    auto* bytes = size > 0 ? static_cast<unsigned char*>(const_cast<void*>(data)) : &none;
    while (selecting->GetNextRow() == -1) {
        ++rows;
        writing->Cancel();
        result = writing->WriteText(selecting, object, 1, 16, 1, 1, size, bytes);
        if (result != 1)
            break;
    }
    // The cancels clear the connections' errors: a failed write keeps its own.
    const long writeError = writing->GetLastConnectionError();
    const long selectError = selecting->GetLastConnectionError();
    writing->Cancel();
    selecting->Cancel();
    if (rows > 0 && result != 1) {
        writing->SetLastConnectionError(writeError);
        selecting->SetLastConnectionError(selectError);
    }
    // No row selected: nothing was written, and that must not look saved.
    return rows > 0 && result == 1 ? 1 : 0;
}

int CKPXSQLTable::WriteBLOB(CDBConnection* selecting, CDBConnection* writing, const void* data, long size)
{
    // Without a where clause the statement would select every row of the table and overwrite each
    // image.
    if (m_where.IsEmpty())
        return 0;
    return WriteBLOB(selecting, writing, m_where, data, size);
}

// A table without an image column counts as success with size 0. An empty where or an unusable
// connection returns 0 and leaves *size as it was.
int CKPXSQLTable::GetBlobSize(CDBConnection* c, long* size)
{
    if (!size)
        return 0;
    const int column = FindBLOBIndex(0);
    if (column < 0) {
        *size = 0;
        return 1;
    }
    if (m_where.IsEmpty() || !Usable(c))
        return 0;
    long length = 0;
    const int result = QueryBlobLength(c, column, m_where, &length);
    *size = length >= 0 ? length : 0;
    return result;
}

// Copies the image of the current where clause to fd. On entry *blockSize is the size of buffer
// and must be at least 1; on return it is the number of bytes written to the file. With full
// blocks of 4096, a value of 10000 bytes goes out as 4096, 4096 and 1808.
int CKPXSQLTable::ReadBlobByBlock(int fd, CDBConnection* c, char* buffer, long* blockSize, long* status)
{
    const long block = *blockSize;
    *blockSize = 0;
    const int column = FindBLOBIndex(0);
    if (column < 0) {
        *status = KPXSQL_NO_IMAGE;
        return 0;
    }
    if (m_where.IsEmpty()) {
        *status = KPXSQL_NO_WHERE;
        return 0;
    }
    long length = 0;
    if (!QueryBlobLength(c, column, m_where, &length)) {
        *status = KPXSQL_STEP_FAILED;
        return 0;
    }
    if (length < 0)
        return 0;
    CString text;
    text.Format("SET TEXTSIZE %ld", kReadTextSize);
    if (Send(c, text) != 1) {
        *status = KPXSQL_STEP_FAILED;
        return 0;
    }
    text.Format("SELECT %s FROM %s %s", GetColumnName(0, column), GetTableName(0), static_cast<const char*>(m_where));
    if (Send(c, text) != 1) {
        *status = KPXSQL_STEP_FAILED;
        return 0;
    }
    long total = 0;
    for (;;) {
        const long n = c->ReadText(buffer, block);
        if (n <= 0)
            break;
        const long got = std::min(n, block);
        if (!WriteAll(fd, buffer, size_t(got))) {
            *status = KPXSQL_FILE_FAILED;
            // The rest of the value is abandoned, and the total reported leaves out the block that
            // failed.
            c->Cancel();
            *blockSize = total;
            return 0;
        }
        total += got;
    }
    c->Cancel();
    *blockSize = total;
    return 1;
}

// Stores the whole file in each row the where clause selects. For each row the size is announced
// first, the bytes follow in blocks through MoreText, and a closing SQLok completes the value. The
// result stays 0 when no row is selected. On entry *blockSize is the size of buffer, on return the
// bytes sent for the last row reached.
int CKPXSQLTable::WriteBlobByBlock(int fd, CDBConnection* selecting, CDBConnection* writing, char* buffer,
                                   long* blockSize, long* status)
{
    const long block = *blockSize;
    *blockSize = 0;
    const int column = FindBLOBIndex(0);
    if (column < 0) {
        *status = KPXSQL_NO_IMAGE;
        return 0;
    }
    if (m_where.IsEmpty()) {
        *status = KPXSQL_NO_WHERE;
        return 0;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *status = KPXSQL_FILE_FAILED;
        return 0;
    }
    const long fileLength = long(st.st_size);
    CString text;
    text.Format("SET TEXTSIZE %ld", kWriteTextSize);
    if (Send(writing, text) != 1) {
        *status = KPXSQL_STEP_FAILED;
        return 0;
    }
    text.Format("SELECT %s FROM %s ", GetColumnName(0, column), GetTableName(0));
    selecting->Cancel();
    if (!selecting->Cmd(text) || !selecting->Cmd(m_where) || selecting->ExecuteAndGetResults() != 1) {
        *status = KPXSQL_STEP_FAILED;
        return 0;
    }
    selecting->SetRowCacheSize(1);
    CString object;
    object.Format("%s.%s", GetTableName(0), GetColumnName(0, column));
    int result = 0;
    long total = 0;
    while (selecting->GetNextRow() == -1) {
        writing->Cancel();
        // Null data makes this an announcement of fileLength bytes only.
        result = writing->WriteText(selecting, object, 1, 16, 1, 1, fileLength, nullptr);
        if (result != 1) {
            *status = KPXSQL_STEP_FAILED;
            break;
        }
        // The announcement is confirmed and its results taken before the first piece is sent.
        writing->SQLok();
        if (writing->Results() == 1)
            writing->Results();
        // The previous row left the file at its end, so each row starts again from the first byte.
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            *status = KPXSQL_FILE_FAILED;
            result = 0;
            break;
        }
        // The count restarts too, since it also decides when the current row has had the whole
        // file.
        total = 0;
        while (total < fileLength) {
            const ssize_t n = ::read(fd, buffer, size_t(std::min(block, fileLength - total)));
            // A read interrupted by a signal moved nothing and is simply repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (writing->MoreText(long(n), reinterpret_cast<unsigned char*>(buffer)) != 1) {
                *status = KPXSQL_STEP_FAILED;
                result = 0;
                break;
            }
            total += long(n);
        }
        if (result != 1)
            break;
        // This ends the value after its last piece; a remote session sends the gathered pieces to
        // the server only at this point.
        result = writing->SQLok();
        if (result != 1) {
            *status = KPXSQL_STEP_FAILED;
            break;
        }
        // Results are taken until 2 reports that there are no more or 0 reports a failure; any
        // other code, such as 1 for a result, keeps the loop going.
        for (int r = writing->Results();; r = writing->Results()) {
            if (r == 2) {
                result = 1;
                break;
            }
            if (r == 0) {
                result = 0;
                *status = KPXSQL_STEP_FAILED;
                break;
            }
        }
        if (result != 1)
            break;
    }
    writing->Cancel();
    selecting->Cancel();
    *blockSize = total;
    return result;
}

int CKPXSQLTable::ReadBLOB(const char* fileName, CDBConnection* c, char* buffer, long* blockSize, long* status,
                           long* osError)
{
    long localStatus = 0, localError = 0, localBlock = 0;
    // Pointers the caller left out are aimed at locals, so the code below can store through them
    // without testing. A missing block size thus starts as 0 and selects the default.
    status = status ? status : &localStatus;
    osError = osError ? osError : &localError;
    blockSize = blockSize ? blockSize : &localBlock;
    MsgOut("ReadBlob+");
    *status = 0;
    *osError = 0;
    if (!fileName || !*fileName || !Usable(c)) {
        *status = KPXSQL_FILE_FAILED;
        return 0;
    }
    // Written beside the target and renamed over it once complete, so that
    // the file is the old one or the new one, never a torn one.
    ReplacementFile part(fileName, 0600, false);
    if (const int error = part.Open()) {
        MsgOut("Failed to access file <%s>.  Error <%d, %d>.", fileName, 1, error);
        *status = KPXSQL_FILE_FAILED;
        *osError = error;
        return 0;
    }
    int result = WithBlockBuffer(*this, buffer, blockSize,
                                 [&](char* block) { return ReadBlobByBlock(part.fd(), c, block, blockSize, status); });
    // The new file takes the target's place only after a complete transfer; on a failure Commit
    // isn't called.
    if (result == 1) {
        if (const int error = part.Commit()) {
            *osError = error;
            *status = KPXSQL_FILE_FAILED;
            result = 0;
        }
    }
    MsgOut("ReadBlob (%d, %d, %d)-", result, int(*status), int(*osError));
    return result;
}

int CKPXSQLTable::WriteBLOB(const char* fileName, CDBConnection* selecting, CDBConnection* writing, char* buffer,
                            long* blockSize, long* status, long* osError)
{
    long localStatus = 0, localError = 0, localBlock = 0;
    status = status ? status : &localStatus;
    osError = osError ? osError : &localError;
    blockSize = blockSize ? blockSize : &localBlock;
    MsgOut("WriteBlob+");
    *status = 0;
    *osError = 0;
    if (!fileName || !*fileName || !Usable(selecting) || !Usable(writing)) {
        *status = KPXSQL_FILE_FAILED;
        return 0;
    }
    // A shared lock lets several uploads read the file together, while a program that takes an
    // exclusive lock is kept out until the descriptor is closed.
    const int fd = OpenLocked(*this, fileName, fileName, O_RDONLY | O_CLOEXEC, LOCK_SH, status, osError);
    if (fd < 0)
        return 0;
    const int result = WithBlockBuffer(*this, buffer, blockSize, [&](char* block) {
        return WriteBlobByBlock(fd, selecting, writing, block, blockSize, status);
    });
    ::close(fd);
    MsgOut("WriteBlob (%d, %d, %d)-", result, int(*status), int(*osError));
    return result;
}
