// unixODBC's system settings through odbcinst.  The configuration mode is
// one setting of the process, so every use here holds one lock and puts
// the mode back.
#include "framework/web/odbc_settings.h"

#include <odbcinst.h>

#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

std::mutex g_lock;

class SystemMode {
public:
    SystemMode() : m_lock(g_lock)
    {
        if (!SQLGetConfigMode(&m_previous)) m_previous = ODBC_BOTH_DSN;
        SQLSetConfigMode(ODBC_SYSTEM_DSN);
    }
    ~SystemMode() { SQLSetConfigMode(m_previous); }
    SystemMode(const SystemMode&) = delete;
    SystemMode& operator=(const SystemMode&) = delete;

private:
    std::lock_guard<std::mutex> m_lock;
    UWORD m_previous = ODBC_BOTH_DSN;
};

// The section names of a settings file (a list of texts ended by an empty
// one).
bool HasSection(const char* file, const std::string& name)
{
    std::vector<char> buffer(65536);
    int n = SQLGetPrivateProfileString(nullptr, nullptr, "", buffer.data(), int(buffer.size()), file);
    if (n <= 0) return false;
    buffer.back() = 0;
    for (const char* p = buffer.data(); *p && p < buffer.data() + buffer.size(); p += std::strlen(p) + 1)
        if (strcasecmp(p, name.c_str()) == 0) return true;
    return false;
}

}  // namespace

bool OdbcSystemDataSourceExists(const std::string& name)
{
    SystemMode mode;
    return HasSection("odbc.ini", name);
}

bool OdbcDriverInstalled(const std::string& driver)
{
    SystemMode mode;
    return HasSection("odbcinst.ini", driver);
}

bool OdbcValidDataSourceName(const std::string& name) { return SQLValidDSN(name.c_str()) != 0; }

bool OdbcWriteSystemDataSource(const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& values)
{
    SystemMode mode;
    for (const auto& [key, value] : values)
        if (!SQLWritePrivateProfileString(name.c_str(), key.c_str(), value.c_str(), "odbc.ini")) return false;
    return true;
}
