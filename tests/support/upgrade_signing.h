// Test equipment for signed upgrades: a signing key made by the real
// minisign tool in a folder of the test, signatures of upgrade files made
// by it (trusted comment "file:NAME<TAB>version:V", prehashed or legacy),
// and the machine setting that trusts the key (or allows unsigned
// packages), written into the test's registry.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry_api.h"
#include "support/machine_settings_guard.h"

class UpgradeSigner {
public:
    // Makes a key pair without a password in `folder` (created); false
    // when minisign fails.
    bool Create(const std::string& folder)
    {
        folder_ = folder;
        ::mkdir(folder.c_str(), 0700);
        secret_ = folder + "/upgrade.key";
        public_ = folder + "/upgrade.pub";
        const std::string command = "minisign -G -W -f -p '" + public_ + "' -s '" + secret_ + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
        std::ifstream in(public_);
        std::string comment;
        std::getline(in, comment);
        std::getline(in, publicLine_);
        return !publicLine_.empty();
    }

    // Signs `file` into `signature` with the trusted comment `comment`.
    bool SignWithComment(const std::string& file, const std::string& signature, const std::string& comment,
                         bool legacy = false) const
    {
        const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + secret_ + "' -m '" +
                                    file + "' -x '" + signature + "' -t '" + comment + "' </dev/null >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
    // Signs an upgrade file as the packager does: beside it as NAME.minisig.
    bool Sign(const std::string& file, const std::string& name, const std::string& version,
              bool legacy = false) const
    {
        return SignWithComment(file, file + ".minisig", Comment(name, version), legacy);
    }
    // Signs the item `name` of a package folder of the test server's store
    // and lists its signature ("NAME.minisig") in the folder's manifest.
    bool SignItem(const std::string& folder, const std::string& name, const std::string& version) const
    {
        if (!Sign(folder + "/" + name, name, version)) return false;
        std::ofstream(folder + "/manifest.tsv", std::ios::app) << name << ".minisig\t" << version << "\t0\t-\t-\t-\n";
        return true;
    }
    static std::string Comment(const std::string& name, const std::string& version)
    {
        return "file:" + name + "\tversion:" + version;
    }

    // The key's base64 line, as the machine setting holds it.
    const std::string& PublicKey() const { return publicLine_; }
    const std::string& PublicKeyFile() const { return public_; }

    // The machine setting: these keys trusted ("" for none), unsigned
    // packages allowed or not.
    static bool SetTrust(const std::string& keys, bool allowUnsigned)
    {
        if (const ::testing::AssertionResult own = MachineHiveIsTheTests(); !own) {
            ADD_FAILURE() << "the trusted keys are not written: " << own.message();
            return false;
        }
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Sonvale\\Client", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        bool ok = RegSetValueEx(key, "UpgradeTrustedKeys", 0, REG_SZ, reinterpret_cast<const BYTE*>(keys.c_str()),
                                DWORD(keys.size() + 1)) == ERROR_SUCCESS;
        const DWORD allow = allowUnsigned ? 1 : 0;
        ok = RegSetValueEx(key, "AllowUnsignedUpgrades", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&allow),
                           sizeof allow) == ERROR_SUCCESS && ok;
        RegCloseKey(key);
        RegCloseHives();
        return ok;
    }
    bool TrustThisKey() const { return SetTrust(publicLine_, false); }

private:
    std::string folder_, secret_, public_, publicLine_;
};
