// Our program and library file names by the names that the upgrade server,
// the watcher's command line and the upgrade steps use for them
// ("QUILLET.EXE", "portico.dll", "VIGILOB5.EXE"...).  The rows are data
// (common/program_names.tsv); the auto-upgrade client and the watcher
// each compile this file and its generated table into themselves, so it
// depends on nothing but the standard library.  Names compare without
// regard to case (ASCII), as the file names they stand for did.
#pragma once

#include <cstddef>

enum class ProgramKind : int {
    Watcher,      // the upgrade watcher
    Client,       // one of the client programs the watcher moves aside
    ClientDebug,  // a debug build of a client program
    ClientAside,  // a client program moved aside during an upgrade
    Library,      // a shared library of the family
    Installer,    // an installer an upgrade may bring
};

struct ProgramNameRow {
    const char* windowsName;  // the name the upgrade tools were given
    const char* fileName;     // our file's name in the installation folder
    ProgramKind kind;
};

extern const ProgramNameRow g_programNames[];
extern const std::size_t g_programNames_count;

// The row whose upgrade name is `name` (any case), or null.
const ProgramNameRow* FindProgramByWindowsName(const char* name);
// The row whose file name is `name` (any case), or null.
const ProgramNameRow* FindProgramByFileName(const char* name);
// Our file name for an upgrade name, or null when the name is not ours.
const char* ProgramFileName(const char* windowsName);
// The upgrade name of one of our files, or null when it is not ours.
const char* ProgramWindowsName(const char* fileName);
// Whether two names are equal without regard to ASCII case.
bool ProgramNamesEqual(const char* a, const char* b);
