// A machine hive three folders below a scratch folder
// (<scratch>/top/mid/reg/HKLM.db) for the tests of the rule that decides
// whether it counts, with the same shape again under <scratch>/other/ and
// <scratch>/evil/ holding other settings, ready to be linked or moved in.
// The settings are a text value "Origin" that says which hive was read.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/registry_api.h"
#include "support/private_world.h"
#include "support/temp_folder.h"

inline constexpr const char* kOriginKey = "SOFTWARE\\Orvanta\\Sonvale\\Client";
inline constexpr const char* kFixedMachineHive = "/var/lib/orvanta/registry/HKLM.db";
inline constexpr uid_t kOtherUser = 65534;

// Writes "Origin" = `origin` into the machine hive of `folder`; false when
// the hive there is not the one written.
inline bool WriteOrigin(const std::string& folder, const char* origin)
{
    setenv("ORVANTA_REGISTRY_DIR", folder.c_str(), 1);
    RegCloseHives();
    if (RegHiveFile(HKEY_LOCAL_MACHINE) != folder + "/HKLM.db" || !RegMachineHiveRefusal().empty()) return false;
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kOriginKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueEx(key, "Origin", 0, REG_SZ, reinterpret_cast<const BYTE*>(origin),
                                  DWORD(std::strlen(origin) + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    RegCloseHives();
    return ok;
}

// The "Origin" the machine settings give now; "" when none can be read.
inline std::string ReadOrigin()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kOriginKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char text[256] = {};
    DWORD size = sizeof text - 1;
    const LONG got = RegQueryValueEx(key, "Origin", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return got == ERROR_SUCCESS ? std::string(text) : std::string();
}

// A file's bytes; nothing when it does not exist.
inline std::optional<std::string> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HiveLayout {
public:
    HiveLayout() = default;
    HiveLayout(const HiveLayout&) = delete;
    HiveLayout& operator=(const HiveLayout&) = delete;
    ~HiveLayout() { Remove(); }

    // Makes the three trees (folders of mode 0755 whatever the umask) and
    // writes "checked", "elsewhere" and "evil" into their hives; the
    // registry is left pointing at the first.
    bool Create(const std::string& prefix)
    {
        std::string pattern = TempFolderPattern(prefix);
        if (!mkdtemp(pattern.data())) return false;
        scratch_ = pattern;
        if (chmod(scratch_.c_str(), 0755) != 0) return false;
        for (const char* tree : {"", "/other", "/evil"}) {
            std::string at = scratch_ + tree;
            if (*tree && !MakeFolder(at)) return false;
            for (const char* part : {"/top", "/mid", "/reg"})
                if (!MakeFolder(at += part)) return false;
        }
        if (!WriteOrigin(Other(Reg()), "elsewhere") || !WriteOrigin(Evil(Reg()), "evil") ||
            !WriteOrigin(Reg(), "checked"))
            return false;
        return true;
    }
    void Remove()
    {
        if (scratch_.empty()) return;
        RegCloseHives();
        RestoreWorldVariable("ORVANTA_REGISTRY_DIR");
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
        scratch_.clear();
    }

    std::string Top() const { return scratch_ + "/top"; }
    std::string Mid() const { return Top() + "/mid"; }
    std::string Reg() const { return Mid() + "/reg"; }
    std::string File() const { return Reg() + "/HKLM.db"; }
    // The same place in the other trees.
    std::string Other(const std::string& path) const { return scratch_ + "/other" + path.substr(scratch_.size()); }
    std::string Evil(const std::string& path) const { return scratch_ + "/evil" + path.substr(scratch_.size()); }
    std::string Aside(const std::string& path) const { return scratch_ + "/aside-" + path.substr(path.rfind('/') + 1); }
    const std::string& Scratch() const { return scratch_; }

private:
    static bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 && chmod(path.c_str(), 0755) == 0; }

    std::string scratch_;
};
