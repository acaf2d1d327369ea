// Whether a PostScript file that the printer wrote holds the whole document.
// The toolkit writes it through a buffered stream and never says whether a
// write failed (a full disk, a file size limit): such a file lacks its end.
#pragma once

#include "platform/export.h"

#include <cstddef>
#include <string>

// True when the text holds one "%%Page:" comment per page and, with pages,
// ends with the last page's "showpage" line.
ZAV_API bool PostScriptIsWhole(const std::string& text, size_t pages);
// The same for the file at `path`; false when it cannot be read.
ZAV_API bool PostScriptFileIsWhole(const std::string& path, size_t pages);
