// Copies of built binaries for installation tests: the debug sections
// stripped (smaller to serve), and, when a version is given, a version
// record carrying it, so that the copy passes for a release of that
// version.  The record built into the binary is rewritten in place (same
// size); a binary built without one is not copied (every shipped binary
// carries one).  Needs tests/support/child_process.cpp.
#pragma once

#include "support/child_process.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The size of a binary's version record section, 0 when it has none;
// `scratch` is a free file name for the section's bytes.
inline size_t VersionSectionSize(const std::string& file, const std::string& scratch)
{
    std::string out;
    const int rc = RunProgram({"/usr/bin/objcopy", "-O", "binary", "--only-section=.zav_version", file, scratch},
                              30000, &out);
    size_t size = 0;
    if (rc == 0) {
        std::ifstream in(scratch, std::ios::binary);
        size = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()).size();
    }
    std::filesystem::remove(scratch);
    return size;
}

// A copy of `from` at `to` without its debug sections, executable, with the
// file version `version` in its version record unless `version` is empty.
inline bool CopyBinaryWithVersion(const std::string& from, const std::string& to, const std::string& version)
{
    std::vector<std::string> argv = {"/usr/bin/objcopy", "--strip-debug"};
    std::string section;
    if (!version.empty()) {
        std::string record = "ZAVVERS1";
        for (const std::string& text : {std::string("\\StringFileInfo\\040904b0\\LegalCopyright"),
                                        std::string("Copyright (C) Orvanta"),
                                        std::string("\\StringFileInfo\\040904b0\\FileVersion"), version}) {
            record += text;
            record += '\0';
        }
        record += '\0';
        section = to + ".section";
        std::filesystem::create_directories(std::filesystem::path(section).parent_path());
        const size_t builtIn = VersionSectionSize(from, section);
        if (builtIn == 0 || record.size() > builtIn) return false;
        record.resize(builtIn, '\0');
        argv.insert(argv.end(), {"--update-section", ".zav_version=" + section});
        std::ofstream(section, std::ios::binary | std::ios::trunc) << record;
    }
    argv.push_back(from);
    argv.push_back(to);
    std::string out;
    const bool ok = RunProgram(argv, 60000, &out) == 0;
    if (!section.empty()) std::filesystem::remove(section);
    return ok && ::chmod(to.c_str(), 0755) == 0;
}
