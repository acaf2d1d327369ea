// Line-by-line text files over the file handle layer.
#include "common/text_file.h"

#include "platform/last_error.h"

#include <cstdio>
#include <string>

// Reads and writes text through one file handle whose file position is the state shared by the
// calls. Open or Create has to succeed before any reading or writing, and Close ends the use; the
// handle is not released otherwise. ReadLine reads ahead in blocks and then moves the position
// back to just after the line it returns, so it can be mixed with ReadEntireFile, which goes on
// from there. Both WriteLine forms end in WriteBytes, with or without wrapping.
int CTextFile::Open(const char* name, unsigned long access)
{
    m_handle = CreateFileA(name, static_cast<DWORD>(access), FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        // The error code is fetched before printf, which could change it.
        m_error = GetLastError();
        std::printf("Failed to open file.  (%d)\n", static_cast<int>(m_error));
        return 0;
    }
    m_sizeAtOpen = static_cast<int32_t>(GetFileSize(m_handle, nullptr));
    return 1;
}

int CTextFile::Create(const char* name, unsigned long disposition)
{
    m_handle = CreateFileA(name, GENERIC_WRITE, 0, nullptr, static_cast<DWORD>(disposition),
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_error = GetLastError();
        std::printf("Failed to create file.  (%d)\n", static_cast<int>(m_error));
        return 0;
    }
    m_sizeAtOpen = static_cast<int32_t>(GetFileSize(m_handle, nullptr));
    // With a disposition that keeps the old content, writing would otherwise start at offset 0 and
    // overwrite it.
    SetFilePointer(m_handle, 0, nullptr, FILE_END);
    return 1;
}

int CTextFile::ReadLine(CString& line)
{
    LONG high = 0;
    const DWORD low = SetFilePointer(m_handle, 0, &high, FILE_CURRENT);
    // 0xFFFFFFFF can also be the valid low half of a large position, so the last error decides
    // whether the call failed.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return 0;
    const int64_t start = (static_cast<int64_t>(high) << 32) | low;

    // Blocks are read until a line end shows or the file ends, so that a
    // line longer than one block comes back whole instead of ending the
    // reading of the file.
    std::string bytes;
    char block[kBlockSize];
    size_t scanned = 0;
    size_t end = std::string::npos;
    bool atEnd = false;
    while (end == std::string::npos && !atEnd) {
        DWORD got = 0;
        if (!ReadFile(m_handle, block, kBlockSize, &got, nullptr))
            return 0;
        if (got == 0) {
            atEnd = true;
            break;
        }
        bytes.append(block, got);
        // The search starts at the bytes just added; the earlier ones are known to hold no line
        // end.
        end = bytes.find_first_of("\r\n", scanned);
        scanned = bytes.size();
    }
    // Nothing was read, so the file is at its end. An empty line does not come here, because its
    // line end is in the buffer.
    if (bytes.empty()) {
        SetFilePointer(m_handle, 0, nullptr, FILE_END);
        return 0;
    }
    // The last line has no line end. The position is already at the end of the file, so no seek is
    // needed.
    if (end == std::string::npos) {
        line = CString(std::move(bytes));
        return 1;
    }

    size_t next = end + 1;
    if (bytes[end] == '\r') {
        // A CR LF pair is one line end, even when the LF lies in the block
        // after the CR.
        if (next == bytes.size()) {
            char after = 0;
            DWORD got = 0;
            // If the byte read here is not an LF, it belongs to the next line, and the seek below
            // gives it back.
            if (ReadFile(m_handle, &after, 1, &got, nullptr) && got == 1 && after == '\n')
                ++next;
        } else if (bytes[next] == '\n') {
            ++next;
        }
    }
    bytes.resize(end);
    line = CString(std::move(bytes));
    // With start 100 and "ab\r\ncd" in the buffer, end is 2 and next is 4, so the next call begins
    // at 104, on "cd".
    const int64_t resume = start + static_cast<int64_t>(next);
    LONG resumeHigh = static_cast<LONG>(resume >> 32);
    SetFilePointer(m_handle, static_cast<LONG>(static_cast<uint32_t>(resume)), &resumeHigh, FILE_BEGIN);
    return 1;
}

int CTextFile::ReadEntireFile(CString& text)
{
    // Zero bytes are kept with the rest: the text holds every byte of the
    // file.
    char block[kBlockSize];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(m_handle, block, kBlockSize, &got, nullptr) || got == 0)
            break;
        text.Append(block, static_cast<int>(got));
    }
    return 1;
}

int CTextFile::WriteBytes(const char* bytes, size_t length)
{
    if (length == 0)
        return 1;
    DWORD written = 0;
    // A write that stores fewer bytes than asked counts as a failure.
    if (!WriteFile(m_handle, bytes, static_cast<DWORD>(length), &written, nullptr) || written != length)
        return 0;
    return 1;
}

int CTextFile::WriteLine(CString& text, int trim)
{
    if (trim)
        text.TrimRight();
    const std::string_view all = text.view();
    // Without a maximum the text goes out unchanged, and no line end is added.
    if (m_maxLineLength <= 0)
        return WriteBytes(all.data(), all.size());

    const size_t max = static_cast<size_t>(m_maxLineLength);
    size_t pos = 0;
    // An empty text still gives one (empty) line.
    do {
        const std::string_view window = all.substr(pos, max);
        // The length 3 is given so that the zero byte belongs to the set; a plain C string would
        // end before it.
        const size_t stop = window.find_first_of(std::string_view("\n\r\0", 3));
        size_t pieceLength;
        size_t resume;
        if (stop != std::string_view::npos) {
            pieceLength = stop;
            resume = pos + stop + 1;
            // The LF is looked for in the whole text, since it may lie just past the window.
            if (window[stop] == '\r' && resume < all.size() && all[resume] == '\n')
                ++resume;
        } else if (all.size() - pos <= max) {
            pieceLength = all.size() - pos;
            resume = all.size();
        } else {
            // Breaks at the last blank in the window and drops that blank. With a maximum of 10,
            // "alpha beta gamma" becomes "alpha" and "beta gamma".
            const size_t blank = window.rfind(' ');
            if (blank != std::string_view::npos) {
                pieceLength = blank;
                resume = pos + blank + 1;
            } else {
                // No blank to break at: the piece is cut at the maximum.
                pieceLength = max;
                resume = pos + max;
            }
        }
        if (!WriteBytes(all.data() + pos, pieceLength) || !WriteBytes("\r\n", 2))
            return 0;
        // Each branch moves at least one character on or reaches the end, so the loop ends.
        pos = resume;
    } while (pos < all.size());
    return 1;
}

int CTextFile::WriteLine(const char* text)
{
    // The other overload trims its argument in place, so it gets a copy.
    CString copy(text);
    return WriteLine(copy, 1);
}

int CTextFile::Close()
{
    CloseHandle(m_handle);
    // Only this object forgets the handle; copies still hold the closed value and must not use it.
    m_handle = INVALID_HANDLE_VALUE;
    return 1;
}
