// HTML help book opener for the dialogs' context help.
#include "ui/wx_help.h"

#include "ui/help_map.h"
#include "ui/wx_text.h"

#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/sysopt.h>

#include <memory>

namespace {
std::unique_ptr<wxHtmlHelpController> g_help;
CString g_loadedBook;

int OpenBook(const CString& file, int context, HWND owner)
{
    if (file.IsEmpty() || !wxFileName::FileExists(WxText(file)))
        return 0;
    if (!g_help || g_loadedBook != file) {
        g_help = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, WindowOf(owner));
        if (!g_help->AddBook(wxFileName(WxText(file)))) {
            g_help.reset();
            g_loadedBook.Empty();
            return 0;
        }
        g_loadedBook = file;
    }
    g_help->SetParentWindow(WindowOf(owner));
    return g_help->Display(context) ? 1 : 0;
}
}

void InstallHtmlHelp()
{
    // The toolkit's file system types a page by its name through the
    // desktop's MIME database, where Debian's shared-mime-info also maps
    // *.htm and *.html to application/xhtml+xml; the help viewer then shows
    // the page's source.  Its own table types them text/html.
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
    SetHelpOpener(&OpenBook);
}

void ShutdownHtmlHelp()
{
    SetHelpOpener(nullptr);
    if (g_help)
        g_help->Quit();
    g_help.reset();
    g_loadedBook.Empty();
}
