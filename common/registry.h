// CRegistry: one open key of the configuration registry, below the system's
// root path "SOFTWARE\Orvanta\Sonvale" or any other path the caller names.
// The object owns its key and closes it when destroyed.  Reads and writes
// answer 1 on success and 0 on failure.  The class has no run-time class
// record of its own: GetRuntimeClass answers CObject's.
//
// Opening: read-only asks for query, enumerate and notify rights, otherwise
// also set value and create sub-key; the key is created when missing only
// when create is set and read-only is not.
#pragma once

#include "platform/cobject.h"
#include "platform/cstring.h"
#include "platform/registry_api.h"

constexpr const char* ZAV_REGISTRY_ROOT = "SOFTWARE\\Orvanta\\Sonvale";

class ZAV_API CRegistry : public CObject {
public:
    CRegistry(const char* keyPath, HKEY root, int create, int readOnly);
    ~CRegistry() override;
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    int GetOpened() const { return m_opened; }
    HKEY GetHandle() const { return m_key; }
    void GetSubKey(CString& path) const { path = m_path; }

    int GetValue(const char* name, CString& text);
    int GetValue(const char* name, unsigned long* number);
    int GetValue(const char* name, void* buffer, int size);
    int GetValue(const char* name, char* buffer, int size, int type);
    int SetValue(const char* name, const char* text, int type);
    int SetValue(const char* name, unsigned long number);
    int SetValue(const char* name, void* data, int size);
    int DeleteSubKey(const char* name);
    int DeleteValue(const char* name);

private:
    HKEY m_key = nullptr;
    CString m_path;
    int m_opened = 0;
};

// The computer name reported to the server: CLIENTNAME (the terminal
// client's device) unless it is "Console", else the host name's NetBIOS form;
// at most 15 characters.
ZAV_API CString GetSpecialComputerName();
// The system id "SystemUUID" of the user's hive, made and stored when there
// is none (the overwrite form always makes a new one); the result is the
// id's length.
ZAV_API unsigned long GenerateAndFetchSystemUUID(CString& id);
ZAV_API unsigned long GenerateAndFetchSystemUUIDWithOverwrite(CString& id);

// A new system id: the system's UUID in its lower-case 8-4-4-4-12 form, or,
// when the system cannot give one (or useSystemUuid is false), the computer
// name and two pseudo-random numbers "%s_%d_%d".
CString MakeSystemId(bool useSystemUuid);
