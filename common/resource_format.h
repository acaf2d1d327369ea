// Fills the placeholders of a string-table text without handing the text to
// printf: each "%s" or "%d" takes the next argument in order, "%%" is a
// percent sign, anything else stays as it stands (platform/placeholder_fill.h).
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

#include <initializer_list>

ZAV_API CString FillResourceText(const CString& pattern, std::initializer_list<CString> args);
// The text of a string id, filled.
ZAV_API CString FormatStringId(int id, std::initializer_list<CString> args);
ZAV_API CString NumberText(long value);
