// Context help through an HTML help book: the book named by the
// application's help file path is opened at a numeric context id (the
// book's [MAP] section maps ids to pages).
#pragma once

#include "platform/export.h"

// Installs the opener of the HTML help book (call once the toolkit runs).
ZAV_API void InstallHtmlHelp();
// Closes the help window and forgets the book.
ZAV_API void ShutdownHtmlHelp();
