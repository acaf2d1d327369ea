// CRemoteDBSession: the statement operations of one server-side session on
// the remote database channel, with the translation of the channel's
// statuses, the bind list and the row block.
#include "dbclient/remote_db_session.h"

#include "rpc/http_tunnel.h"
#include "rpc/remote_db_bind_lengths.h"
#include "rpc/remote_db_connection.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

IMPLEMENT_DYNAMIC(CRemoteDBSession, CObject)

namespace {

// The channel refuses text operations through the tunnel and on the media
// client type.
constexpr int32_t kTextOperationsRefused = -334;

constexpr DWORD kErrorTextSize = 512;

// A status that the channel itself produced (no binding, a transport or
// tunnel failure, an exception of the run time) rather than the server's
// error number of a statement: the server holds no message for it.
bool IsChannelFailure(long status)
{
    return status < 0 || (status >= 1700 && status <= 1830) || IsInternetError(status);
}

LONG ClampToLong32(long v) { return LONG(std::clamp<long>(v, 0, INT32_MAX)); }

}  // namespace

bool StatementHasIntoClause(const char* text)
{
    if (!text) return false;
    const char* p = text;
    auto isWord = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return std::isalnum(u) || u == '_' || u == '#' || u == '@' || u == '$' || u >= 0x80;
    };
    while (*p) {
        const char c = *p;
        if (c == '\'' || c == '"') {
            // A literal or a quoted name; a doubled quote stays inside.
            for (++p; *p; ++p)
                if (*p == c) {
                    if (p[1] == c) {
                        ++p;
                        continue;
                    }
                    break;
                }
            if (*p) ++p;
        } else if (c == '[') {
            for (++p; *p && *p != ']'; ++p) {
            }
            if (*p) ++p;
        } else if (c == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (c == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else if (isWord(c)) {
            const char* start = p;
            while (*p && isWord(*p)) ++p;
            if (p - start == 4 && strncasecmp(start, "INTO", 4) == 0) return true;
        } else {
            ++p;
        }
    }
    return false;
}

uint32_t DefaultBindLength(uint32_t type) { return zav_remote_db::DefaultBindLength(type); }

CRemoteDBSession::CRemoteDBSession(CRemoteDBConnection* channel) : m_pChannel(channel) {}

CRemoteDBSession::~CRemoteDBSession()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_binds.clear();
        m_rowBlock.clear();
    }
    Close();
    std::lock_guard<std::mutex> lock(m_channelLock);
    m_pChannel = nullptr;
}

void CRemoteDBSession::Detach()
{
    std::lock_guard<std::mutex> lock(m_channelLock);
    m_pChannel = nullptr;
}

void CRemoteDBSession::FetchErrorInformation(CRemoteDBConnection* channel, long number)
{
    m_nLastErrorNumber = int32_t(number);
    m_strLastErrorText.Empty();
    if (IsChannelFailure(number)) return;
    char text[kErrorTextSize] = {};
    LONG bias = 0;
    if (channel->GetErrorInformation(&m_dwHandle, &bias, text, kErrorTextSize) == 0) {
        text[kErrorTextSize - 1] = 0;
        m_strLastErrorText = text;
    }
}

int CRemoteDBSession::SetCommand(const char* text)
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    m_strCommand = text;
    const long status = use.channel->SetCommand(&m_dwHandle, text ? text : "");
    if (status) m_nLastChannelStatus = int32_t(status);
    return status == 0 ? 1 : 0;
}

int CRemoteDBSession::Fcmd(const char* format, ...)
{
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    return SetCommand(text);
}

int CRemoteDBSession::Exec()
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    const long status = use.channel->Exec(&m_dwHandle);
    if (status == 0) return 1;
    m_nLastChannelStatus = int32_t(status);
    FetchErrorInformation(use.channel, status);
    return 0;
}

long CRemoteDBSession::Results()
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    return use.channel->Results(&m_dwHandle);
}

void CRemoteDBSession::ClearRows()
{
    m_rowBlock.clear();
    m_rowBlock.shrink_to_fit();
    m_nRowSize = 0;
    m_nCurrentRow = 0;
    m_nRowsInBlock = 0;
    m_nLastFetchStatus = 0;
}

bool CRemoteDBSession::RebuildBindList(unsigned long count, unsigned int* columns, unsigned int* types,
                                       unsigned int* lengths, unsigned char** buffers)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_binds.clear();
    ClearRows();
    if (count == 0) return true;
    if (!columns || !types || !lengths) return false;
    uint64_t rowSize = 0;
    for (unsigned long i = 0; i < count; ++i) {
        if (lengths[i] == 0) lengths[i] = DefaultBindLength(types[i]);
        rowSize += lengths[i];
        // A row must fit one block of the channel.
        if (rowSize > kMaxBlockBytes) {
            m_binds.clear();
            return false;
        }
        m_binds.push_back({columns[i], types[i], lengths[i], buffers ? buffers[i] : nullptr});
    }
    m_nRowSize = uint32_t(rowSize);
    return true;
}

