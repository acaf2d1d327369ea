// AddDSN over unixODBC's system settings (odbc_settings.h).
#include "framework/web/web_dsn.h"

#include <string>

#include "common/client_log.h"
#include "common/registry.h"
#include "framework/web/odbc_settings.h"
#include "platform/registry_api.h"

namespace {

constexpr size_t kMaxDataSourceName = 32;
const char kClientKey[] = "SOFTWARE\\Orvanta\\Sonvale\\Client";
const char kDriverValue[] = "ODBCDriver";
const char kDefaultDriver[] = "SQL Server";

// A name that can stand as a section of the settings file and nothing
// more: odbcinst's own rule, printable characters only, no blank at either
// end (the file's reader would drop it), and the length ODBC allows.
bool IsDataSourceName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxDataSourceName) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    return OdbcValidDataSourceName(name);
}

std::string ConfiguredDriver()
{
    CRegistry key(kClientKey, HKEY_LOCAL_MACHINE, 0, 1);
    CString driver;
    if (key.GetOpened() && key.GetValue(kDriverValue, driver) && !driver.IsEmpty())
        return static_cast<const char*>(driver);
    return kDefaultDriver;
}

}  // namespace

void AddDSN(const char* name)
{
    std::string dsn = name ? name : "";
    if (!IsDataSourceName(dsn)) {
        ClientLog("AddDSN: <%s> is not a valid data source name; nothing written.", dsn.c_str());
        return;
    }
    if (OdbcSystemDataSourceExists(dsn)) return;
    std::string driver = ConfiguredDriver();
    if (!OdbcDriverInstalled(driver)) {
        ClientLog("AddDSN: the ODBC driver <%s> is not installed; data source <%s> not created.", driver.c_str(),
                  dsn.c_str());
        return;
    }
    if (!OdbcWriteSystemDataSource(dsn, {{"Driver", driver}, {"Description", dsn}, {"LastUser", "sa"}}))
        ClientLog("AddDSN: writing data source <%s> failed.", dsn.c_str());
}
