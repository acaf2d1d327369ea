// Test equipment of the NTLM tests: a temporary folder, files written with
// a given mode, and the testserver program on a free port.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rpc/child_process.h"

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/ntlm_test_XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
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

// The testserver program on a free port of 127.0.0.1.
class TestServerProcess {
public:
    bool Start(std::vector<std::string> extra = {})
    {
        std::vector<std::string> argv = {ZAV_TESTSERVER_PATH, "--port", "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        if (!child.Start(argv)) return false;
        std::string line;
        while (child.ReadLine(&line, 20000)) {
            if (line.rfind("listening 127.0.0.1:", 0) == 0) port = std::stoi(line.substr(20));
            if (line == "ready") return port > 0;
        }
        return false;
    }
    ChildProcess child;
    int port = 0;
};
