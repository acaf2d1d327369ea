// The shell's verbs over the association table (platform/shell_verbs.h).
// The table's commands are settings an administrator writes (or the
// install-time set-up below); the file is outside input and only ever
// becomes one argument of the vector, never part of a command text.
#include "platform/shell_verbs.h"

#include "platform/file_api.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/registry_api.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Turns a verb and a file or web address into an argument vector and starts it. ResolveTarget
// produces the argument text and the class keys to try; CommandFor takes the first key that has a
// command, splits it and puts the argument in. ShellVerbCommand stops there, while ShellExecuteExA
// also checks that a file exists and starts the process. SeedShellVerbs writes commands under the
// same registry keys that the look-up reads.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The default value of HKEY_CLASSES_ROOT\<key>\shell\<verb>\command, or
// "" when there is none.
std::string ReadCommand(const std::string& key, const std::string& verb)
{
    const std::string path = key + "\\shell\\" + verb + "\\command";
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "";
    DWORD type = 0, size = 0;
    std::string value;
    // The first query asks only for type and size; the second fills a buffer of that size.
    if (RegQueryValueEx(k, "", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        value.resize(size);
        if (RegQueryValueEx(k, "", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
            value.clear();
        // The stored size can include the terminating null, as it does for values written by
        // SeedShellVerbs, so the text is cut at the first null.
        value.resize(std::strlen(value.c_str()));
    }
    RegCloseKey(k);
    return value;
}

// Splits a command line of the table: blanks and tabs separate arguments,
// double quotes group (and are removed); nothing else is special.
std::vector<std::string> SplitCommand(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    // have records that an argument has begun even if it holds no characters, so a bare "" yields
    // an empty argument. The line "/a b/x" %1 splits into /a b/x and %1.
    bool quoted = false, have = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            have = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (have) out.push_back(current);
            current.clear();
            have = false;
        } else {
            current += c;
            have = true;
        }
    }
    if (have) out.push_back(current);
    return out;
}

// "%1" and "%L" become the file, "%%" a percent sign; true when the file
// was put in.
bool Substitute(std::string& arg, const std::string& file)
{
    std::string out;
    bool used = false;
    // One pass from left to right: the inserted file text is not scanned again, so a percent sign
    // in a file name stays as it is. "%%1" becomes "%1", and a percent sign before any other
    // character is kept.
    for (size_t i = 0; i < arg.size(); ++i) {
        if (arg[i] == '%' && i + 1 < arg.size()) {
            char n = arg[i + 1];
            if (n == '1' || n == 'L' || n == 'l') {
                out += file;
                used = true;
                ++i;
                continue;
            }
            if (n == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += arg[i];
    }
    arg = out;
    return used;
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    // Only s is lowered, so prefix must be given in lower case.
    return Lower(s.substr(0, std::strlen(prefix))) == prefix;
}

std::string CurrentFolder()
{
    // With a null buffer getcwd allocates the result itself, which is why it is freed here. On
    // failure "/" stands in.
    char* cwd = getcwd(nullptr, 0);
    std::string out = cwd ? cwd : "/";
    std::free(cwd);
    return out;
}

struct Target {
    std::string argument;            // what %1 becomes
    std::vector<std::string> keys;   // the class keys to look in, in order
    // Set for files only; ShellExecuteExA uses it to skip the existence check for web addresses.
    bool isFile = false;
};

DWORD ResolveTarget(const char* file, const char* directory, Target* t)
{
    if (!file || !*file) return ERROR_INVALID_PARAMETER;
    std::string text = file;
    if (text.find("://") != std::string::npos) {
        // Only web addresses; any other scheme has no verb here.
        if (StartsWithNoCase(text, "https://")) t->keys = {"https"};
        else if (StartsWithNoCase(text, "http://")) t->keys = {"http"};
        else return ERROR_INVALID_PARAMETER;
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7F) return ERROR_INVALID_PARAMETER;
        t->argument = text;
        return 0;
    }
    std::string path = NativeFileName(file);
    if (path[0] != '/') {
        std::string base = directory && *directory ? NativeFileName(directory) : CurrentFolder();
        // A relative directory is itself taken from the current folder: in /w, directory "docs"
        // and file "a.txt" give /w/docs/a.txt.
        if (base.empty() || base[0] != '/') base = CurrentFolder() + "/" + base;
        path = base + (base.back() == '/' ? "" : "/") + path;
    }
    t->argument = path;
    t->isFile = true;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The extension needs at least one character of the file name before the dot and one after it.
    // /d/a.txt gives ".txt" and then "*"; /d/.profile, /d/a. and /x.d/file give only "*".
    if (dot != std::string::npos && dot > slash + 1 && dot + 1 < path.size()) t->keys.push_back(path.substr(dot));
    t->keys.push_back("*");
    return 0;
}

DWORD CommandFor(const char* verb, const Target& t, std::vector<std::string>* argv)
{
    const std::string v = verb && *verb ? verb : "open";
    std::string command;
    for (const std::string& key : t.keys) {
        command = ReadCommand(key, v);
        // The keys are tried in order, so a command for the extension wins over the one for "*".
        if (!command.empty()) break;
    }
    std::vector<std::string> args = SplitCommand(command);
    // A missing command reads as empty text and splits into no arguments, so this covers missing
    // and blank commands alike.
    if (args.empty()) return ERROR_NO_ASSOCIATION;
    if (args[0].empty() || args[0][0] != '/') return ERROR_BAD_PATHNAME;
    bool used = false;
    // Starts at 1, so the program itself is never substituted. The file goes in after the split,
    // so blanks or quotes in its name cannot create further arguments.
    for (size_t i = 1; i < args.size(); ++i) used |= Substitute(args[i], t.argument);
    // A command without a placeholder gets the file as its last argument: /usr/bin/lp becomes
    // /usr/bin/lp /d/a.txt.
    if (!used) args.push_back(t.argument);
    *argv = std::move(args);
    return 0;
}

DWORD SeErrorFor(DWORD code)
{
    switch (code) {
    case ERROR_NO_ASSOCIATION: return SE_ERR_NOASSOC;
    case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED: return SE_ERR_ACCESSDENIED;
    // Values above 32 mean success in hInstApp, so a larger code must not pass through: 87 becomes
    // SE_ERR_NOASSOC, while a small nonzero code is kept.
    default: return code > 32 || code == 0 ? SE_ERR_NOASSOC : code;
    }
}

} // namespace

DWORD ShellVerbCommand(const char* verb, const char* file, std::vector<std::string>* argv)
{
    Target t;
    // With no directory given, a relative file is taken from the current folder. Whether the file
    // exists is not checked here.
    if (DWORD rc = ResolveTarget(file, nullptr, &t)) return rc;
    return CommandFor(verb, t, argv);
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info)
{
    if (!info || info->cbSize < sizeof(SHELLEXECUTEINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    auto fail = [&](DWORD code) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(SeErrorFor(code)));
        SetLastError(code);
        return FALSE;
    };
    Target t;
    if (DWORD rc = ResolveTarget(info->lpFile, info->lpDirectory, &t)) return fail(rc);
    struct stat st {};
    if (t.isFile && stat(t.argument.c_str(), &st) != 0) return fail(WinErrorFromErrno(errno));
    std::vector<std::string> argv;
    if (DWORD rc = CommandFor(info->lpVerb, t, &argv)) return fail(rc);

    const std::string folder = info->lpDirectory && *info->lpDirectory ? NativeFileName(info->lpDirectory) : "";
    const bool keep = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    HANDLE process = nullptr;
    // A process handle is requested only when the caller set the mask bit; otherwise hProcess
    // stays null and there is nothing to close.
    if (DWORD rc = StartProcess(argv, folder, keep ? 0 : PROCESS_DETACHED, keep ? &process : nullptr))
        return fail(rc);
    info->hProcess = process;
    // 33 is the smallest value that callers testing for "above 32" take as success.
    info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(33));
    SetLastError(0);
    return TRUE;
}

