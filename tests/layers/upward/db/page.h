// The folder's upper library, on the upper layer.
#pragma once
#include "common/upper.h"
#include "db/core.h"
