// The testserver program's statement log ("--db-log <file>"): one line per
// database operation, its fields apart by tabs: the server's handle, the
// operation, its text (with \n, \t, \r and \\ escaped) and notes.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// One line of the server's statement log.
struct LoggedOperation {
    unsigned long handle = 0;
    std::string operation;
    std::string text;   // unescaped
    std::string notes;
};

// A field of the log with its escapes undone.
inline std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The log's lines from line `from` on.
inline std::vector<LoggedOperation> ReadStatementLog(const std::string& path, size_t from = 0)
{
    std::vector<LoggedOperation> out;
    std::ifstream in(path);
    std::string line;
    for (size_t n = 0; std::getline(in, line); ++n) {
        if (n < from) continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        while (f.size() < 4) f.emplace_back();
        out.push_back({std::strtoul(f[0].c_str(), nullptr, 10), f[1], Unescape(f[2]), f[3]});
    }
    return out;
}
