// A lower layer that reaches up: the include check must refuse it.
#pragma once
#include "platform/base.h"
#include "common/upper.h"
#include <common/upper.h>
#include <platform/base.h>
#include <sys/types.h>
