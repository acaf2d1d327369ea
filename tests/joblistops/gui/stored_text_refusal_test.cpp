// Every text the program stores or sends refuses a character that the
// Windows-1252 code page cannot hold, with the one message that names it,
// before anything is taken: one row per field (the notes' among them), each
// on its real dialog against the demonstration world; what the dialog would
// have stored (the registry's server list, the caller's blocks, the jobs on
// the server, the dialog's members) is read before and after.
#include <gtest/gtest.h>

#include "support/gui_support.h"
#include "support/ops_support.h"

#include "joblist/dlg_enter_date.h"
#include "joblist/dlg_external_job.h"
#include "joblist/dlg_job_edit.h"
#include "joblist/dlg_note_dialogs.h"
#include "joblist/dlg_select_transcriptionist.h"
#include "ui/server_selection.h"
#include "ui/wx_common_dialogs.h"
#include "ui/wx_list_ctrl.h"
#include "ui/wx_logon.h"
#include "ui/wx_server_dialogs.h"
#include "ui/wx_text.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// U+1F600 has no Windows-1252 form; the rest of the text has.
constexpr const char* kTyped = "Bad \xf0\x9f\x98\x80 O'Hare";

class StoredTextRefusal;

struct RefusalRow {
    std::string name;
    // Creates the dialog (modeless) and fills its other fields.
    std::function<CXDialog*(StoredTextRefusal&)> open;
    int field;    // the edit the text is typed into
    int confirm;  // the button that takes the text
    // What the dialog has stored or sent so far, as text.
    std::function<std::string(StoredTextRefusal&, CXDialog*)> stored;
};

void PrintTo(const RefusalRow& row, std::ostream* os) { *os << row.name; }

void Type(wxWindow* dialog, int id, const char* utf8)
{
    static_cast<wxTextCtrl*>(dialog->FindWindow(id))->ChangeValue(wxString::FromUTF8(utf8));
}

void Tick(wxWindow* dialog, int id)
{
    auto* box = static_cast<wxCheckBox*>(dialog->FindWindow(id));
    box->SetValue(true);
    wxCommandEvent e(wxEVT_CHECKBOX, id);
    e.SetEventObject(box);
    e.SetInt(1);
    box->GetEventHandler()->ProcessEvent(e);
}

template <class Dialog>
CXDialog* Created(Dialog* dialog)
{
    if (!dialog->CreateModeless()) {
        dialog->Destroy();
        return nullptr;
    }
    return dialog;
}

class StoredTextRefusal : public JobOpsTest, public ::testing::WithParamInterface<RefusalRow> {
public:
    _LogonDialogData logon{};
    _SQLIdentityInformation identity{};
    _AudioFixedRecord change{};
    uint32_t mask = 0;
    uint32_t mask2 = 0;

    JobDialogContext Context()
    {
        JobDialogContext context;
        context.pool = pool();
        context.rpc = &rpc_;
        return context;
    }
    CDBPool* Pool() { return pool(); }
    CServerRpcConnection* Rpc() { return &rpc_; }
    std::string Jobs() { return std::to_string(Scalar("SELECT COUNT(*) FROM SonvOnline.dbo.Aud_Online")); }
    std::string JobEditResult() const
    {
        static const _AudioFixedRecord zero{};
        return std::to_string(mask) + "," + std::to_string(mask2) +
               (std::memcmp(&change, &zero, sizeof change) == 0 ? ",empty" : ",filled");
    }
    static std::string ServerList()
    {
        std::string out;
        for (const ServerEntry& e : ReadServerEntries(HKEY_CURRENT_USER))
            out += std::string(e.name.GetString()) + "=" + e.address.GetString() + ";";
        return out;
    }

protected:
    void SetUp() override
    {
        JobOpsTest::SetUp();
        if (HasFatalFailure()) return;
        SetLogonText(logon.szLoginName, "last");
        SetLogonText(logon.szPassword, "Secret1");
        std::strcpy(identity.szServerName, "SQL1");
        std::strcpy(identity.szLogin, "sa");
        std::strcpy(identity.szPassword, "pw");
    }
};

