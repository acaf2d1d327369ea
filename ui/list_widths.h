// Column widths of a list remembered in the registry: a text value of pixel
// widths joined by "," under a key that the list's owner names.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"
#include "platform/registry_api.h"

#include <array>
#include <vector>

// The job list offers 54 columns; the remembered text of that many widths
// (up to five digits and a comma each) fits the read buffer.
constexpr int LIST_MAX_COLUMNS = 64;
constexpr int kRegistryWidthsBuffer = 512;
using RememberedWidths = std::array<int, LIST_MAX_COLUMNS>;

// Piece i of the text becomes the width of column position i (an empty or
// non-numeric piece gives 0); at most LIST_MAX_COLUMNS pieces are taken.
void ParseRegistryWidths(const char* text, RememberedWidths& widths);
// "%d," for every column but the last, "%d" for the last.
CString FormatRegistryWidths(const std::vector<int>& widths);

// Reads the value (opening or creating the key): 1 with the widths set, 0
// (widths all -1) when there is no value or it does not fit
// kRegistryWidthsBuffer bytes with its terminator.
int ReadRegistryWidths(const char* keyPath, const char* valueName, HKEY root,
                       RememberedWidths& widths);
// Writes the widths; 0 without key path or value name, or on failure.
int WriteRegistryWidths(const char* keyPath, const char* valueName, HKEY root,
                        const std::vector<int>& widths);
