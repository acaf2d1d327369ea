// The upper layer, on the lower one.
#pragma once
#include "../platform/base.h"
