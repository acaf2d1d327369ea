// Look-ups in the table of our program file names (common/program_names.h).
// The table is short, so a walk over it is all a look-up needs.
#include "common/program_names.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

template <typename Field> const ProgramNameRow* FindBy(const char* name, Field field)
{
    if (!name) return nullptr;
    for (std::size_t i = 0; i < g_programNames_count; ++i)
        if (ProgramNamesEqual(g_programNames[i].*field, name)) return &g_programNames[i];
    return nullptr;
}

} // namespace

bool ProgramNamesEqual(const char* a, const char* b)
{
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return *a == *b;
}

const ProgramNameRow* FindProgramByWindowsName(const char* name)
{
    return FindBy(name, &ProgramNameRow::windowsName);
}

const ProgramNameRow* FindProgramByFileName(const char* name)
{
    return FindBy(name, &ProgramNameRow::fileName);
}

const char* ProgramFileName(const char* windowsName)
{
    const ProgramNameRow* row = FindProgramByWindowsName(windowsName);
    return row ? row->fileName : nullptr;
}

const char* ProgramWindowsName(const char* fileName)
{
    const ProgramNameRow* row = FindProgramByFileName(fileName);
    return row ? row->windowsName : nullptr;
}
