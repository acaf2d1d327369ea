// CClientMDIFrame and CClientFrame: the MDI and SDI main frames of client
// programs, each with the framework's status bar, refreshed once a second
// on the user-interface thread.
#pragma once

#include <wx/frame.h>
#include <wx/mdi.h>
#include <wx/timer.h>

#include "framework/client_status.h"
#include "framework/portico_export.h"

// The refresh of the framework's panes, in milliseconds.
constexpr int ZAV_STATUS_REFRESH_MS = 1000;

// A main frame of base Frame (wxFrame or wxMDIParentFrame) with the
// framework's status bar; the two programs' frames differ only in the base.
template <class Frame>
class PORTICO_API CClientFrameOf : public Frame {
public:
    explicit CClientFrameOf(int createFlag = 1);
    ~CClientFrameOf() override;
    int AddIndicators(const UINT* ids, int count) { return m_status.AddIndicators(ids, count); }
    void SetStatusBarId(UINT id) { m_status.SetStatusBarId(id); }
    // The frame's creation, then the bar's (a bar that cannot be made
    // leaves the frame without one): 0, -1 when the frame failed.
    int OnCreate(wxWindow* parent, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    void OnUpdateStatus(wxUpdateUIEvent* ui) { m_status.OnUpdateStatus(ui); }
    void OnUpdatePing(wxUpdateUIEvent* ui) { m_status.OnUpdatePing(ui); }
    CClientStatus& GetClientStatus() { return m_status; }

private:
    CClientStatus m_status;
    wxTimer m_refresh;
};

// Built once in the library (client_frames.cpp).
extern template class PORTICO_API CClientFrameOf<wxMDIParentFrame>;
extern template class PORTICO_API CClientFrameOf<wxFrame>;

using CClientMDIFrame = CClientFrameOf<wxMDIParentFrame>;
using CClientFrame = CClientFrameOf<wxFrame>;
