// The characters that ids and user fields may hold: one set for the job
// record's id checks and for the dialogs' id-field validators.
#pragma once

#include "platform/export.h"

extern "C" ZAV_API const char pszValidIdFieldCharacters[];
