// The folder a save dialog starts in: the folder of the file the user saved
// last (while it still exists), else the user's documents folder (XDG),
// else the toolkit's choice.  The process's current folder plays no part.
#pragma once

#include <string>

// The choice itself: `lastUsed` and `documents` as given, empty for none.
std::string ChooseSaveStartFolder(const std::string& lastUsed, const std::string& documents);
// Notes the folder of a file the user chose to save into.
void RememberSavedFile(const std::string& path);
// The folder noted last (empty before any).
std::string LastSaveFolder();
