// The arguments a recording helper program wrote to its file: each one
// ended by a NUL byte.  Tests of programs started with arguments read them
// back with this.
#pragma once

#include <string>
#include <vector>

// The NUL-ended items of `bytes`, in order; bytes after the last NUL are
// not an item.
inline std::vector<std::string> RecordedItems(const std::string& bytes)
{
    std::vector<std::string> items;
    std::string item;
    for (char c : bytes) {
        if (c == '\0') {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return items;
}
