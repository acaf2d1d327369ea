// Visibility of Portico's interface: the library is built with hidden
// visibility and exports only what is marked PORTICO_API.
#pragma once

#define PORTICO_API __attribute__((visibility("default")))
