// The upper library's source.
#include "upper.h"
