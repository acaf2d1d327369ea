// The upper layer's function calls down, as a layer may.
#include "upper/upper.h"

#include "lower/lower.h"

int UpperValue()
{
    return LowerValue() + 1;
}
