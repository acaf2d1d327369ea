// Test equipment of the record helper tests that run against the testserver
// program: one server per suite (seeded, empty or with a database fault), a
// pool over it, and helpers that insert a fixture row through the table
// classes.
#pragma once

#include "support/exec_server_test.h"
#include "platform/message_box.h"

#include <cstring>
#include <string>
#include <vector>

class RecordsServerTest : public ExecServerTest {
protected:
    static bool StartServer(const char* prefix, bool seed, std::vector<std::string> extra = {})
    {
        ExecServerOptions options;
        options.seed = seed;
        options.extra = std::move(extra);
        return ExecServerTest::StartServer(prefix, options);
    }

    // Inserts record through a fresh table object of class Table: 1 when
    // it ran (the identity, if any, is stored in the record).
    template <class Table, class Record>
    int InsertRow(Record& record)
    {
        Table t;
        CDBConnection c(pool());
        return t.Insert(&c, &record, __FILE__, __LINE__);
    }

    ScopedMessageBoxRecorder boxes_;
};
