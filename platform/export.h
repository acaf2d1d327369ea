// Symbol visibility.  Every library is built with hidden visibility; what a
// library offers to programs is marked ZAV_API.
#pragma once

#define ZAV_API __attribute__((visibility("default")))
#define ZAV_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
