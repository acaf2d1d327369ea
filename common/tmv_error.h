// Status codes as text and as message boxes: CTMVError's static members and
// the free functions that give the system's texts of Windows codes.
#pragma once

#include "common/kv_errors.h"
#include "platform/cstring.h"

constexpr int IDS_ERROR_CAPTION = 25198;      // "Error"
constexpr int IDS_INFORMATION_CAPTION = 25201;  // "Information"
constexpr int KV_FORMAT_ADDITION_LIMIT = 260; // a formatted addition stays below this

class ZAV_API CTMVError {
public:
    CTMVError() = default;
    ~CTMVError() = default;
    CTMVError(const CTMVError&) = default;
    CTMVError& operator=(const CTMVError&) = default;

    static CString GetErrorMessage(int code);

    // Boxes owned by the calling thread's active window; module selectors are
    // not used.
    static int MessageBoxA(int textId, int captionId, int style, int textModule, int captionModule);
    static int MessageBoxA(const char* text, int captionId, int style, int captionModule);

    // Error box for a code, with an optional formatted addition (cut below
    // 260 characters) appended directly to the code's text; no owner window.
    static void KVErrorBox(int code, const char* format, ...) ZAV_PRINTF(2, 3);
    // Error box for a code with the caller's location and data appended when
    // `line` is 0 or more; owned by the active window.
    static void KVErrorBox(int code, int line, const char* file, const char* data);

    // The caption id and the message-box style of a code's box.
    static void GetBoxClass(int code, int& captionId, UINT& style);
};

// Appends the system's text of `code` with line feeds, carriage returns and
// tabs removed; without one, sets the text to a note that names both codes.
ZAV_API CString& GetOSErrorString(unsigned long code, CString& text);
// Replaces the text with the system's text of the thread's last error, line
// ends kept.
ZAV_API CString& GetLastOSErrorString(CString& text);
ZAV_API CString* GetLastOSErrorStringPointer(CString* text);

ZAV_API int CommonMessageBox(int textId, int captionId, int style);
ZAV_API int CommonMessageBox(const char* text, int captionId, int style);
