// The status bar's window: panes, texts and the icons placed over the
// Status and Secure panes.
#include "framework/client_status.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include "common/tmv_string.h"

namespace {

// Builds a status bar from framework and program panes and keeps its texts and two icons current.
// AddIndicators has to come before OnCreate, which reads the ids to lay out the panes. From then
// on the owner's timer calls OnUpdateStatus, which asks the status source for its values, lets
// StatusContent turn them into a text and icon ids, and finishes with the ping pane. The icons are
// child windows laid over their panes, so PlaceIcons moves them whenever the bar changes size.
constexpr int kMinimumHeight = 16;

wxString Wx(const CString& text) { return wxString::From8BitData(static_cast<const char*>(text)); }

}  // namespace

wxBitmap PorticoIcon(UINT id)
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxColour colour;
    switch (id) {
    case IDI_STATUS_UP: colour = wxColour(0, 160, 0); break;
    case IDI_STATUS_RETRYING: colour = wxColour(230, 170, 0); break;
    case IDI_STATUS_DOWN: colour = wxColour(200, 0, 0); break;
    case IDI_SECURE_HTTPS: colour = wxColour(190, 150, 0); break;
    case IDI_SECURE_HTTP: colour = wxColour(128, 128, 128); break;
    // An id without a colour gives a plain white square. The bitmap is released from the DC before
    // it is returned, as on the normal way out.
    default: dc.SelectObject(wxNullBitmap); return bitmap;
    }
    dc.SetPen(wxPen(colour.ChangeLightness(60)));
    dc.SetBrush(wxBrush(colour));
    if (id == IDI_SECURE_HTTPS || id == IDI_SECURE_HTTP) {
        // A padlock: closed for a secure connection, open for plain HTTP.
        dc.DrawRectangle(3, 7, 10, 8);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(colour.ChangeLightness(60), 2));
        // For the closed lock the arc runs counter-clockwise from (11,7) to (5,7) around (8,7): a
        // half circle of radius 3 standing on the body's top edge. The transparent brush keeps it
        // unfilled.
        dc.DrawArc(id == IDI_SECURE_HTTPS ? 11 : 13, 7, id == IDI_SECURE_HTTPS ? 5 : 7, 7, 8, 7);
    } else {
        dc.DrawEllipse(2, 2, 12, 12);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

CClientStatus::CClientStatus(int createFlag) : m_bCreate(createFlag) {}

CClientStatus::~CClientStatus() = default;

int CClientStatus::AddIndicators(const UINT* ids, int count)
{
    // Null ids or a count below 1 leave an empty list, and a further call replaces the list
    // instead of extending it.
    m_indicators.assign(ids, ids + (ids && count > 0 ? count : 0));
    m_nIndicators = int(m_indicators.size());
    return 1;
}

int CClientStatus::OnCreate(wxWindow* parent)
{
    // The result is 0 here too although no bar exists, so callers also test GetStatusBar().
    if (!m_bCreate) return 0;
    if (!parent) return -1;
    // The toolkit's window ids stop below 32767; the standard bar id lies
    // above, so such a bar takes an id of the toolkit's choosing.
    wxWindowID id = m_nStatusBarId < 32767 ? wxWindowID(m_nStatusBarId) : wxID_ANY;
    auto* bar = new wxStatusBar(parent, id, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP);
    std::vector<StatusPaneLayout> panes = StatusBarLayout(m_indicators);
    std::vector<int> widths, styles;
    for (const StatusPaneLayout& p : panes) {
        int width = p.width;
        if (width == 0) {
            // A program's indicator is as wide as its text.
            CTMVString text(int(p.id), 1);
            // The 12 extra pixels are room around the text: one 40 pixels wide gets a pane of 52.
            width = bar->GetTextExtent(Wx(text)).GetWidth() + 12;
        }
        widths.push_back(width);
        styles.push_back(p.noBorders ? wxSB_FLAT : wxSB_NORMAL);
    }
    bar->SetFieldsCount(int(widths.size()), widths.data());
    bar->SetStatusStyles(int(styles.size()), styles.data());
    bar->SetMinHeight(kMinimumHeight);
    for (size_t i = 1; i < panes.size(); ++i) {
        CTMVString text(int(panes[i].id), 1);
        if (panes[i].id != ID_INDICATOR_SECURE && panes[i].id != ID_INDICATOR_STATUS) bar->SetStatusText(Wx(text), int(i));
    }
    m_pBar = bar;
    // wxWidgets deletes child windows with their parent, so the icons go with the bar and the bar
    // with its own parent.
    m_pStatusIcon = new wxStaticBitmap(bar, wxID_ANY, wxNullBitmap);
    m_pSecureIcon = new wxStaticBitmap(bar, wxID_ANY, wxNullBitmap);
    m_pStatusIcon->Hide();
    m_pSecureIcon->Hide();
    bar->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        PlaceIcons();
    });
    // A frame positions its own status bar; for another parent the owner does it, as CClientDlg
    // does with a sizer or MoveWindow.
    if (auto* frame = dynamic_cast<wxFrame*>(parent)) frame->SetStatusBar(bar);
    bar->Show();
    return 0;
}

