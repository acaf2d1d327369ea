// CRegistry: one open key of the configuration registry, read and written
// through the registry layer.  Every operation answers 1 or 0; the layer's
// code is not kept.
#include "common/registry.h"

#include <cstring>

namespace {
// The longest string value, terminating zero included, that the text form
// of GetValue reads.
constexpr DWORD kTextBufferSize = 1024;
}  // namespace

CRegistry::CRegistry(const char* keyPath, HKEY root, int create, int readOnly) : m_path(keyPath)
{
    REGSAM access = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
    if (!readOnly)
        access |= KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
    LONG rc;
    if (create && !readOnly) {
        DWORD disposition = 0;
        rc = RegCreateKeyEx(root, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                            &m_key, &disposition);
    } else {
        rc = RegOpenKeyEx(root, keyPath, 0, access, &m_key);
    }
    if (rc == ERROR_SUCCESS)
        m_opened = 1;
    else
        m_key = nullptr;
}

CRegistry::~CRegistry()
{
    if (m_opened)
        RegCloseKey(m_key);
}

int CRegistry::GetValue(const char* name, CString& text)
{
    text.Empty();
    if (!m_opened)
        return 0;
    char buffer[kTextBufferSize];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueEx(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return 0;
    // A value stored without its zero still ends inside the buffer.
    text = CString(buffer, static_cast<int>(strnlen(buffer, size)));
    return 1;
}

int CRegistry::GetValue(const char* name, unsigned long* number)
{
    if (!m_opened || !number)
        return 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueEx(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return 0;
    *number = value;
    return 1;
}

int CRegistry::GetValue(const char* name, void* buffer, int size)
{
    if (!m_opened || size < 0 || (!buffer && size))
        return 0;
    auto length = static_cast<DWORD>(size);
    return RegQueryValueEx(m_key, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &length) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

int CRegistry::GetValue(const char* name, char* buffer, int size, int type)
{
    if (!m_opened || size < 0 || (!buffer && size))
        return 0;
    // The caller's type is where the value's type would be returned; it is
    // not read back.
    DWORD valueType = static_cast<DWORD>(type);
    auto length = static_cast<DWORD>(size);
    return RegQueryValueEx(m_key, name, nullptr, &valueType, reinterpret_cast<BYTE*>(buffer),
                           &length) == ERROR_SUCCESS
               ? 1
               : 0;
}

int CRegistry::SetValue(const char* name, const char* text, int type)
{
    if (!m_opened || !text)
        return 0;
    auto size = static_cast<DWORD>(std::strlen(text) + 1);
    return RegSetValueEx(m_key, name, 0, static_cast<DWORD>(type),
                         reinterpret_cast<const BYTE*>(text), size) == ERROR_SUCCESS
               ? 1
               : 0;
}

int CRegistry::SetValue(const char* name, unsigned long number)
{
    if (!m_opened)
        return 0;
    // The stored number is 32 bits, as the original platform's unsigned long.
    auto value = static_cast<DWORD>(number);
    return RegSetValueEx(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                         sizeof value) == ERROR_SUCCESS
               ? 1
               : 0;
}

int CRegistry::SetValue(const char* name, void* data, int size)
{
    if (!m_opened || size < 0 || (!data && size))
        return 0;
    return RegSetValueEx(m_key, name, 0, REG_BINARY, static_cast<const BYTE*>(data),
                         static_cast<DWORD>(size)) == ERROR_SUCCESS
               ? 1
               : 0;
}

int CRegistry::DeleteSubKey(const char* name)
{
    if (!m_opened || !name)
        return 0;
    return RegDeleteKey(m_key, name) == ERROR_SUCCESS ? 1 : 0;
}

int CRegistry::DeleteValue(const char* name)
{
    if (!m_opened)
        return 0;
    return RegDeleteValue(m_key, name) == ERROR_SUCCESS ? 1 : 0;
}
