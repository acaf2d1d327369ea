// The command-line switch that chooses the user-interface language.
#include "common/language.h"

#include "platform/command_line.h"

#include <cstring>
#include <string>

// Matches the command line's first "/lang:" word exactly against a table of switches and hands
// back the language id of the row that fits.
int ParseLanguageSwitch(const char* commandLine, unsigned long* language)
{
    if (commandLine == nullptr)
        return 0;
    const char* at = std::strstr(commandLine, "/lang:");
    if (at == nullptr)
        return 0;
    // The word ends at a blank or at the end of the line: "/lang:1 /x" gives "/lang:1", while a
    // tab or a quote would stay part of it.
    const char* end = std::strchr(at, ' ');
    const std::string word = end ? std::string(at, end) : std::string(at);
    for (std::size_t i = 0; i < g_languageSwitches_count; ++i) {
        if (word == g_languageSwitches[i].text) {
            if (language)
                *language = g_languageSwitches[i].language;
            return 1;
        }
    }
    return 0;
}

int ParseCommandLineLanguageArguments(unsigned long* language)
{
    return ParseLanguageSwitch(GetCommandLine(), language);
}
