// The system data sources of unixODBC (odbc.ini in the system settings
// folder, ODBCSYSINI when set) and its installed drivers (odbcinst.ini),
// through odbcinst.  Kept apart from the platform types, which unixODBC's
// headers define in their own way.
#pragma once

#include <string>
#include <utility>
#include <vector>

// True when the system settings hold a data source of that name (without
// regard to case, as unixODBC looks names up).
bool OdbcSystemDataSourceExists(const std::string& name);
// True when odbcinst.ini holds a driver of that name.
bool OdbcDriverInstalled(const std::string& driver);
// True when the name is one that odbcinst accepts for a data source.
bool OdbcValidDataSourceName(const std::string& name);
// Writes the section `name` with the values in order; false when a write
// failed.
bool OdbcWriteSystemDataSource(const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& values);
