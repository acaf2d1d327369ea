// The folder's upper library's source, which may include both.
#include "page.h"
#include "core.h"
#include "../ui/upper.h"
