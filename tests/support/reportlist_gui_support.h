// Test equipment of the report list's window tests: the toolkit, one
// testserver program per suite with the demonstration world, jdoe's
// connection and pool, the report list context pointed at them, recorded
// message boxes, and a helper that acts on a modal dialog of a given class
// once it runs (nested dialogs included).
#pragma once

#include "support/gui_support.h"
#include "support/reportlist_support.h"

#include "common/tmv_error.h"
#include "ui/wx_text.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

class ReportListGuiTest : public ReportListServerTest {
protected:
    static void SetUpTestSuite() { StartServer("zav-reportlist-gui-"); }
    void SetUp() override
    {
        ZAV_START_TOOLKIT_OR_SKIP();
        ASSERT_NO_FATAL_FAILURE(ReportListServerTest::SetUp());
        client_.FillContext(ctx_);
        SetReportListContext(&ctx_);
    }
    void TearDown() override
    {
        SetReportListContext(nullptr);
        ReportListServerTest::TearDown();
    }

    ReportListContext ctx_;
};

// Runs `action` once a modal dialog of class T (not yet acted on) is open;
// a dialog still open after the time is ended with Cancel.
template <class T>
class WhenDialogOf : public wxTimer {
public:
    static void Arm(std::function<void(T*)> action, int milliseconds = 8000)
    {
        (new WhenDialogOf(std::move(action), milliseconds))->Start(20);
    }

private:
    WhenDialogOf(std::function<void(T*)> action, int milliseconds)
        : action_(std::move(action)), deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds))
    {
    }
    void Notify() override
    {
        T* found = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<T*>(w); d && d->IsModal() && !d->GetClientData())
                found = d;
        if (found) {
            found->SetClientData(this);  // marks the dialog as acted on
            Stop();
            auto action = std::move(action_);
            wxTheApp->CallAfter([this] { delete this; });
            action(found);
            return;
        }
        if (std::chrono::steady_clock::now() > deadline_) {
            Stop();
            ADD_FAILURE() << "the dialog did not open in time";
            wxTheApp->CallAfter([this] { delete this; });
        }
    }
    std::function<void(T*)> action_;
    std::chrono::steady_clock::time_point deadline_;
};
