// A header of the folder with no source of its name: it goes with the
// folder's lower library, which may not include the upper layer.
#pragma once
#include <common/upper.h>
