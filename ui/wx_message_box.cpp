// The toolkit's message box.  The generic dialog is used rather than the
// native one so that boxes behave alike everywhere and tests can close them
// like any other dialog.
#include "ui/wx_message_box.h"

#include "ui/message_wrap.h"
#include "ui/ui_thread_check.h"
#include "ui/wx_text.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/toplevel.h>

long WxMessageBoxStyle(UINT style)
{
    long wx = 0;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: wx = wxOK | wxCANCEL; break;
    case MB_YESNO: wx = wxYES_NO; break;
    case MB_YESNOCANCEL: wx = wxYES_NO | wxCANCEL; break;
    case MB_RETRYCANCEL: wx = wxOK | wxCANCEL; break;
    case MB_ABORTRETRYIGNORE: wx = wxYES_NO | wxCANCEL; break;
    default: wx = wxOK; break;
    }
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR: wx |= wxICON_ERROR; break;
    case MB_ICONQUESTION: wx |= wxICON_QUESTION; break;
    case MB_ICONWARNING: wx |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: wx |= wxICON_INFORMATION; break;
    default: break;
    }
    if ((style & MB_DEFBUTTON2) && (wx & (wxYES_NO)))
        wx |= wxNO_DEFAULT;
    return wx;
}

int WxMessageBoxPresenter::Show(const MessageBoxCall& call)
{
    const UINT type = call.style & MB_TYPEMASK;
    // Off the user-interface thread nothing is shown: the box counts as
    // the answer that lets nothing happen.
    if (!CheckWindowThread("message box"))
        return type == MB_YESNO || type == MB_YESNOCANCEL ? IDNO : type == MB_OK ? IDOK : IDCANCEL;
    wxGenericMessageDialog box(WindowOf(call.owner), WxText(WrapMessageText(call.text)), WxText(call.caption),
                               WxMessageBoxStyle(call.style));
    if (type == MB_RETRYCANCEL)
        box.SetOKCancelLabels(_("&Retry"), _("Cancel"));
    if (type == MB_ABORTRETRYIGNORE)
        box.SetYesNoCancelLabels(_("&Abort"), _("&Retry"), _("&Ignore"));
    const int answer = box.ShowModal();
    switch (answer) {
    case wxID_OK: return type == MB_RETRYCANCEL ? IDRETRY : IDOK;
    case wxID_YES: return type == MB_ABORTRETRYIGNORE ? IDABORT : IDYES;
    case wxID_NO: return type == MB_ABORTRETRYIGNORE ? IDRETRY : IDNO;
    case wxID_CANCEL:
        if (type == MB_ABORTRETRYIGNORE)
            return IDIGNORE;
        return type == MB_OK ? IDOK : IDCANCEL;
    default: return IDCANCEL;
    }
}

namespace {
WxMessageBoxPresenter g_presenter;

HWND ActiveToolkitWindow()
{
    // The toolkit's windows are asked for only on its own thread.
    if (!CheckWindowThread("active window")) return nullptr;
    wxWindow* active = wxGetActiveWindow();
    if (!active && wxTheApp)
        active = wxTheApp->GetTopWindow();
    return HwndOf(active);
}
}

void InstallWindowMessageBoxes()
{
    SetMessageBoxPresenter(&g_presenter);
    SetActiveWindowProvider(&ActiveToolkitWindow);
}

void UninstallWindowMessageBoxes()
{
    SetMessageBoxPresenter(nullptr);
    SetActiveWindowProvider(nullptr);
}
