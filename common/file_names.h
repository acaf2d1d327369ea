// Taking paths apart: CFileName splits a path into drive, directory, name and
// extension, and the KPXDN_ path helpers cut a full path at its last
// separator.  Both the backslash and the forward slash separate path
// elements, so that the server's Windows paths and local POSIX paths split
// alike.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

class ZAV_API CFileName {
public:
    CFileName() = default;
    CFileName(const char* path);
    CFileName(const CFileName&) = default;
    CFileName& operator=(const CFileName&) = default;
    ~CFileName() = default;

    // Stores the path and splits it; a path ending in a separator has an
    // empty file name.
    void SetPath(const char* path);

    const char* GetFileName() const { return m_fileName; }
    const char* GetFilePath() const { return m_filePath; }
    const char* GetFileNameWithoutExtention() const { return m_nameWithoutExtension; }
    const char* GetFilePathWithoutDrive() const { return m_directory; }
    const char* GetExtention() const { return m_extension; }
    const char* GetFullPath() const { return m_fullPath; }
    const char* GetDrive() const { return m_drive; }

private:
    CString m_fullPath;             // the path as given
    CString m_extension;            // with its leading point, "" when none
    CString m_fileName;             // name and extension
    CString m_filePath;             // drive and directory, ending in a separator
    CString m_nameWithoutExtension; // name alone
    CString m_drive;                // "C:" or ""
    CString m_directory;            // directory without the drive, ending in a separator
};

// The text after the last separator, or when there is none after the last
// colon; a bare name (neither) is returned whole.
ZAV_API CString KPXDN_GetFileNameFromFullPath(CString& path);

// The text before the last separator (without it); when there is none, the
// text up to and including the last colon; "" when neither.
ZAV_API CString KPXDN_GetPathFromFullFileName(CString& path);

// True for the characters that separate path elements: '\' and '/'.
inline bool IsPathSeparator(char ch) { return ch == '\\' || ch == '/'; }

// True for a name from outside (the server, a database row) that may become
// one element of a local path: not empty, no '\' or '/', no "..", no
// leading '-'.
ZAV_API bool IsPlainFileName(const char* name);
