// The on-line job table class and TServer.
#include "dbclient/tables_special.h"

#include "dbclient/schema_records.h"

#include <cstdint>

// Binds two table classes to their table names and record layouts and builds the job table's WHERE
// clause term by term, with And() called between one term and the next; assignment of both classes
// goes through KpxTableAssign.
CAud_OnlineTable::CAud_OnlineTable(CSQLTABLE_OT_TYPES_ENUM type)
    : CKPXSQLTable(GlobalTableNames[DB_Aud_Online], GlobalTablePointers[DB_Aud_Online], type, nullptr)
{
}

CAud_OnlineTable::~CAud_OnlineTable() = default;

CAud_OnlineTable& CAud_OnlineTable::operator=(const CAud_OnlineTable& other)
{
    return KpxTableAssign(*this, other);
}

int CAud_OnlineTable::AddJobIndexToWhere(int index)
{
    // The column is a tinyint: the term reads one byte.
    const uint8_t value = uint8_t(index);
    return AddToWhere(0, AudioCol::CurrentAudioTableIndex, "=", &value);
}

void CAud_OnlineTable::And()
{
    // On an object without a clause this does nothing, so a caller looping over terms may call it
    // before the first one too.
    if (HasAWhereClause())
        AddToWhere("AND");
}

TServer::TServer() : CKPXSQLTable("Commander..Server", ServerFixedRecordTable, SQLTABLE_OT_SINGLE, nullptr)
{
}

TServer::~TServer() = default;

TServer& TServer::operator=(const TServer& other)
{
    return KpxTableAssign(*this, other);
}