std::vector<RefusalRow> Rows()
{
    std::vector<RefusalRow> rows;
    // The notes' rows: the refusal that the other fields now share.
    rows.push_back({"stickyNote",
                    [](StoredTextRefusal&) {
                        auto* d = new CDlgStickyNote(nullptr);
                        d->m_strNote = "old";
                        return Created(d);
                    },
                    IDC_NOTE_TEXT, IDOK,
                    [](StoredTextRefusal&, CXDialog* d) {
                        return std::string(static_cast<CDlgStickyNote*>(d)->m_strNote.GetString());
                    }});
    rows.push_back({"priorityAndNote",
                    [](StoredTextRefusal&) {
                        auto* d = new CDlgPriorityAndNote(nullptr);
                        d->m_byPriority = 100;
                        d->m_strNote = "old";
                        return Created(d);
                    },
                    IDC_NOTE_TEXT, IDOK,
                    [](StoredTextRefusal&, CXDialog* d) {
                        return std::string(static_cast<CDlgPriorityAndNote*>(d)->m_strNote.GetString());
                    }});

    // The server's name becomes a settings key, its address the target.
    auto serverList = [](StoredTextRefusal&, CXDialog*) { return StoredTextRefusal::ServerList(); };
    rows.push_back({"serverName",
                    [](StoredTextRefusal&) {
                        CXDialog* d = Created(new DlgRegisterNewServer(nullptr));
                        if (d) Type(d, IDC_REG_ADDRESS, "host.example");
                        return d;
                    },
                    IDC_REG_NAME, IDOK, serverList});
    rows.push_back({"serverAddress",
                    [](StoredTextRefusal&) {
                        CXDialog* d = Created(new DlgRegisterNewServer(nullptr));
                        if (d) Type(d, IDC_REG_NAME, "central");
                        return d;
                    },
                    IDC_REG_ADDRESS, IDOK, serverList});

    // The logon name goes back into the caller's block (and from there to
    // the server and the last successful login).
    rows.push_back({"logonName", [](StoredTextRefusal& t) { return Created(new CLogon(&t.logon, nullptr)); },
                    IDC_LOGON_LOGIN, IDOK,
                    [](StoredTextRefusal& t, CXDialog*) {
                        return std::string(t.logon.szLoginName) + "/" + t.logon.szPassword;
                    }});

    const std::pair<const char*, int> sql[] = {
        {"sqlServer", IDC_SQL_SERVER}, {"sqlLogin", IDC_SQL_LOGIN}, {"sqlPassword", IDC_SQL_PASSWORD}};
    for (const auto& [name, id] : sql)
        rows.push_back({name,
                        [](StoredTextRefusal& t) { return Created(new CIdentifySQLServerDlg(&t.identity, 0, nullptr)); },
                        id, IDOK, [](StoredTextRefusal& t, CXDialog*) {
                            return std::string(t.identity.szServerName) + "/" + t.identity.szLogin + "/" +
                                   t.identity.szPassword;
                        }});

    // The job edit's user ids and id fields: the change record and its masks.
    auto jobEdit = [](StoredTextRefusal& t) {
        return Created(new CDlgJobEdit(t.change, t.mask, t.mask2, 0, false, 1, nullptr, t.Context()));
    };
    auto jobEditResult = [](StoredTextRefusal& t, CXDialog*) { return t.JobEditResult(); };
    rows.push_back({"jobEditDictatorId", jobEdit, IDC_JE_DICTATOR_ID, IDOK, jobEditResult});
    rows.push_back({"jobEditTranscriptionistId", jobEdit, IDC_JE_TRANS_ID, IDOK, jobEditResult});
    for (int n = 0; n < 6; ++n)
        rows.push_back({"jobEditField" + std::to_string(n + 1), jobEdit, IDC_JE_FIELD1 + n, IDOK, jobEditResult});

    // The external job's: the jobs on the server.
    auto externalJob = [](StoredTextRefusal& t) { return Created(new CDlgExternalJob(1, nullptr, t.Context())); };
    auto jobs = [](StoredTextRefusal& t, CXDialog*) { return t.Jobs(); };
    rows.push_back({"externalJobDictatorId", externalJob, IDC_EJ_DICTATOR_ID, IDC_EJ_CREATE, jobs});
    rows.push_back({"externalJobTranscriptionistId",
                    [](StoredTextRefusal& t) {
                        CXDialog* d = Created(new CDlgExternalJob(1, nullptr, t.Context()));
                        if (d) Tick(d, IDC_EJ_SIGNED_OFF);  // the transcriptionist's edits open
                        return d;
                    },
                    IDC_EJ_TRANS_ID, IDC_EJ_CREATE, jobs});
    for (int n = 0; n < 6; ++n)
        rows.push_back({"externalJobField" + std::to_string(n + 1), externalJob, IDC_EJ_FIELD1 + n, IDC_EJ_CREATE,
                        jobs});

    // The chooser's logins are sent as search terms.
    auto chooser = [](StoredTextRefusal& t) {
        return Created(new CDlgSelectTranscriptionist(nullptr, t.Pool(), t.Rpc(), nullptr));
    };
    auto searched = [](StoredTextRefusal&, CXDialog* d) {
        auto* c = static_cast<CDlgSelectTranscriptionist*>(d);
        const int listed = static_cast<CKPXListCtrl*>(c->FindWindow(IDC_ST_LIST))->GetItemCount();
        return std::string(c->m_strVoiceLogin.GetString()) + "/" + c->m_strClientLogin.GetString() + "/" +
               std::to_string(listed);
    };
    rows.push_back({"chooserVoiceLogin", chooser, IDC_ST_VOICE_LOGIN, IDC_ST_SEARCH, searched});
    rows.push_back({"chooserClientLogin", chooser, IDC_ST_CLIENT_LOGIN, IDC_ST_SEARCH, searched});

    // The enter-date statement, taken by OK and by the Starting button.
    auto enterDate = [](StoredTextRefusal&) {
        auto* d = new CDlgEnterDate(nullptr);
        d->m_strCaption = "Date D. Closed";
        d->m_strStatement = ">01/02/2026 10:00";
        return Created(d);
    };
    auto statement = [](StoredTextRefusal&, CXDialog* d) {
        auto* e = static_cast<CDlgEnterDate*>(d);
        return std::string(e->m_strStatement.GetString()) + "/" + e->m_strRange.GetString();
    };
    rows.push_back({"enterDateStatement", enterDate, IDC_ENTER_DATE_STATEMENT, IDOK, statement});
    rows.push_back({"enterDateStatementStarting", enterDate, IDC_ENTER_DATE_STATEMENT, IDC_ENTER_DATE_STARTING,
                    statement});
    return rows;
}

