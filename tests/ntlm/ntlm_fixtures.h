// Test equipment of the NTLM tests: a temporary folder and files written
// with a given mode (the testserver program comes from tests/support).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/child_process.h"
#include "support/testserver_process.h"

class TempDir {
public:
    TempDir()
    {
        std::string pattern = TempFolderPattern("ntlm_test_");
        path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    // Writes `text` to name in the folder with `mode`; the full path.
    std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) const
    {
        std::string file = path + "/" + name;
        std::ofstream(file, std::ios::binary) << text;
        ::chmod(file.c_str(), mode);
        return file;
    }
    std::string path;
};
