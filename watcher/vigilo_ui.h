// What the watcher's steps show and ask: a status line and message boxes.
// The window gives them to the user; a run without a display answers them
// by rule and writes them to standard error; tests record them.
#pragma once

#include <string>

namespace vigilo {

enum class BoxKind { Ok, RetryCancel, YesNo };
enum class BoxAnswer { Ok, Retry, Cancel, Yes, No };

class VigiloUi {
public:
    virtual ~VigiloUi() = default;
    virtual void Status(const std::string& text) = 0;
    virtual BoxAnswer Ask(const std::string& text, const std::string& caption, BoxKind kind) = 0;
};

// Without a display: every line to standard error; OK boxes answered OK,
// Retry/Cancel with Cancel (the run rolls back rather than retry for
// ever), Yes/No with No (nothing is installed unasked).
class StderrUi : public VigiloUi {
public:
    void Status(const std::string& text) override;
    BoxAnswer Ask(const std::string& text, const std::string& caption, BoxKind kind) override;
};

}  // namespace vigilo
