// The program files that the package chain looks for, by the names the
// upgrade server and the watcher use, and their file names here.
#pragma once

#include <string>

namespace patchwell {

// The file name of a program or library of the family in the client folder.
std::string ProgramFile(const char* windowsName);

// The watcher's program file and the entry that names it in a file list.
constexpr const char* kWatcherName = "VIGILOB5.EXE";
// The framework and common libraries the hotfix step looks at, and the
// file versions that ask for it.
constexpr const char* kFrameworkLibrary = "portico.dll";
constexpr const char* kCommonLibrary = "zavcommon.dll";
constexpr const char* kHotfixFrameworkVersion = "80.4.1626";
constexpr const char* kHotfixCommonVersion = "80.4.1628";
// The sibling client (release and debug build) and its speech-recognition
// edition, whose extras the client package pulls.
constexpr const char* kSiblingClientFiles[] = {"BRISA.EXE", "BRISAD.EXE"};
constexpr const char* kSiblingSRClientFiles[] = {"BRISASR.EXE", "BRISASRD.EXE"};

}  // namespace patchwell
