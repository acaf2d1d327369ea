// The upper layer, on the lower one.
#pragma once

int UpperValue();
