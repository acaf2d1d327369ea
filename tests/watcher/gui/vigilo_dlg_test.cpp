// The watcher's window on a display: its timer drives the steps, the
// waiting text names the client, the status line follows the steps, and
// the window ends itself when the run has ended.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/gui_support.h"
#include "platform/named_mutex.h"
#include "support/registry_folder.h"
#include "support/upgrade_signing.h"
#include "watcherui/vigilo_dlg.h"

namespace fs = std::filesystem;
using namespace vigilo;

namespace {

class RecordedBoxes : public VigiloUi {
public:
    void Status(const std::string&) override {}
    BoxAnswer Ask(const std::string& text, const std::string&, BoxKind kind) override
    {
        asked.push_back(text);
        return kind == BoxKind::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
    }
    std::vector<std::string> asked;
};

std::string Label(wxWindow* dialog, int id)
{
    auto* text = dynamic_cast<wxStaticText*>(dialog->FindWindow(id));
    return text ? text->GetLabel().utf8_string() : "<none>";
}

TEST(VigiloWindow, timerDrivesTheStepsUntilTheClientEndsAndTheFileIsReplaced)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    TempFolder temp;
    const std::string client = temp.Path() + "/client";
    fs::create_directories(client + "/UPD_TEMP");
    fs::create_directories(temp.Path() + "/run");
    ::chmod((temp.Path() + "/run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (temp.Path() + "/run").c_str(), 1);
    std::ofstream(client + "/quillet") << "old";
    std::ofstream(client + "/UPD_TEMP/QUILLET.EXE") << "new";
    // The download is signed with the key the machine trusts.
    TempRegistryFolder registry;
    ASSERT_TRUE(registry.Create("zav-vigilo-registry-"));
    UpgradeSigner signer;
    ASSERT_TRUE(signer.Create(temp.Path() + "/packager"));
    ASSERT_TRUE(signer.TrustThisKey());
    ASSERT_TRUE(signer.Sign(client + "/UPD_TEMP/QUILLET.EXE", "QUILLET.EXE", "1.0.1.0"));

    HANDLE clientMutex = CreateOwnedMutex("Docketry");  // client type 2 still runs
    ASSERT_NE(clientMutex, nullptr);
    VigiloOptions options;
    options.clientFolder = client;
    options.clientType = 2;
    options.names = {"QUILLET.EXE"};
    options.waitBoxPolls = 3;  // a box every third poll while the client runs
    RecordedBoxes boxes;
    auto* dialog = new CVigiloDlg(options, &boxes);
    // The box comes at the third poll that finds the client running: the
    // dialog has waited that long.
    EXPECT_TRUE(PumpUntil([&] { return !boxes.asked.empty(); }, 10000));
    EXPECT_FALSE(dialog->Finished());
    EXPECT_EQ(Label(dialog, kIdWaitingText), "Waiting for <Docketry> to shut down...");
    SaveScreenshot(dialog, "vigilo_waiting");
    ASSERT_FALSE(boxes.asked.empty());
    EXPECT_EQ(boxes.asked[0],
              "ZAV auto upgrade cannot proceed until all client applications are closed down.  Please shut them "
              "down, and then press OK to continue with the process.");
    CloseHandle(clientMutex);
    boxes.asked.clear();
    EXPECT_TRUE(PumpUntil([&] { return dialog->Finished(); }, 30000));
    EXPECT_EQ(dialog->ExitCode(), kExitDone);
    EXPECT_EQ(Label(dialog, kIdStatusText), "Deleting <" + client + "/UPD_TEMP/QUILLET.EXE>...");
    std::ifstream in(client + "/quillet");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    for (const std::string& box : boxes.asked)
        if (box.find("cannot proceed") == std::string::npos) ADD_FAILURE() << box;
    dialog->Destroy();
    EXPECT_TRUE(PumpUntilSettled()) << "the dialog was not deleted";
}

}  // namespace
