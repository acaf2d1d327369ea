// Message boxes and texts through the process's own services when the
// common library is loaded (found by its exported names), else Patchwell's
// own: its string table and a box that only reports to standard error.
#include "autoupgrade/au_platform.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include <wx/app.h>
#include <wx/thread.h>

#include "common/client_log.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "ui/resource_format.h"
#include "common/resource_layers.h"

extern const ResourceString g_patchwellStrings[];
extern const std::size_t g_patchwellStrings_count;

namespace patchwell {

namespace {

// The common library's exported entry points (Itanium C++ names).
using ShowBoxFn = int (*)(HWND, const char*, const char*, UINT);
using FindStringFn = const char* (*)(UINT);
using RegisterTableFn = void (*)(ResourceLayer, const ResourceString*, std::size_t);

#ifdef ZAV_PRIVATE_COPY
template <typename Fn>
Fn ProcessSymbol(const char* name)
{
    // RTLD_DEFAULT sees only what some object exports: never Patchwell's
    // own hidden copies.
    return reinterpret_cast<Fn>(::dlsym(RTLD_DEFAULT, name));
}
#else
// Built into a program together with the common code (the tests): the
// services are those of this very build.
template <typename Fn>
Fn ProcessSymbol(const char* name)
{
    std::string_view n = name;
    if constexpr (std::is_same_v<Fn, ShowBoxFn>) return n == "_Z14ShowMessageBoxP6HWND__PKcS2_j" ? &ShowMessageBox : nullptr;
    if constexpr (std::is_same_v<Fn, FindStringFn>) return n == "_Z18FindResourceStringj" ? &FindResourceString : nullptr;
    if constexpr (std::is_same_v<Fn, RegisterTableFn>)
        return n == "_Z19RegisterStringTable13ResourceLayerPK14ResourceStringm"
                   ? static_cast<RegisterTableFn>(&RegisterStringTable)
                   : nullptr;
    return nullptr;
}
#endif

const char* OwnText(int id)
{
    const ResourceString* begin = g_patchwellStrings;
    const ResourceString* end = begin + g_patchwellStrings_count;
    const ResourceString* it =
        std::lower_bound(begin, end, UINT(id), [](const ResourceString& r, UINT v) { return r.id < v; });
    return it != end && it->id == UINT(id) ? it->text : nullptr;
}

}  // namespace

CString LoadText(int id)
{
    if (auto find = ProcessSymbol<FindStringFn>("_Z18FindResourceStringj"))
        if (const char* text = find(UINT(id))) return CString(text);
    const char* own = OwnText(id);
    return CString(own ? own : "");
}

CString FormatText(int id, std::initializer_list<CString> args) { return FillResourceText(LoadText(id), args); }

CString Number(long value)
{
    CString text;
    text.Format("%ld", value);
    return text;
}

int Box(const char* text, const char* caption, UINT style)
{
    // Windows belong to the toolkit's thread.  A step run from another
    // thread (the framework's recovery) hands the box to the process's
    // presenter, which shows it on the window thread (the framework's) or
    // refuses it with the safe answer (the toolkit's own); without one it
    // shows nothing and takes the safe answer.
    const bool otherThread = wxTheApp && !wxThread::IsMain();
    if (otherThread) ClientLog("Autoupgrade: %s: %s", caption, text);
    if (auto show = ProcessSymbol<ShowBoxFn>("_Z14ShowMessageBoxP6HWND__PKcS2_j"))
        return show(nullptr, text, caption, style);
    if (otherThread) return (style & 0xF) == MB_YESNO || (style & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK;
    std::fprintf(stderr, "%s: %s\n", caption, text);
    const UINT buttons = style & 0xF;
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
}

void TellUntrustedOnce()
{
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) Box(LoadText(kIdsUntrusted), LoadText(kIdsWarning), MB_OK | MB_ICONWARNING);
}

void TellDownloadFailedOnce()
{
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) Box(LoadText(kIdsDownloadFailed), LoadText(kIdsWarning), MB_OK | MB_ICONWARNING);
}

void JoinProcessChain()
{
    if (auto reg = ProcessSymbol<RegisterTableFn>("_Z19RegisterStringTable13ResourceLayerPK14ResourceStringm"))
        reg(ResourceLayer::Patchwell, g_patchwellStrings, g_patchwellStrings_count);
}

}  // namespace patchwell
