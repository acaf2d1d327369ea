// CZAVParser: splits one delimited line into fields (the job-list program
// splits its comma-separated lists with it).
#pragma once

#include "platform/cstring.h"
#include "platform/cstringarray.h"
#include "platform/export.h"

class ZAV_API CZAVParser {
public:
    CZAVParser() = default;
    ~CZAVParser() = default;
    CZAVParser(const CZAVParser&) = default;
    CZAVParser& operator=(const CZAVParser&) { return *this; }

    // Appends the fields of `line` to `fields` and returns how many were
    // appended.  Leading white space of the line is dropped once; any one of
    // the `separators` characters ends a field; two separators in a row give
    // an empty field, a separator at the end gives no empty last field, and
    // blanks inside and around fields are kept.
    static long ParseLine(CStringArray& fields, const char* line, const char* separators);
};
