// CRemoteDBSession: one server-side database session over the pool's
// remote database channel.  It keeps the session's handle, the command
// text, the list of bound columns and a block of fetched rows, and hands the
// block out one row at a time into the caller's bound buffers.
//
// This is the one place where the channel's status conventions become the
// library's.  The channel answers 0 for success on every call, gives the
// server's error number as Exec's status (DoSERB's first out value) and the
// server's message text through GetErrorInformation (whose number is the
// server's time conversion bias).  The session answers as the database
// library does: SetCommand, Exec, DoSERB, BindData, WriteText, MoreText,
// SQLok and Cancel give 1 for success and 0 for failure; a failed statement
// leaves the server's error number and text as the last error; Results,
// GetNextRow and ReadText pass the channel's codes on.
#pragma once

#include "platform/cobject.h"
#include "platform/cstring.h"
#include "platform/wintypes.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CRemoteDBConnection;

// Whether a statement has an INTO clause of its own (SELECT ... INTO,
// INSERT INTO): the keyword in the text, outside literals, quoted or
// bracketed names and comments, in any case.
bool StatementHasIntoClause(const char* text);

// The length that a bind of length 0 takes from its bind type.
uint32_t DefaultBindLength(uint32_t type);

class CRemoteDBSession : public CObject {
    DECLARE_DYNAMIC(CRemoteDBSession)
public:
    // Status of a DoSERB whose result-set code lies outside 0-3.
    static constexpr long kBadResultCode = -305;
    // The longest row block a fetch may ask for.
    static constexpr uint64_t kMaxBlockBytes = 0x7FFFFFFF;

    explicit CRemoteDBSession(CRemoteDBConnection* channel);
    ~CRemoteDBSession() override;
    CRemoteDBSession(const CRemoteDBSession&) = delete;
    CRemoteDBSession& operator=(const CRemoteDBSession&) = delete;

    int SetCommand(const char* text);
    int Fcmd(const char* format, ...) ZAV_PRINTF(2, 3);
    int Exec();
    // 1 a result, 2 no more results, 3 no more results of a procedure;
    // other values are the channel's.
    long Results();
    // Sets, executes, reads the results and binds in one call: 1 when the
    // statement ran, else 0.  errorFlag becomes 1 when the server refused
    // the statement or the channel failed (the last error then says why).
    int DoSERB(const char* text, unsigned long count, unsigned int* columns, unsigned int* types,
               unsigned int* lengths, unsigned char** buffers, int* errorFlag);
    int BindData(unsigned long count, unsigned int* columns, unsigned int* types, unsigned int* lengths,
                 unsigned char** buffers);
    // -1 a row was copied into the bound buffers, -2 no more rows, 0
    // failure; other values are statuses of the channel.
    long GetNextRow(long rows);
    // The bytes read of the current text value, 0 at its end.
    long ReadText(void* buffer, long size);
    // count characters of the command text from start, and a terminator.
    int DBStrCpy(int start, int count, char* target);
    int WriteText(DWORD otherHandle, const char* object, int p4, unsigned char textPointerLength, int p6, int p7,
                  long size, const char* data);
    int MoreText(long size, const char* data);
    int SQLok();
    int Cancel();
    // Cancels and closes the server session: 1 when closed (or there was
    // nothing to close), 0 when the server refused.
    int Close();
    int StrLen() const { return m_strCommand.GetLength(); }
    unsigned char* TxPtr() { return nullptr; }
    unsigned char* TxTimeStamp() { return nullptr; }
    long RegisterClient(const char* p1, const char* p2, const char* p3, const char* p4, short p5, short p6);
    int ResetHandle();

    DWORD GetHandle() const { return m_dwHandle; }
    void SetHandle(DWORD handle) { m_dwHandle = handle; }
    long GetLastErrorNumber() const { return m_nLastErrorNumber; }
    const char* GetLastErrorText() const { return m_strLastErrorText; }
    // The channel's status of the last call that failed (for instance -334
    // for a text write refused through the tunnel); 0 before any.
    long GetLastChannelStatus() const { return m_nLastChannelStatus; }
    const CString& GetCommand() const { return m_strCommand; }
    // Forgets the channel without a call: its pool is gone.  Every later
    // operation fails (Close answers 1).
    void Detach();

private:
    struct BindRecord {
        uint32_t column;
        uint32_t type;
        uint32_t length;
        unsigned char* buffer;
    };

    // The channel, held while a call runs on it so that Detach waits for
    // the call to end.  Null after Close or Detach.
    struct ChannelUse {
        explicit ChannelUse(CRemoteDBSession& s) : lock(s.m_channelLock), channel(s.m_pChannel) {}
        std::unique_lock<std::mutex> lock;
        CRemoteDBConnection* channel;
    };

    bool RebuildBindList(unsigned long count, unsigned int* columns, unsigned int* types, unsigned int* lengths,
                         unsigned char** buffers);
    void ClearRows();
    // The server's text of the failure just met; number is the failure's
    // own (the channel's status or DoSERB's error word).
    void FetchErrorInformation(CRemoteDBConnection* channel, long number);
    long FetchBlock(CRemoteDBConnection* channel, long rows, uint32_t blockBytes);

    std::mutex m_channelLock;
    CRemoteDBConnection* m_pChannel;
    DWORD m_dwHandle = 0;
    std::mutex m_lock;  // the bind list and the copy of a row
    CString m_strCommand;
    std::vector<unsigned char> m_rowBlock;
    uint32_t m_nRowSize = 0;
    uint32_t m_nCurrentRow = 0;
    uint32_t m_nRowsInBlock = 0;
    int32_t m_nLastFetchStatus = 0;
    std::vector<BindRecord> m_binds;
    int32_t m_nLastErrorNumber = 0;
    CString m_strLastErrorText;
    int32_t m_nLastChannelStatus = 0;
    // A text write announced by its size alone, gathered from its pieces:
    // the channel's WriteText carries the data with it and has no form for
    // "the size now, the data later", so the whole value goes out at SQLok.
    struct PendingTextWrite {
        bool active = false;
        DWORD other = 0;
        std::string object;
        int p4 = 0;
        unsigned char textPointerLength = 0;
        int p6 = 0;
        int p7 = 0;
        long size = 0;
        std::string data;
    };
    PendingTextWrite m_pendingText;
};
