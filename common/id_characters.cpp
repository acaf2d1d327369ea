// The characters of ids and user fields.
#include "common/id_characters.h"

extern "C" const char pszValidIdFieldCharacters[] =
    "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ&$/-%+.*";
