// The folder's lower library: its includes beside it and through ".." that
// reach what only the folder's upper library may must be refused.
#include "core.h"
#include "page.h"
#include "../ui/upper.h"
#include "../platform/base.h"
#include "../db/page.h"
