// The user-interface language: the languages offered, the suffix of each
// language pack, the saved choice, and loading a language pack.  A language
// pack is a data file of translated texts (never code) read only from the
// program's own folder; a text whose % conversions differ from the built-in
// text is refused.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/wintypes.h"

#include <functional>
#include <string>

struct LanguageChoice {
    const char* name;
    DWORD lcid;
};
ZAV_API const LanguageChoice* LanguageChoices(int* count);

// "deu", "fra", "nlb", "eng", "ptg", "esn", or empty (built-in resources);
// only the low 16 bits of the id count.
ZAV_API CString LanguageSuffix(DWORD lcid);
// The user's default locale id from the environment's locale.
ZAV_API DWORD GetUserDefaultLCID();

// The saved choice under the user's "Client" key.
struct SavedLanguage {
    bool allPresent = false;
    DWORD dontAsk = 0;
    DWORD model = 0;
    DWORD value = 0;
};
ZAV_API SavedLanguage ReadSavedLanguage();
ZAV_API void WriteSavedLanguage(DWORD model, DWORD value, DWORD dontAsk);
ZAV_API void ResetLanguageSelections();

// What the language dialog gives: its result, the radio value, the chosen
// locale id and the check box.
struct LanguageDialogOutcome {
    int result = IDCANCEL;
    int model = 0;
    DWORD lcid = 0;
    int dontAsk = 0;
};
using LanguageDialogRunner = std::function<LanguageDialogOutcome()>;

// The selection step: the saved choice, or the dialog; writes the choice on
// OK.  The result is IDOK without a dialog.
ZAV_API int SelectLanguage(const LanguageDialogRunner& runner, DWORD* lcid);

// The language pack's path for a program file and a suffix: the program's
// folder, its name without extension, the suffix and ".lang".
ZAV_API std::string LanguagePackPath(const std::string& programFile, const CString& suffix);
// Reads a language pack and puts its texts first in the resource chain:
// 1 when loaded, 0 when missing or unreadable (built-in texts stay).
// Refused texts are counted in `refused` when given.
ZAV_API int LoadLanguagePack(const std::string& path, int* refused = nullptr);
// Whether a translated text has the same % conversions as the built-in one.
ZAV_API bool SameConversions(const char* builtIn, const char* translated);

// The language operations with the command-line switch given: chooses,
// loads the pack next to `programFile`, stores the id; returns 1 when no
// dialog was shown, else the dialog's result.
ZAV_API int PerformLanguageOperationsFor(int haveSwitch, DWORD switchLcid, const std::string& programFile,
                                         const LanguageDialogRunner& runner, uint32_t* lcidOut);
// The running program's file.
ZAV_API std::string RunningProgramFile();
