// Reading another process's memory as its owner's debugger would: the
// readable mappings listed in /proc/PID/maps, read through /proc/PID/mem,
// searched for byte strings.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct MemoryHit {
    unsigned long address = 0;
    std::string mapping;  // the maps line of the region it lies in
    std::string around;   // the bytes about it, unprintable ones as '.'
};

struct MemoryScan {
    bool opened = false;              // /proc/PID/mem could be opened
    unsigned long long bytesRead = 0;  // what was read and searched
    std::vector<MemoryHit> hits;
};

// Every place where one of the needles stands in the process's readable
// memory. Regions larger than maxRegion (the sanitizer's shadow and its
// reserved ranges) and the kernel's [vvar]/[vsyscall] pages are left out;
// a region that cannot be read is skipped.
MemoryScan FindInProcessMemory(pid_t pid, const std::vector<std::string>& needles,
                               unsigned long long maxRegion = 1ull << 30);

// The text's bytes as they stand in UTF-16LE and in UTF-32LE (wide
// characters), for ASCII text.
std::string WidenAscii(const std::string& text, size_t width);
