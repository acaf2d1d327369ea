// CTextFile: a plain text file read and written line by line through a file
// handle.  Lines end in CR LF when written with wrapping; reading takes
// CR LF, a lone LF and a lone CR as line ends.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/file_api.h"

class ZAV_API CTextFile {
public:
    // Read block and the longest line of the original line reader.
    static constexpr int kBlockSize = 1499;

    CTextFile() = default;
    // Copies share the handle: only one of them should close it, so the
    // destructor leaves the handle open and Close releases it.
    CTextFile(const CTextFile&) = default;
    CTextFile& operator=(const CTextFile&) = default;
    ~CTextFile() = default;

    // Opens an existing file with the given access; others may read it
    // meanwhile.  Records its size and stays at its start.  1 or 0.
    int Open(const char* name, unsigned long access);
    // Opens for writing, not shared, with the given creation disposition;
    // records the size and stays at the end, so that writing appends.  1 or 0.
    int Create(const char* name, unsigned long disposition);

    // The next line without its line end; 1, or 0 at the end of the file
    // and on a read failure.  A line of any length is returned whole.
    int ReadLine(CString& line);
    // Appends the rest of the file to `text`, every byte as it stands.
    int ReadEntireFile(CString& text);

    // The wrapping length for writing; 0 writes texts as they stand.
    void SetMaxLineLengthToWrite(int length) { m_maxLineLength = length; }
    // Writes the text (wrapped into CR LF lines when a maximum is set);
    // with `trim` nonzero the caller's text first loses its trailing white
    // space.  1, or 0 when a write failed.
    int WriteLine(CString& text, int trim);
    int WriteLine(const char* text);

    int Close();
    HANDLE GetHandle() const { return m_handle; }
    unsigned long GetError() const { return m_error; }
    int32_t GetSizeAtOpen() const { return m_sizeAtOpen; }

private:
    int WriteBytes(const char* bytes, size_t length);

    int32_t m_sizeAtOpen = 0;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    int m_maxLineLength = 0;
    uint32_t m_error = 0;
};
