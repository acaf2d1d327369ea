// Test equipment: a scripted list of answers for one kind of call, as the
// switches give it ("N,fault:N,..."), taken one per call in the order the
// calls come; once the list is used up every call is answered normally.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

struct ScriptedAnswer {
    enum Kind { kStatus, kFault, kLost, kSlow } kind = kStatus;
    uint32_t value = 0;  // the status, the fault's code, or the delay in ms
};

class AnswerScript {
public:
    // An item the list's own words do not cover: true when `word` names an
    // answer (written into the answer).
    using ExtraWord = std::function<bool(const std::string& word, ScriptedAnswer* answer)>;
    // "N" answers status N, "fault:N" fails the call with fault N, and, with
    // callWords set, "lost" loses the call with its connection and
    // "slow:MS" answers normally after MS milliseconds.  False (and the
    // list unchanged) for an item it does not know.
    bool Set(const char* text, bool callWords, const ExtraWord& extra = nullptr);
    // The next answer; false when the list is used up.
    bool Next(ScriptedAnswer* answer);

private:
    std::mutex lock_;
    std::deque<ScriptedAnswer> answers_;
};

// Acts on a fault or a lost call (raised, does not return) and waits out a
// slow answer's delay; a status is left to the caller.
void ActOnScriptedAnswer(const ScriptedAnswer& answer);
