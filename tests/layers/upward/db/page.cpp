// The folder's upper library's source.
#include "db/page.h"
#include "db/shared.h"
#include <common/upper.h>