void CClientStatus::ShowIcon(wxStaticBitmap* holder, int pane, UINT icon, UINT* shown)
{
    // The bitmap is drawn again only when the id changes, which spares the repeated refresh from
    // rebuilding it.
    if (icon != *shown) {
        *shown = icon;
        holder->SetBitmap(icon ? PorticoIcon(icon) : wxNullBitmap);
    }
    holder->Show(icon != 0);
    wxRect r;
    if (icon && m_pBar->GetFieldRect(pane, r))
        holder->SetSize(r.x + (r.width - 16) / 2, r.y + (r.height - 16) / 2, 16, 16);
}

void CClientStatus::PlaceIcons()
{
    if (!m_pBar) return;
    // Passing the current id as both wanted and shown icon makes ShowIcon skip the drawing and
    // only set visibility and place.
    ShowIcon(m_pStatusIcon, StatusPane(), m_nStatusIcon, &m_nStatusIcon);
    ShowIcon(m_pSecureIcon, SecurePane(), m_nSecureIcon, &m_nSecureIcon);
}

void CClientStatus::OnUpdateStatus(wxUpdateUIEvent* ui)
{
    if (ui) ui->Enable(true);
    if (m_pBar) {
        const CClientStatusSource* source = GetClientStatusSource();
        // A status passed by the creator wins over the source's; with neither it is -11. Address,
        // protocol and secure flag still come from the source.
        long status = m_bValuesPassedByCreator ? m_lConnectionStatus : source ? source->GetConnectionStatus() : -11;
        CString address = source ? source->GetStatusServerAddress() : CString();
        CString user = source ? source->GetStatusUserName() : CString();
        CString protocol = source ? source->GetStatusProtocol() : CString();
        BOOL secure = source ? source->GetStatusSecure() : FALSE;
        StatusPaneContent c =
            StatusContent(status, address, user, protocol, secure, m_bValuesPassedByCreator != 0, m_strUser);
        m_pBar->SetStatusText(Wx(c.serverText), ServerPane());
        m_pBar->SetStatusText(wxString(), StatusPane());
        m_pBar->SetStatusText(wxString(), SecurePane());
        ShowIcon(m_pStatusIcon, StatusPane(), c.statusIcon, &m_nStatusIcon);
        ShowIcon(m_pSecureIcon, SecurePane(), c.secureIcon, &m_nSecureIcon);
        OnUpdatePing(nullptr);
    }
    if (ui) ui->SetText(wxString());
}

void CClientStatus::OnUpdatePing(wxUpdateUIEvent* ui)
{
    if (ui) ui->Enable(true);
    if (!m_pBar) return;
    const CClientStatusSource* source = GetClientStatusSource();
    unsigned long last = source ? source->GetPingTime() : 0;
    unsigned long largest = source ? source->GetMaxPingTime() : 0;
    m_pBar->SetStatusText(Wx(PingText(last, largest)), PingPane());
}

void CClientStatus::MoveWindow(int bottom, int width)
{
    if (!m_pBar) return;
    int height = m_pBar->GetSize().GetHeight();
    // The bar keeps its height and ends at bottom: with bottom 300 and height 20 its top is at
    // 280.
    m_pBar->SetSize(0, bottom - height, width, height);
}
