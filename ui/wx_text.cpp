// Conversion between Windows-1252 and the toolkit's strings, through UTF-8.
#include "ui/wx_text.h"

#include "platform/codepage.h"

// Text crosses between Windows-1252 bytes and toolkit strings with UTF-8 as the middle step in
// both directions; a null pointer counts as empty text.
wxString WxText(const char* text)
{
    return wxString::FromUTF8(Utf8From1252(text ? text : ""));
}

CString TextFromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return CString(Cp1252FromUtf8(std::string_view(utf8.data(), utf8.length())));
}

CString CodePageRefusal(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const uint32_t code = FirstCodePointWithout1252Form(std::string_view(utf8.data(), utf8.length()));
    // Zero means every character fits: the euro sign passes, while U+4E2D goes on to the message.
    if (code == 0) return CString();
    CString message;
    message.Format("The character U+%04X cannot be stored: the text may hold only the characters of the "
                   "Windows-1252 code page.  Please remove it.",
                   unsigned(code));
    return message;
}
