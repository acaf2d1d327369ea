// Symbol visibility of the database library: it is built with hidden
// visibility, and what it offers to programs is marked ZAVDB_API.
#pragma once

#define ZAVDB_API __attribute__((visibility("default")))
