// Language choice, suffixes, the saved choice and language packs.
#include "ui/language_dialog.h"

#include "common/registry.h"
#include "platform/codepage.h"
#include "platform/resources.h"
#include "common/resource_layers.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kClientKey = "SOFTWARE\\Orvanta\\Sonvale\\Client";
// Upper limit for a language pack file, 4194304 bytes; a larger one is not read.
constexpr std::size_t kMaxPackBytes = 4 * 1024 * 1024;

const std::array<LanguageChoice, 9> kLanguages = {{
    {"U.S. English", 1033},
    {"German", 1031},
    {"U.K. English", 2057},
    {"Spanish", 3082},
    {"Portuguese", 2070},
    {"French", 1036},
    {"Canadian French", 3084},
    {"Belgian Dutch", 2067},
    {"Dutch", 1043},
}};

// The conversions of a format text, in order ("%%" is not one).
std::vector<std::string> Conversions(const char* text)
{
    // "%-5d of %s, 100%%" gives "%-5d" and "%s". A null text gives an empty list.
    std::vector<std::string> out;
    for (const char* p = text; p && *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        const char* start = p++;
        // Steps over flags, width, precision and length to the conversion letter. strchr would
        // also match the terminator, hence the test of *p before it.
        while (*p && std::strchr("-+ #0123456789.*lhLqjzt", *p))
            ++p;
        // A conversion cut off by the end of the text is kept as it stands, so it still counts in
        // the comparison. The loop must stop here, since another step would go past the
        // terminator.
        if (!*p) {
            out.emplace_back(start);
            break;
        }
        out.emplace_back(start, static_cast<std::size_t>(p - start + 1));
    }
    return out;
}

// A quoted text with C escapes, as the string tables write them.
bool ParseQuoted(const std::string& field, std::string& out)
{
    // The size test matters for a lone quote, which is both the first and the last character.
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        return false;
    out.clear();
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
        char c = field[i];
        if (c == '\\') {
            // The character after the backslash would be the closing quote, so the escape is
            // unfinished.
            if (i + 2 >= field.size())
                return false;
            const char e = field[++i];
            switch (e) {
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            case 'r': c = '\r'; break;
            case '\\': c = '\\'; break;
            case '"': c = '"'; break;
            case '\'': c = '\''; break;
            default: return false;
            }
        } else if (c == '"') {
            // A quote inside the text must be written with a backslash.
            return false;
        }
        out.push_back(c);
    }
    return true;
}

}

const LanguageChoice* LanguageChoices(int* count)
{
    if (count)
        *count = static_cast<int>(kLanguages.size());
    return kLanguages.data();
}

CString LanguageSuffix(DWORD lcid)
{
    // The low 16 bits are the language identifier; sort bits above them do not count. Languages
    // without a case get an empty suffix, and no pack is loaded for them.
    switch (lcid & 0xFFFFu) {
    case 1031: return "deu";
    case 1036: return "fra";
    case 1043:
    case 2067: return "nlb";
    case 2057: return "eng";
    case 2070: return "ptg";
    case 3082: return "esn";
    default: return CString();
    }
}

DWORD GetUserDefaultLCID()
{
    // The first variable that is set and not empty wins, in the usual POSIX order of precedence.
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string locale;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    auto starts = [&](const char* prefix) { return locale.rfind(prefix, 0) == 0; };
    if (starts("de")) return 1031;
    // The longer prefixes must come before the shorter ones: after "fr", "fr_CA" would never be
    // reached. The same holds for "nl_BE" and "nl". Locales that match nothing, such as "C", end
    // as U.S. English.
    if (starts("fr_CA")) return 3084;
    if (starts("fr")) return 1036;
    if (starts("nl_BE")) return 2067;
    if (starts("nl")) return 1043;
    if (starts("en_GB")) return 2057;
    if (starts("pt")) return 2070;
    if (starts("es")) return 3082;
    return 1033;
}

SavedLanguage ReadSavedLanguage()
{
    SavedLanguage saved;
    CRegistry key(kClientKey, HKEY_CURRENT_USER, 1, 0);
    unsigned long dontAsk = 0, model = 0, value = 0;
    const bool a = key.GetOpened() && key.GetValue("DontAskMeAgain", &dontAsk);
    const bool b = key.GetOpened() && key.GetValue("LanguageModel", &model);
    const bool c = key.GetOpened() && key.GetValue("LanguageValue", &value);
    // The saved choice counts only when all three values could be read; values that could not be
    // read are 0.
    saved.allPresent = a && b && c;
    saved.dontAsk = static_cast<DWORD>(dontAsk);
    saved.model = static_cast<DWORD>(model);
    saved.value = static_cast<DWORD>(value);
    return saved;
}

void WriteSavedLanguage(DWORD model, DWORD value, DWORD dontAsk)
{
    CRegistry key(kClientKey, HKEY_CURRENT_USER, 1, 0);
    if (!key.GetOpened())
        return;
    key.SetValue("LanguageModel", static_cast<unsigned long>(model));
    key.SetValue("LanguageValue", static_cast<unsigned long>(value));
    key.SetValue("DontAskMeAgain", static_cast<unsigned long>(dontAsk));
}

