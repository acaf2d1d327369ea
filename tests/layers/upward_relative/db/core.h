// The folder's lower library.
#pragma once
#include "../platform/base.h"
