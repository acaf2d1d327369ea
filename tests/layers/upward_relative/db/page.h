// The folder's upper library, on the upper layer.
#pragma once
#include "../ui/upper.h"
#include "core.h"
