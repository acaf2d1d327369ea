// The main frames with the framework's status bar.
#include "framework/client_frames.h"

namespace {

// Starts the refresh of a frame's panes; the first one runs at once.
void StartRefresh(wxWindow* frame, wxTimer& timer, CClientStatus& status)
{
    status.OnUpdateStatus(nullptr);
    timer.SetOwner(frame);
    frame->Bind(wxEVT_TIMER, [&status](wxTimerEvent&) { status.OnUpdateStatus(nullptr); }, timer.GetId());
    timer.Start(ZAV_STATUS_REFRESH_MS);
}

}  // namespace

template <class Frame>
CClientFrameOf<Frame>::CClientFrameOf(int createFlag) : m_status(createFlag) {}

template <class Frame>
CClientFrameOf<Frame>::~CClientFrameOf() { m_refresh.Stop(); }

template <class Frame>
int CClientFrameOf<Frame>::OnCreate(wxWindow* parent, const wxString& title, const wxPoint& pos,
                                    const wxSize& size)
{
    if (!Frame::Create(parent, wxID_ANY, title, pos, size)) return -1;
    if (m_status.OnCreate(this) == 0 && m_status.GetStatusBar()) StartRefresh(this, m_refresh, m_status);
    return 0;
}

template class CClientFrameOf<wxMDIParentFrame>;
template class CClientFrameOf<wxFrame>;
