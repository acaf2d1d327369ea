// The lower layer's function; planted, it calls up into the upper layer
// through a declaration of its own, which no include check can see.
#include "lower/lower.h"

#ifdef PLANT_UPWARD_CALL
int UpperValue();
#endif

int LowerValue()
{
#ifdef PLANT_UPWARD_CALL
    return UpperValue() + 1;
#else
    return 1;
#endif
}
