// The folder's lower library, which may not include the upper layer.
#include "db/core.h"
#include "common/upper.h"
#include "platform/base.h"
