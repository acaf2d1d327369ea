// The lower layer.
#pragma once

int LowerValue();
