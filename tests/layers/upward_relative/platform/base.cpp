// The lower library's source.
#include "base.h"
