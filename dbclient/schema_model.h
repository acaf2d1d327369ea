// The schema model of the database library: the column descriptor of a
// field-node table, the field type codes and attribute bits it carries, and
// the object types of a table object.  The tables themselves (the field-node
// arrays, the table arrays and the fixed records) are generated from the
// schema data into schema_tables.h.
#pragma once

#include "dbclient/export.h"

#include <cstdint>

// One column of a table.  A field-node table is an array of these in column
// order, ended by a node whose name is null (type KPX_FT_END).  The column
// index that every table operation takes is the position in that array.
struct tagKPXSQLFIELDNODE {
    const char* name;        // the column's name in SQL; null ends the table
    int32_t label;           // string id of the column's caption, 0 for none
    int32_t type;            // field type code, KPX_FT_...
    int32_t attributes;      // KPX_FA_... bits
    int32_t offset;          // byte offset of the value in the fixed record
    int32_t length;          // bytes of the value; texts count their terminating zero
    int8_t foreignTable;     // DB_TABLE_ENUM of the table referred to, -1 none
    int8_t foreignColumn;    // column index in that table, -1 none
};
typedef tagKPXSQLFIELDNODE KPXSQLFIELDNODE;
typedef const tagKPXSQLFIELDNODE* LPKPXSQLFIELDNODE;

// Field type codes: how the value is held in the record and which SQL type
// a created column gets.
enum : int32_t {
    KPX_FT_CHAR = 0,      // zero-terminated text, char(length - 1)
    KPX_FT_INT = 1,       // int32
    KPX_FT_DATETIME = 2,  // _qdTIMESTAMP_STRUCT, 16 bytes
    KPX_FT_IMAGE = 3,     // a 16-byte slot; the data moves by the BLOB operations
    KPX_FT_FLOAT = 4,     // double
    KPX_FT_END = 5,       // only in the terminating node
    KPX_FT_IDENTITY = 6,  // int32 assigned by the server, at most one per table
    KPX_FT_INT2 = 7,      // int32, treated exactly as KPX_FT_INT
    KPX_FT_TINYINT = 8,   // one unsigned byte
    KPX_FT_SMALLINT = 9,  // int16
};

// Attribute bits.  Only 0x01 and 0x40 change what an operation does; the
// others are carried for the family's configuration programs.
enum : int32_t {
    KPX_FA_NULL_BELOW_ONE = 0x01,  // an integer below 1 is written as NULL
    KPX_FA_HARDWARE_KEY = 0x02,    // identity, master and device columns; profile derivation
    KPX_FA_RIGHTS_WORD = 0x04,     // an AdminGroup column holding one program's rights word
    KPX_FA_STATUS = 0x08,          // AdminGroup.Status
    KPX_FA_VOICE_PATH = 0x20,      // VoiceUserProfile.VoicePath
    KPX_FA_NULLABLE = 0x40,        // the column allows NULL
};

// How the tables of one table object combine in a statement.
enum CSQLTABLE_OT_TYPES_ENUM : int32_t {
    SQLTABLE_OT_SINGLE = 0,  // one table; column names without prefix
    SQLTABLE_OT_JOIN = 1,    // several tables in one FROM, each with an alias letter
    SQLTABLE_OT_UNION = 2,   // one SELECT per table joined by UNION
};

// True for the two integer codes that every operation treats alike.
constexpr bool KpxIsIntType(int32_t type) { return type == KPX_FT_INT || type == KPX_FT_INT2; }
