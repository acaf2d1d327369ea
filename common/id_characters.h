// The characters that ids and user fields may hold: one set for the job
// record's id checks and for the dialogs' id-field validators.
#pragma once

#include "platform/export.h"

// The set as a literal, for the arrays exported under other names that hold
// it too (an array cannot be initialised from another).
#define ZAV_ID_FIELD_CHARACTERS "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ&$/-%+.*"

extern "C" ZAV_API const char pszValidIdFieldCharacters[];
