// Reading the default tables of the database library straight from their
// files, so that the tests compare the records the library fills with the
// data as written, not with the library's own generated copy of it.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace dbrecords {

// The fields of every row of a tab-separated table; comments and blank
// lines skipped, quoted fields unquoted (\\ and \" undone).
inline std::vector<std::vector<std::string>> ReadTable(const std::string& relative)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(std::string(ZAV_TEST_SOURCE_DIR) + "/" + relative);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            std::string f = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            if (f.size() >= 2 && f.front() == '"' && f.back() == '"') {
                std::string u;
                for (std::size_t i = 1; i + 1 < f.size(); ++i) {
                    if (f[i] == '\\' && i + 2 < f.size()) ++i;
                    u += f[i];
                }
                f = u;
            }
            fields.push_back(f);
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace dbrecords
