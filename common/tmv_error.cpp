// Texts and message boxes of status codes.
#include "common/tmv_error.h"

#include "common/tmv_string.h"
#include "platform/last_error.h"
#include "platform/message_box.h"
#include "platform/system_messages.h"

#include <cstdio>

namespace {
// Guards the index -code into KVErrors: codes run downward from 0, so with N rows the valid ones
// are 0 to -(N-1). Positive codes belong to the system and have no row.
bool HasRow(int code) { return code <= 0 && code > -KV_ERROR_ROWS; }

UINT StyleOfSeverity(int severity)
{
    switch (severity) {
    case 0: return MB_TASKMODAL | MB_ICONINFORMATION;
    case 1: return MB_TASKMODAL | MB_ICONEXCLAMATION;
    case 2: return MB_TASKMODAL | MB_ICONSTOP;
    // A severity outside 0 to 2 gets a plain box with no icon and no task-modal flag.
    default: return MB_OK;
    }
}
} // namespace

// Chooses the source by the code: the table for codes with a row, a fixed note for other negative
// codes, and the system's text for positive ones.
CString CTMVError::GetErrorMessage(int code)
{
    CString text;
    if (HasRow(code)) {
        text = CTMVString(KVErrors[-code].messageId, 1);
    } else if (code <= 0) {
        text.Format("Unknown ZAV error #%d", code);
    } else {
        // Starts empty because GetOSErrorString appends to what it is given.
        CString os;
        GetOSErrorString(static_cast<unsigned long>(code), os);
        text.Format("Windows error %d: %s", code, os.GetString());
    }
    return text;
}

// Both outputs are set on either path, so the callers can pass them uninitialized.
void CTMVError::GetBoxClass(int code, int& captionId, UINT& style)
{
    if (HasRow(code)) {
        captionId = KVErrors[-code].captionId;
        style = StyleOfSeverity(KVErrors[-code].severity);
    } else {
        // Positive codes and codes without a row are shown as errors.
        captionId = IDS_ERROR_CAPTION;
        style = MB_TASKMODAL | MB_ICONSTOP;
    }
}

int CTMVError::MessageBoxA(int textId, int captionId, int style, int textModule, int captionModule)
{
    CTMVString text(textId, textModule);
    CTMVString caption(captionId, captionModule);
    return ShowMessageBox(GetActiveWindow(), text, caption, static_cast<UINT>(style));
}

int CTMVError::MessageBoxA(const char* text, int captionId, int style, int captionModule)
{
    CTMVString caption(captionId, captionModule);
    return ShowMessageBox(GetActiveWindow(), text, caption, static_cast<UINT>(style));
}

void CTMVError::KVErrorBox(int code, const char* format, ...)
{
    CString text = GetErrorMessage(code);
    int captionId;
    UINT style;
    GetBoxClass(code, captionId, style);
    if (format) {
        char addition[KV_FORMAT_ADDITION_LIMIT];
        va_list args;
        va_start(args, format);
        // Writes at most 259 characters and the ending zero, so a longer addition is cut instead
        // of running past the array.
        std::vsnprintf(addition, sizeof addition, format, args);
        va_end(args);
        text += addition;
    }
    CTMVString caption(captionId, 1);
    ShowMessageBox(nullptr, text, caption, style | MB_SETFOREGROUND);
}

void CTMVError::KVErrorBox(int code, int line, const char* file, const char* data)
{
    CString text = GetErrorMessage(code);
    int captionId;
    UINT style;
    GetBoxClass(code, captionId, style);
    // A negative line leaves out the data too, even when data is given.
    if (line >= 0) {
        text.AppendFormat(" [Location: <%s>, line %d]", file ? file : "", line);
        if (data)
            text.AppendFormat(" [Data: %s]", data);
    }
    CTMVString caption(captionId, 1);
    ShowMessageBox(GetActiveWindow(), text, caption, style | MB_SETFOREGROUND);
}

CString& GetOSErrorString(unsigned long code, CString& text)
{
    // unsigned long can be wider than DWORD. A code above 32 bits is treated as having no message,
    // because narrowing it could find the text of a different code.
    const char* message = code <= 0xFFFFFFFFul ? LookupSystemMessage(static_cast<DWORD>(code)) : nullptr;
    if (!message) {
        DWORD failure = GetLastError();
        text.Format("Error message for Error %d not available (Error %d)", static_cast<int>(code),
                    static_cast<int>(failure));
        return text;
    }
    CString clean(message);
    clean.Remove('\n');
    clean.Remove('\r');
    clean.Remove('\t');
    // Appends, while the failure branch above replaces the text; pass an empty string to get the
    // message alone.
    text += clean;
    return text;
}

CString& GetLastOSErrorString(CString& text)
{
    // Taken before the lookup, which can set a new last error. The second GetLastError below then
    // reports why the lookup failed, and the note shows both numbers.
    DWORD code = GetLastError();
    const char* message = LookupSystemMessage(code);
    if (!message) {
        DWORD failure = GetLastError();
        text.Format("Error message for Error %d is not available (Error %d)", static_cast<int>(code),
                    static_cast<int>(failure));
        return text;
    }
    text = message;
    return text;
}

// Returns the pointer it was given, so a null goes in and comes back without any lookup.
CString* GetLastOSErrorStringPointer(CString* text)
{
    if (text)
        GetLastOSErrorString(*text);
    return text;
}

// The caption and text are both loaded by id; the overload below takes ready text and loads just
// the caption.
int CommonMessageBox(int textId, int captionId, int style)
{
    CTMVString text(textId, 1);
    CTMVString caption(captionId, 1);
    return ShowMessageBox(GetActiveWindow(), text, caption, static_cast<UINT>(style));
}

int CommonMessageBox(const char* text, int captionId, int style)
{
    CTMVString caption(captionId, 1);
    return ShowMessageBox(GetActiveWindow(), text, caption, static_cast<UINT>(style));
}
