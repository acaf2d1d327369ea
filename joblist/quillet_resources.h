// The job-list program's resources: its string table (the program's layer
// of the resource chain, registered when the program loads) and its help
// pages by context id.
#pragma once

#include <cstddef>
#include <cstdint>

// One row of quillet_help.tsv.
struct QuilletHelpPage {
    int32_t templateId;  // the dialog template that opens it, 0 for none
    int32_t context;     // the help context id
    const char* title;
};
extern const QuilletHelpPage g_quilletHelpPages[];
extern const std::size_t g_quilletHelpPages_count;

// The file name of the help book in the application folder.
constexpr const char* QUILLET_HELP_BOOK = "QUILLET.HLP";
// The context id of the book's contents page.
constexpr int QUILLET_HELP_CONTENTS_CONTEXT = 1;

// Adds the program's dialogs to the shared help map, in table order.
void AddQuilletHelpIds();
