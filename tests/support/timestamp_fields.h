// Timestamps a test writes and reads field by field: one made of its fields
// (time, seconds and milliseconds 0 unless given), and its fields as the
// text "yyyy-mm-dd hh:mm:ss".
#pragma once

#include "common/timestamp.h"

#include <cstdint>
#include <cstdio>
#include <string>

inline _qdTIMESTAMP_STRUCT Stamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                                 uint32_t fraction = 0)
{
    _qdTIMESTAMP_STRUCT t{};
    t.year = static_cast<int16_t>(year);
    t.month = static_cast<uint16_t>(month);
    t.day = static_cast<uint16_t>(day);
    t.hour = static_cast<uint16_t>(hour);
    t.minute = static_cast<uint16_t>(minute);
    t.second = static_cast<uint16_t>(second);
    t.fraction = fraction;
    return t;
}

inline std::string StampFields(const _qdTIMESTAMP_STRUCT& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}