int CRemoteDBSession::DoSERB(const char* text, unsigned long count, unsigned int* columns, unsigned int* types,
                             unsigned int* lengths, unsigned char** buffers, int* errorFlag)
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    m_strCommand = text;
    // A statement with an INTO clause returns no rows and keeps the list
    // of the statement before it.
    if (!StatementHasIntoClause(text) && !RebuildBindList(count, columns, types, lengths, buffers)) return 0;
    LONG out[4] = {1, 1, 1, 1};
    long status = use.channel->DoSERB(&m_dwHandle, text ? text : "", DWORD(count), columns, types, lengths, &out[0],
                                      &out[1], &out[2], &out[3]);
    if (status != 0) {
        // The call itself failed: the statement did not run.
        m_nLastChannelStatus = int32_t(status);
        FetchErrorInformation(use.channel, status);
        if (errorFlag) *errorFlag = 1;
        return 0;
    }
    if (out[2] == 0) {
        // The server refused the statement: its number is the first word.
        FetchErrorInformation(use.channel, out[0]);
        if (errorFlag) *errorFlag = 1;
        return 0;
    }
    if (out[3] < 0 || out[3] > 3) {
        m_nLastChannelStatus = int32_t(kBadResultCode);
        return 0;
    }
    return 1;
}

int CRemoteDBSession::BindData(unsigned long count, unsigned int* columns, unsigned int* types,
                               unsigned int* lengths, unsigned char** buffers)
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    if (!RebuildBindList(count, columns, types, lengths, buffers)) return 0;
    const long status = use.channel->BindData(&m_dwHandle, DWORD(count), columns, types, lengths);
    if (status) m_nLastChannelStatus = int32_t(status);
    return status == 0 ? 1 : 0;
}

long CRemoteDBSession::FetchBlock(CRemoteDBConnection* channel, long rows, uint32_t blockBytes)
{
    std::fill(m_rowBlock.begin(), m_rowBlock.end(), 0);
    LONG bytes = LONG(blockBytes);
    LONG returned = 0;
    const long status = channel->SelectNextNRows(&m_dwHandle, &bytes, LONG(rows), m_rowBlock.data(), &returned);
    m_nLastFetchStatus = int32_t(status);
    m_nCurrentRow = 0;
    // Never more rows than were asked for and the block holds.
    if (returned < 0 || returned > rows) {
        m_nLastChannelStatus = int32_t(status);
        m_nLastFetchStatus = 0;
        returned = 0;
    }
    m_nRowsInBlock = uint32_t(returned);
    return m_nLastFetchStatus;
}

long CRemoteDBSession::GetNextRow(long rows)
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    if (rows < 1) rows = 1;
    // The block grows with rows x row size; the product must fit a fetch.
    const uint64_t product = uint64_t(m_nRowSize) * uint64_t(rows);
    if (product > kMaxBlockBytes) return 0;
    const uint32_t blockBytes = uint32_t(product);

    bool fetch = false;
    if (m_nCurrentRow == 0) {
        fetch = true;
    } else if (m_nCurrentRow >= m_nRowsInBlock) {
        if (m_nLastFetchStatus == -314) return 0;
        if (m_nLastFetchStatus == -2 || m_nLastFetchStatus == 0) return m_nLastFetchStatus;
        fetch = true;
    }
    if (fetch) {
        // Sized for the row cache in force; a larger cache later in the
        // statement grows the block, never writes past it.
        const size_t need = std::max<size_t>(blockBytes, 4);
        if (m_rowBlock.size() < need) m_rowBlock.resize(need);
        FetchBlock(use.channel, rows, blockBytes);
        if (m_nRowsInBlock == 0) return m_nLastFetchStatus;
    }

    std::lock_guard<std::mutex> lock(m_lock);
    size_t at = size_t(m_nCurrentRow) * m_nRowSize;
    for (const BindRecord& b : m_binds) {
        if (b.buffer && at + b.length <= m_rowBlock.size()) std::memcpy(b.buffer, m_rowBlock.data() + at, b.length);
        at += b.length;
    }
    ++m_nCurrentRow;
    return -1;
}

long CRemoteDBSession::ReadText(void* buffer, long size)
{
    ChannelUse use(*this);
    if (!use.channel || !buffer) return 0;
    LONG room = ClampToLong32(size);
    const long result = use.channel->ReadText(&m_dwHandle, &room, static_cast<unsigned char*>(buffer));
    // The server answers the bytes it read, and says so in the length too; a
    // positive result that is not that count is the call's own failure (an
    // RPC status), never bytes.
    if (result > 0 && result != long(room)) return -1;
    return result;
}

