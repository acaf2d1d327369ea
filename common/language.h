// The command-line switch that chooses the user-interface language.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <cstddef>

// A "/lang:" switch and the language id it chooses (0: ask the user).
struct LanguageSwitch {
    const char* text;
    uint32_t language;
};

extern const LanguageSwitch g_languageSwitches[];
extern const std::size_t g_languageSwitches_count;

// Looks for the first "/lang:" of the program's command line.  A known
// switch (compared exactly) stores its language id and answers 1; no switch
// or an unknown one answers 0 and leaves the language unchanged.
ZAV_API int ParseCommandLineLanguageArguments(unsigned long* language);

// The same on a given command line.
ZAV_API int ParseLanguageSwitch(const char* commandLine, unsigned long* language);
