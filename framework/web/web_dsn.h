// AddDSN: the ODBC system data source of the web application's SQL Server
// databases, created once in unixODBC's system settings.
#pragma once

#include "framework/portico_export.h"

// Creates the data source `name` when the system settings hold none of that
// name; an existing one is left as it is.  The data source's driver is the
// unixODBC driver named by HKLM "SOFTWARE\Orvanta\Sonvale\Client" value
// "ODBCDriver" ("SQL Server" when not set); nothing is written when that
// driver is not installed or the name is not a valid data-source name
// (printable, no "[]{}(),;?*=!@\", no blank at either end, at most 32
// characters).  Reports nothing; what it did goes to the client log.
PORTICO_API void AddDSN(const char* name);
