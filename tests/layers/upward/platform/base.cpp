// The lower library's source.
#include "platform/base.h"
