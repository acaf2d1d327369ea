// Everything a caller needs to work with the schema's tables: the table
// enumeration and arrays, the fixed records and every table class.
#pragma once

#include "dbclient/schema_classes.h"
#include "dbclient/schema_records.h"
#include "dbclient/schema_tables.h"
#include "dbclient/tables_special.h"
