// The client log's compression for its upload: the PKWARE Data Compression
// Library's implode format (binary mode, 1024-byte dictionary), which the
// server expands, and the reverse.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/portico_export.h"

// The imploded bytes of `data`; empty when the compression failed.
PORTICO_API std::vector<unsigned char> CompressedLogBuffer(const unsigned char* data, size_t size);
// The exploded bytes; false when the input is not a whole imploded stream.
PORTICO_API bool ExpandedLogBuffer(const unsigned char* data, size_t size, std::vector<unsigned char>* out);