TEST_P(StoredTextRefusal, namesTheCharacterAndStoresNothing)
{
    ZAV_START_TOOLKIT_OR_SKIP();
    const RefusalRow& row = GetParam();
    CXDialog* dialog = row.open(*this);
    ASSERT_NE(dialog, nullptr);
    const std::string before = row.stored(*this, dialog);
    boxes_.Clear();

    Type(dialog, row.field, kTyped);
    ClickButton(dialog, row.confirm);
    PumpUntil([&] { return !boxes_.Calls().empty(); }, 5000);  // the refusal's message

    EXPECT_EQ(row.stored(*this, dialog), before);
    EXPECT_EQ(dialog->GetResult(), 0);
    EXPECT_TRUE(dialog->IsShown());
    // The text stays as typed, for the user to correct.
    EXPECT_EQ(static_cast<wxTextCtrl*>(dialog->FindWindow(row.field))->GetValue().utf8_string(), kTyped);
    const std::vector<MessageBoxCall> calls = boxes_.Calls();
    dialog->Destroy();
    PumpUntilSettled();
    ASSERT_EQ(calls.size(), 1u);
    // The one message of the notes, naming the character.
    EXPECT_EQ(calls[0].text, CodePageRefusal(wxString::FromUTF8(kTyped)));
    EXPECT_NE(std::string(calls[0].text.GetString()).find("U+1F600"), std::string::npos) << calls[0].text.GetString();
}

INSTANTIATE_TEST_SUITE_P(Fields, StoredTextRefusal, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<RefusalRow>& row) { return row.param.name; });

}  // namespace
