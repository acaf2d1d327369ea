// Test equipment of the record helper tests that run against the testserver
// program: one server per suite (seeded, empty or with a database fault), a
// pool over it, and helpers that insert a fixture row through the table
// classes.
#pragma once

#include "dbexec/exec_support.h"
#include "platform/message_box.h"

#include <cstring>
#include <string>
#include <vector>

class RecordsServerTest : public ::testing::Test {
protected:
    static bool StartServer(const char* prefix, bool seed, std::vector<std::string> extra = {})
    {
        server_ = new ExecServer;
        ExecServerOptions options;
        options.seed = seed;
        options.extra = std::move(extra);
        return server_->Start(prefix, options);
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

    CDBPool* pool() { return client_.pool(); }

    // Inserts record through a fresh table object of class Table: 1 when
    // it ran (the identity, if any, is stored in the record).
    template <class Table, class Record>
    int InsertRow(Record& record)
    {
        Table t;
        CDBConnection c(pool());
        return t.Insert(&c, &record, __FILE__, __LINE__);
    }

    static inline ExecServer* server_ = nullptr;
    ExecClient client_;
    ScopedMessageBoxRecorder boxes_;
};
