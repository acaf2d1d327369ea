// A statement run on its own on one database handle, and a transaction on
// that handle which is rolled back unless committed: the report list and the
// report sheet change a report and its privilege rows together.
#pragma once

#include "dbclient/db_connection.h"

// Runs one statement: 1 when it ran, 0 or the handle's failure otherwise.
inline int RunStatementText(CDBConnection& c, const char* text)
{
    c.Cancel();
    if (!c.Cmd(text))
        return 0;
    return c.ExecuteAndGetResults();
}

class CDBTransaction {
public:
    explicit CDBTransaction(CDBConnection& c) : c_(c) { begun_ = RunStatementText(c_, "BEGIN TRANSACTION") == 1; }
    ~CDBTransaction()
    {
        if (begun_ && !committed_)
            RunStatementText(c_, "ROLLBACK TRANSACTION");
    }
    CDBTransaction(const CDBTransaction&) = delete;
    CDBTransaction& operator=(const CDBTransaction&) = delete;
    bool Begun() const { return begun_; }
    bool Commit()
    {
        committed_ = begun_ && RunStatementText(c_, "COMMIT TRANSACTION") == 1;
        return committed_;
    }

private:
    CDBConnection& c_;
    bool begun_ = false;
    bool committed_ = false;
};