int CRemoteDBSession::DBStrCpy(int start, int count, char* target)
{
    if (!target) return -1;
    const CString piece = m_strCommand.Mid(std::max(start, 0), std::max(count, 0));
    std::memcpy(target, piece.GetString(), size_t(piece.GetLength()) + 1);
    return 0;
}

int CRemoteDBSession::WriteText(DWORD otherHandle, const char* object, int p4, unsigned char textPointerLength,
                                int p6, int p7, long size, const char* data)
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    m_pendingText = PendingTextWrite{};
    if (!data && size > 0) {
        // The size first, the pieces after it: kept here until they are all in.
        if (use.channel->UseHttp() || use.channel->GetClientType() == CClientRpcConnection::CLIENT_TYPE_MEDIA) {
            m_nLastChannelStatus = kTextOperationsRefused;
            return 0;
        }
        m_pendingText.active = true;
        m_pendingText.other = otherHandle;
        m_pendingText.object = object ? object : "";
        m_pendingText.p4 = p4;
        m_pendingText.textPointerLength = textPointerLength;
        m_pendingText.p6 = p6;
        m_pendingText.p7 = p7;
        m_pendingText.size = size;
        return 1;
    }
    DWORD other = otherHandle;
    const long status = use.channel->WriteText(&m_dwHandle, &other, object ? object : "", p4, textPointerLength, p6,
                                               p7, ClampToLong32(size), data);
    if (status) m_nLastChannelStatus = int32_t(status);
    return status == 0 ? 1 : 0;
}

int CRemoteDBSession::MoreText(long size, const char* data)
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    if (m_pendingText.active) {
        if (size < 0 || (size > 0 && !data) ||
            size_t(size) > size_t(m_pendingText.size) - m_pendingText.data.size()) {
            // More than the write announced, or no data: the write is over.
            m_pendingText = PendingTextWrite{};
            m_nLastChannelStatus = int32_t(ERROR_INVALID_PARAMETER);
            return 0;
        }
        m_pendingText.data.append(data ? data : "", size_t(size));
        return 1;
    }
    const long status = use.channel->MoreText(&m_dwHandle, ClampToLong32(size), data);
    if (status) m_nLastChannelStatus = int32_t(status);
    return status == 0 ? 1 : 0;
}

int CRemoteDBSession::SQLok()
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    if (m_pendingText.active) {
        // Before the pieces have come, SQLok only acknowledges the start.
        if (m_pendingText.data.empty()) return 1;
        PendingTextWrite write = std::move(m_pendingText);
        m_pendingText = PendingTextWrite{};
        if (write.data.size() != size_t(write.size)) {
            // The write ended before the size it announced: nothing is sent.
            m_nLastChannelStatus = int32_t(ERROR_INVALID_PARAMETER);
            return 0;
        }
        DWORD other = write.other;
        long status = use.channel->WriteText(&m_dwHandle, &other, write.object.c_str(), write.p4,
                                             write.textPointerLength, write.p6, write.p7, ClampToLong32(write.size),
                                             write.data.data());
        if (status == 0) status = use.channel->SQLok(&m_dwHandle);
        if (status) m_nLastChannelStatus = int32_t(status);
        return status == 0 ? 1 : 0;
    }
    const long status = use.channel->SQLok(&m_dwHandle);
    if (status) m_nLastChannelStatus = int32_t(status);
    return status == 0 ? 1 : 0;
}

int CRemoteDBSession::Cancel()
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    m_pendingText = PendingTextWrite{};
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_binds.clear();
        ClearRows();
    }
    // A session the server never opened has nothing to cancel.
    if (m_dwHandle == 0) return 1;
    const long status = use.channel->Cancel(&m_dwHandle);
    if (status) m_nLastChannelStatus = int32_t(status);
    return status == 0 ? 1 : 0;
}

int CRemoteDBSession::Close()
{
    {
        ChannelUse use(*this);
        if (!use.channel) return 1;
    }
    Cancel();
    ChannelUse use(*this);
    if (!use.channel) return 1;
    if (m_dwHandle != 0) {
        const long status = use.channel->CloseConnection(&m_dwHandle);
        if (status != 0) {
            m_nLastChannelStatus = int32_t(status);
            return 0;
        }
    }
    m_pChannel = nullptr;
    m_dwHandle = 0;
    std::lock_guard<std::mutex> lock(m_lock);
    ClearRows();
    return 1;
}

long CRemoteDBSession::RegisterClient(const char* p1, const char* p2, const char* p3, const char* p4, short p5,
                                      short p6)
{
    ChannelUse use(*this);
    if (!use.channel) return 0;
    return use.channel->RegisterClient(p1, p2, p3, p4, p5, p6);
}

int CRemoteDBSession::ResetHandle()
{
    m_dwHandle = 0;
    return 1;
}
