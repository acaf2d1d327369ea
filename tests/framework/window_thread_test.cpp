// Windows are refused off the user-interface thread: a message box asked
// for by another thread is not made and answers the safe button, and each
// refusal is counted.  (A dialog refuses the same way in its creation.)
#include <gtest/gtest.h>

#include <thread>

#include <wx/init.h>

#include "platform/message_box.h"
#include "ui/ui_thread_check.h"
#include "ui/wx_message_box.h"

TEST(WindowThread, boxesAreRefusedOffTheWindowThread)
{
    wxInitializer toolkitBase;
    ASSERT_TRUE(toolkitBase.IsOk());
    WxMessageBoxPresenter presenter;
    IMessageBoxPresenter* previous = SetMessageBoxPresenter(&presenter);
    const long before = OffThreadWindowCount();
    int yesNo = 0, ok = 0, okCancel = 0;
    std::thread other([&] {
        yesNo = ShowMessageBox(nullptr, "Download it now?", "Information", MB_YESNO | MB_ICONQUESTION);
        ok = ShowMessageBox(nullptr, "Files were upgraded.", "Information", MB_OK);
        okCancel = ShowMessageBox(nullptr, "Go on?", "Warning", MB_OKCANCEL);
    });
    other.join();
    SetMessageBoxPresenter(previous);
    EXPECT_EQ(yesNo, IDNO);
    EXPECT_EQ(ok, IDOK);
    EXPECT_EQ(okCancel, IDCANCEL);
    EXPECT_EQ(OffThreadWindowCount() - before, 3);
    // On the thread itself the check passes.
    EXPECT_TRUE(CheckWindowThread("test"));
}

TEST(WindowThread, theActiveWindowIsAskedForOnlyOnTheWindowThread)
{
    wxInitializer toolkitBase;
    ASSERT_TRUE(toolkitBase.IsOk());
    InstallWindowMessageBoxes();
    const long before = OffThreadWindowCount();
    HWND seen = reinterpret_cast<HWND>(1);
    std::thread other([&] { seen = GetActiveWindow(); });
    other.join();
    // Off the thread the toolkit is not asked: no window, and counted.
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(OffThreadWindowCount() - before, 1);
    UninstallWindowMessageBoxes();
}
