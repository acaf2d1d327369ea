// Column widths of a list remembered in the registry: a text value of pixel
// widths joined by "," under a key that the list's owner names.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/registry_api.h"

#include <array>
#include <vector>

constexpr int LIST_MAX_COLUMNS = 50;
using RememberedWidths = std::array<int, LIST_MAX_COLUMNS>;

// Piece i of the text becomes the width of column position i (an empty or
// non-numeric piece gives 0); at most 50 pieces are taken.
void ParseRegistryWidths(const char* text, RememberedWidths& widths);
// "%d," for every column but the last, "%d" for the last.
CString FormatRegistryWidths(const std::vector<int>& widths);

// Reads the value (opening or creating the key): 1 with the widths set, 0
// (widths all -1) when there is no value or it does not fit 200 bytes.
int ReadRegistryWidths(const char* keyPath, const char* valueName, HKEY root,
                       RememberedWidths& widths);
// Writes the widths; 0 without key path or value name, or on failure.
int WriteRegistryWidths(const char* keyPath, const char* valueName, HKEY root,
                        const std::vector<int>& widths);
