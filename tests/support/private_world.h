// Every test program runs in a world of its own (tests/support/private_world.cpp):
// a folder under the run's temporary folder holds its home, its run-time
// folder and its settings, and where it may mount, the program's fixed
// machine folder is a view of its own.  Programs and test programs it starts
// live in the same world.
#pragma once

#include <string>

// The program's fixed folder of machine data (the machine settings lie in
// its "registry" sub-folder).
inline constexpr const char* kFixedMachineFolder = "/var/lib/orvanta";

// The world's folder; "" when it could not be made.
const std::string& PrivateWorldFolder();
// Whether kFixedMachineFolder is this world's own view (a mount namespace of
// the test program's): an empty one, whatever the host holds there, and what
// the test writes there is seen by nothing else and goes with the world.
bool MachineFolderIsPrivate();
// Why it is not ("" when it is).
const std::string& MachineFolderNotPrivateBecause();
// A path that shows the host's kFixedMachineFolder as it is, from the world
// made by this program ("" when none).
const std::string& HostMachineFolder();
// Gives the variable `name` back the world's value (HOME, the XDG folders,
// APPDATA, ORVANTA_REGISTRY_DIR...), or removes it when the world sets none:
// what a test that moved it does at its end.
void RestoreWorldVariable(const char* name);