HINSTANCE ShellExecuteA(HWND window, const char* verb, const char* file, const char* parameters,
                        const char* directory, int show)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    // The BOOL can be dropped because hInstApp carries the outcome either way.
    ShellExecuteExA(&info);
    return info.hInstApp;
}

LONG SeedShellVerbs()
{
    struct Seed {
        const char* key;
        const char* verb;
        std::vector<const char*> programs;  // the first one found wins
    };
    const Seed seeds[] = {
        {".WAV", "Play", {"pw-play", "paplay", "aplay"}},
        {".TXT", "Open", {"gnome-text-editor", "gedit", "mousepad", "pluma", "xed", "kwrite", "xdg-open"}},
        {"*", "Print", {"lp"}},
        {"http", "open", {"xdg-open"}},
        {"https", "open", {"xdg-open"}},
    };
    for (const Seed& s : seeds) {
        if (!ReadCommand(s.key, s.verb).empty()) continue;
        std::string program;
        for (const char* name : s.programs) {
            program = FindProgramOnPath(name);
            // SplitCommand has no escape for a double quote, so a path that contains one could not
            // be written as a single argument; the next program is tried instead.
            if (!program.empty() && program.find('"') == std::string::npos) break;
            program.clear();
        }
        if (program.empty()) continue;
        // The quotes keep a program path with blanks in one piece when SplitCommand reads it back.
        const std::string command = "\"" + program + "\" \"%1\"";
        const std::string path = std::string(s.key) + "\\shell\\" + s.verb + "\\command";
        HKEY k = nullptr;
        LONG rc = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                 nullptr, &k, nullptr);
        if (rc != ERROR_SUCCESS) return rc;
        rc = RegSetValueEx(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           DWORD(command.size() + 1));
        RegCloseKey(k);
        // An error ends the set-up at once; commands written before it stay in place.
        if (rc != ERROR_SUCCESS) return rc;
    }
    return ERROR_SUCCESS;
}
