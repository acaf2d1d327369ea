// Fixtures of the folder, placement and version tests: a temporary folder
// of the test's own, removed when the test ends, and environment settings
// that are put back as they were (support/scoped_env.h).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_env.h"

class DirTempFolder {
public:
    DirTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zav-dirs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~DirTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    DirTempFolder(const DirTempFolder&) = delete;
    DirTempFolder& operator=(const DirTempFolder&) = delete;

    std::string str() const { return m_path.string(); }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}
