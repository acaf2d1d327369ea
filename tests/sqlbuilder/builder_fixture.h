// Test equipment of the statement builder tests: one seeded testserver for
// the suite, a pool over it, and helpers that run a composed text or a
// table object's select on a fresh handle and count its rows.
#pragma once

#include "support/exec_server_test.h"

class BuilderTest : public ExecServerTest {
protected:
    static void SetUpTestSuite()
    {
        ExecServerOptions options;
        options.seed = true;
        ASSERT_TRUE(StartServer("zav-sqlbuilder-", options));
    }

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
};
