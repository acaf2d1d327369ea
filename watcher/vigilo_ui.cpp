// The watcher's answers without a display (see vigilo_ui.h).
#include "watcher/vigilo_ui.h"

#include <cstdio>

namespace vigilo {

// Prints statuses and boxes to standard error and answers boxes at once, without reading any
// input.
void StderrUi::Status(const std::string& text)
{
    std::fprintf(stderr, "vigilo: %s\n", text.c_str());
}

BoxAnswer StderrUi::Ask(const std::string& text, const std::string& caption, BoxKind kind)
{
    const char* answer = kind == BoxKind::Ok ? "OK" : kind == BoxKind::RetryCancel ? "Cancel" : "No";
    std::fprintf(stderr, "vigilo: [%s] %s -> %s\n", caption.c_str(), text.c_str(), answer);
    // Must agree with the word printed above; a kind added to BoxKind would become No in both.
    return kind == BoxKind::Ok ? BoxAnswer::Ok : kind == BoxKind::RetryCancel ? BoxAnswer::Cancel : BoxAnswer::No;
}

}  // namespace vigilo
