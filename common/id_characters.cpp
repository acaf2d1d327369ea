// The characters of ids and user fields.
#include "common/id_characters.h"

extern "C" const char pszValidIdFieldCharacters[] = ZAV_ID_FIELD_CHARACTERS;
