// CRegistry: one open key of the configuration registry, below the system's
// root path "SOFTWARE\Orvanta\Sonvale" or any other path the caller names.
// The object owns its key and closes it when destroyed.  Reads and writes
// answer 1 on success and 0 on failure.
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

ZAV_API CString GetSpecialComputerName();
ZAV_API unsigned long GenerateAndFetchSystemUUID(CString& id);
ZAV_API unsigned long GenerateAndFetchSystemUUIDWithOverwrite(CString& id);
