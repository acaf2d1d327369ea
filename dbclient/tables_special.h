// The table classes that do not follow the family pattern: the on-line job
// table with its two WHERE helpers, and TServer over the commander service's
// server list.
#pragma once

#include "dbclient/schema_tables.h"
#include "dbclient/sql_table.h"

class ZAVDB_API CAud_OnlineTable : public CKPXSQLTable {
public:
    // Always without a database text.
    explicit CAud_OnlineTable(CSQLTABLE_OT_TYPES_ENUM type = SQLTABLE_OT_SINGLE);
    ~CAud_OnlineTable() override;
    CAud_OnlineTable& operator=(const CAud_OnlineTable& other);

    // Appends the term "CurrentAudioTableIndex = index" to the WHERE clause.
    int AddJobIndexToWhere(int index);
    // Appends "AND", but only when the object already has a WHERE clause.
    void And();
};

// The commander service's "Server" table.
class ZAVDB_API TServer : public CKPXSQLTable {
public:
    TServer();
    ~TServer() override;
    TServer& operator=(const TServer& other);
};
