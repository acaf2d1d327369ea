// Symbol visibility.  Every library is built with hidden visibility; what a
// library offers to programs is marked ZAV_API.
#pragma once

// A library that compiles its own copy of shared sources (Patchwell, the
// watcher) defines ZAV_PRIVATE_COPY: the copies then stay inside it.
#ifdef ZAV_PRIVATE_COPY
#define ZAV_API __attribute__((visibility("hidden")))
#else
#define ZAV_API __attribute__((visibility("default")))
#endif
#define ZAV_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
