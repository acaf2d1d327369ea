// The shell's verbs on files and web addresses ("Play" a .WAV, "Open" a
// .TXT, "Print" a file, "open" an http or https address), looked up in the
// association table of the registry under HKEY_CLASSES_ROOT:
//   .EXT\shell\VERB\command, then *\shell\VERB\command for any file;
//   http\shell\open\command and https\shell\open\command for addresses;
// each a command line whose program is an absolute path and whose "%1"
// stands for the file.  The command is split
// into an argument vector here, with the file put in as one argument
// (made absolute, so it can never read as an option), and started as a
// child process (platform/process.h): no shell ever reads it, and a
// program is never looked up on the search path.
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

#include <string>
#include <vector>

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x40;
constexpr DWORD SE_ERR_FNF = 2;
constexpr DWORD SE_ERR_PNF = 3;
constexpr DWORD SE_ERR_ACCESSDENIED = 5;
constexpr DWORD SE_ERR_NOASSOC = 31;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

struct SHELLEXECUTEINFOA {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    const char* lpVerb;        // null: "open"
    const char* lpFile;        // the file or web address
    const char* lpParameters;  // not used: a document's verb takes the file only
    const char* lpDirectory;   // the folder the program runs in; null: the current one
    int nShow;                 // not used: the program opens its own window
    HINSTANCE hInstApp;        // 33 on success, else the SE_ERR_ code
    void* lpIDList;
    const char* lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;  // with SEE_MASK_NOCLOSEPROCESS: the started program, to wait on
};

// The argument vector that the verb would start for `file`: 0, or
// ERROR_NO_ASSOCIATION when the table has no command for it,
// ERROR_BAD_PATHNAME when the command's program is not an absolute path,
// ERROR_INVALID_PARAMETER for an empty file or an address that is not
// http or https.
ZAV_API DWORD ShellVerbCommand(const char* verb, const char* file, std::vector<std::string>* argv);

// Starts the verb's program.  With SEE_MASK_NOCLOSEPROCESS the child is
// waited by the caller through hProcess (closed with CloseHandle);
// otherwise it is started detached and outlives this program.  FALSE with
// the last error set (ERROR_NO_ASSOCIATION, ERROR_FILE_NOT_FOUND for a
// missing file, or the start's error) and hInstApp set to the SE_ERR_ code.
ZAV_API BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);
inline BOOL ShellExecuteEx(SHELLEXECUTEINFOA* info) { return ShellExecuteExA(info); }
// The same without a handle: a value above 32 on success, else the
// SE_ERR_ code.
ZAV_API HINSTANCE ShellExecuteA(HWND window, const char* verb, const char* file, const char* parameters,
                                const char* directory, int show);
inline HINSTANCE ShellExecute(HWND window, const char* verb, const char* file, const char* parameters,
                              const char* directory, int show)
{
    return ShellExecuteA(window, verb, file, parameters, directory, show);
}

// Install-time set-up: gives every verb the system needs a command from the
// programs this machine has (a sound player among pw-play, paplay and
// aplay; a text viewer; lp for printing; xdg-open for web addresses),
// found on the search path now.  A verb that already has a command keeps
// it.  0, or the registry's error.
ZAV_API LONG SeedShellVerbs();
