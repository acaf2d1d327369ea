// The one filler of "%s"/"%d" places in a text that is never handed to
// printf (string-table texts, the watcher's own messages): each "%s" or
// "%d" takes the next value in order, and none once the values are used up;
// "%%" is a percent sign; every other character, "%" included, stays as it
// stands.  Values are put in as they are, never read as formats.
#pragma once

#include "platform/export.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

ZAV_API std::string FillPlaceholders(std::string_view pattern, std::span<const std::string_view> values);

inline std::string FillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    return FillPlaceholders(pattern, std::span<const std::string_view>(values.begin(), values.size()));
}