void ResetLanguageSelections()
{
    CRegistry key(kClientKey, HKEY_CURRENT_USER, 1, 0);
    // Only the flag is cleared. The saved model and value stay, but SelectLanguage will run the
    // dialog again.
    if (key.GetOpened())
        key.SetValue("DontAskMeAgain", 0UL);
}

// A complete saved choice with the flag set answers without the dialog. Otherwise the runner's
// result is passed on, and on anything but IDOK neither `lcid` nor the saved choice is touched.
int SelectLanguage(const LanguageDialogRunner& runner, DWORD* lcid)
{
    const SavedLanguage saved = ReadSavedLanguage();
    if (saved.allPresent && saved.dontAsk) {
        if (lcid)
            *lcid = saved.value;
        return IDOK;
    }
    if (!runner)
        return IDCANCEL;
    const LanguageDialogOutcome outcome = runner();
    if (outcome.result == IDOK) {
        // Only model 1 uses the language picked in the dialog. The others store 0, which
        // PerformLanguageOperationsFor replaces by the user's default language.
        const DWORD chosen = outcome.model == 1 ? outcome.lcid : 0;
        if (lcid)
            *lcid = chosen;
        WriteSavedLanguage(static_cast<DWORD>(outcome.model), chosen, outcome.dontAsk ? 1 : 0);
    }
    return outcome.result;
}

std::string LanguagePackPath(const std::string& programFile, const CString& suffix)
{
    // The pack lies beside the program: "/opt/app/viewer.bin" with "deu" gives
    // "/opt/app/viewerdeu.lang".
    const std::filesystem::path program(programFile);
    std::string stem = program.stem().string();
    if (stem.size() > 256)
        stem.resize(256);
    return (program.parent_path() / (stem + suffix.GetString() + ".lang")).string();
}

bool SameConversions(const char* builtIn, const char* translated)
{
    // Order, flags and widths must agree, so "%5d" does not match "%d". A translated format is
    // filled with the arguments meant for the built-in one, and a different conversion would read
    // them wrongly.
    return Conversions(builtIn) == Conversions(translated);
}

// Each line holds a decimal id, a tab and a quoted text. Bad lines are counted in `refused` and
// skipped, and the answer is still 1; 0 means that the file itself could not be used.
int LoadLanguagePack(const std::string& path, int* refused)
{
    if (refused)
        *refused = 0;
    std::error_code ec;
    // The error code versions do not throw. A failed file_size answers the largest value, which
    // the limit then turns away. These early returns leave a pack that is already registered in
    // place.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxPackBytes)
        return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    std::vector<std::pair<UINT, std::string>> texts;
    // Checked against the texts that stand without a pack.
    UnregisterStringTable(ResourceLayer::LanguagePack);
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary, so the carriage return of a Windows line end is still
        // there and would hide the closing quote.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        std::string text;
        char* end = nullptr;
        const unsigned long id = std::strtoul(line.c_str(), &end, 10);
        // The number must end exactly at the tab, and the search for the tab has to be tested
        // first. A line that starts with the tab has no digits and passes that comparison, but its
        // id is 0.
        if (tab == std::string::npos || end != line.c_str() + tab || id == 0 || id > 0xFFFFFFFFul ||
            !ParseQuoted(line.substr(tab + 1), text)) {
            if (refused)
                ++*refused;
            continue;
        }
        text = Cp1252FromUtf8(text);
        // An id without a built-in text is compared with an empty one, so its translation is
        // accepted only if it has no conversions.
        const char* builtIn = FindResourceString(static_cast<UINT>(id));
        if (!SameConversions(builtIn ? builtIn : "", text.c_str())) {
            if (refused)
                ++*refused;
            continue;
        }
        texts.emplace_back(static_cast<UINT>(id), std::move(text));
    }
    RegisterStringTable(ResourceLayer::LanguagePack, std::move(texts));
    return 1;
}

std::string RunningProgramFile()
{
    char buffer[4096] = {};
    // readlink writes no terminator, so the string is built from the returned length. On failure
    // the result is empty, and PerformLanguageOperationsFor then loads no pack.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

int PerformLanguageOperationsFor(int haveSwitch, DWORD switchLcid, const std::string& programFile,
                                 const LanguageDialogRunner& runner, uint32_t* lcidOut)
{
    DWORD lcid = 0;
    int result = 1;
    // A language given by switch skips both the saved choice and the dialog, and leaves the result
    // at 1.
    if (haveSwitch && switchLcid != 0)
        lcid = switchLcid;
    else
        result = SelectLanguage(runner, &lcid);
    // After a cancelled dialog `lcid` is still 0, so the pack of the user's default language is
    // loaded even then.
    const DWORD effective = lcid ? lcid : GetUserDefaultLCID();
    const CString suffix = LanguageSuffix(effective);
    if (!suffix.IsEmpty() && !programFile.empty())
        LoadLanguagePack(LanguagePackPath(programFile, suffix), nullptr);
    // The caller gets the choice itself, where 0 stands for the default language, and not the
    // language that was worked out for the pack.
    if (lcidOut)
        *lcidOut = lcid;
    return result;
}
