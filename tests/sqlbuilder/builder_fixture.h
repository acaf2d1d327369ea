// Test equipment of the statement builder tests: one seeded testserver for
// the suite, a pool over it, and helpers that run a composed text or a
// table object's select on a fresh handle and count its rows.
#pragma once

#include "dbexec/exec_support.h"

class BuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new ExecServer;
        ExecServerOptions options;
        options.seed = true;
        ASSERT_TRUE(server_->Start("zav-sqlbuilder-", options));
    }
    static void TearDownTestSuite()
    {
        if (server_) server_->Stop();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(server_, nullptr);
        ASSERT_TRUE(client_.Connect(*server_, false));
    }
    void TearDown() override { client_.Disconnect(); }

    // The statement runs on the server: 1.
    int Runs(const CString& text)
    {
        CDBConnection c(client_.pool());
        return RunText(c, text.GetString());
    }
    // The object's select run and fetched to the end: the rows, -1 when
    // the select failed.
    int SelectRows(CKPXSQLTable& t, CDBConnection& c)
    {
        if (t.ExecuteSelect(&c, __FILE__, __LINE__) != 1) return -1;
        int rows = 0;
        for (int r = t.SelectNext(&c); r == -1; r = t.SelectNext(&c)) ++rows;
        return rows;
    }
    int SelectRows(CKPXSQLTable& t)
    {
        CDBConnection c(client_.pool());
        return SelectRows(t, c);
    }
    // The "%s %s %s %s %s %s %s" of a single or join select.
    static CString Compose(const char* select, const char* into, const char* from, const char* hint,
                           const char* where, const char* group, const char* order)
    {
        CString s;
        s.Format("%s %s %s %s %s %s %s", select, into, from, hint, where, group, order);
        return s;
    }

    static inline ExecServer* server_ = nullptr;
    ExecClient client_;
};
