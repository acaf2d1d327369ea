// CTMVString: a CString that can also be built from an id of the string
// tables of the resource chain.
#pragma once

#include "platform/cstring.h"

class ZAV_API CTMVString : public CString {
public:
    CTMVString() = default;
    // Loads the text of `id`; the module selector is accepted and not used.
    CTMVString(int id, int module);
    CTMVString(const CString& text) : CString(text) {}
    CTMVString(const char* text) : CString(text) {}
    CTMVString(char* text) : CString(static_cast<const char*>(text)) {}
    CTMVString(const CTMVString&) = default;
    CTMVString& operator=(const CTMVString&) = default;
    ~CTMVString() = default;

    // Replaces the contents with the text of `id`; 0 (and the contents left
    // as they were) when no table holds it.
    int LoadResString(int id, int module);
    // `head` receives the first n characters; the result is the rest.  On an
    // empty string `head` is left untouched and the result is empty.
    CTMVString LeftEx(CTMVString& head, int n) const;
    // The substring of `count` characters from `start`, empty when `start`
    // is not below the length.
    CTMVString MidEx(int start, int count) const;
};
