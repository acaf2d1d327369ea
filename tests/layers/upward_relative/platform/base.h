// The lower layer itself.
#pragma once
