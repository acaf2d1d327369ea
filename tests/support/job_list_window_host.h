// A job list main window for window tests: a document manager with the job
// list template, an MDI parent frame shown as the application's top window,
// and the job list environment its documents get.  A test fixture takes it
// as a second base, opens the window in SetUp and closes it in TearDown,
// which puts the previous environment source back.
#pragma once

#include "support/gui_support.h"
#include "joblist/job_list_doc_template.h"
#include "joblist/quillet_doc.h"
#include "joblist/quillet_view.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/docmdi.h>

#include <utility>

class JobListWindowHost {
protected:
    void OpenJobListWindow(JobListEnvironmentSource environment)
    {
        previous_ = SetJobListEnvironmentSource(std::move(environment));
        manager_ = new wxDocManager;
        tmpl_ = CreateJobListTemplate(manager_);
        frame_ = new wxDocMDIParentFrame(manager_, nullptr, wxID_ANY, "Job lists", wxDefaultPosition,
                                         wxSize(1000, 700));
        frame_->Show();
        wxTheApp->SetTopWindow(frame_);
        EXPECT_TRUE(PumpUntilDrawn(frame_)) << "the job list main window was not drawn";
    }
    void CloseJobListWindow()
    {
        if (manager_) manager_->CloseDocuments(true);
        if (frame_) frame_->Destroy();
        // The frame goes at the next idle time, before its document manager.
        EXPECT_TRUE(PumpUntilSettled()) << "the job list main window was not deleted";
        delete manager_;
        manager_ = nullptr;
        SetJobListEnvironmentSource(previous_);
    }
    // Opens the report as a job list document; its view, or null (a test
    // failure) when the document did not open.
    CQuilletView* OpenReportView(const _ReportFixedRecord& report, int oneTime)
    {
        CQuilletDoc* doc = OpenJobListDocument(tmpl_, report, oneTime);
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        auto* view = dynamic_cast<CQuilletView*>(doc->GetFirstView());
        if (view) {
            EXPECT_TRUE(PumpUntilDrawn(view->GetFrame())) << "the job list window was not drawn";
        }
        return view;
    }

    wxDocManager* manager_ = nullptr;
    CMultiDocTemplate* tmpl_ = nullptr;
    wxDocMDIParentFrame* frame_ = nullptr;
    JobListEnvironmentSource previous_;
};
