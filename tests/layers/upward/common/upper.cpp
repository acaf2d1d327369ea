// The upper library's source.
#include "common/upper.h"
