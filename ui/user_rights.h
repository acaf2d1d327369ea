// The user-rights record that the server sends at logon.  It is kept with
// the other fixed records in common/records.h.
#pragma once

#include "common/records.h"
