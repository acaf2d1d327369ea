// Visibility of Patchwell's interface.  Patchwell builds its own copies of
// the shared sources with every ZAV_API symbol hidden; only what is marked
// PATCHWELL_API leaves the library.
#pragma once

#define PATCHWELL_API __attribute__((visibility("default")))
