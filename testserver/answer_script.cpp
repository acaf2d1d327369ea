// Test equipment: the scripted answers of the check-ins and the rights
// fetches.
#include "testserver/answer_script.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "rpcrt/dcerpc_server.h"
#include "platform/seh.h"

namespace {

// Base 0 lets a number be decimal, hex or octal: "16", "0x10" and "020" all give 16. Empty text is
// refused first, since strtol would read it as 0 without an error.
bool Number(const std::string& text, long* out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 0);
    // A value out of long's range sets errno, and trailing text such as "5x" leaves end before the
    // terminator; either way *out stays untouched.
    if (errno || *end) return false;
    *out = v;
    return true;
}

}  // namespace

bool AnswerScript::Set(const char* text, bool callWords, const ExtraWord& extra)
{
    std::deque<ScriptedAnswer> script;
    const std::string all = text ? text : "";
    size_t start = 0;
    // With <= a trailing comma still yields a last, empty item: "5," has size 2 and start becomes
    // 2. That item, like null or empty text, fails the whole list unless extra takes it.
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        const std::string item = all.substr(start, comma - start);
        ScriptedAnswer answer;
        long value = 0;
        // Asked first, so extra can override the built-in words; it has then filled the answer
        // itself.
        if (extra && extra(item, &answer)) {
        } else if (callWords && item == "lost") {
            answer.kind = ScriptedAnswer::kLost;
        } else if (callWords && item.rfind("slow:", 0) == 0 && Number(item.substr(5), &value) && value >= 0 &&
                   value <= 60000) {
            answer.kind = ScriptedAnswer::kSlow;
            answer.value = uint32_t(value);
        } else if (item.rfind("fault:", 0) == 0 && Number(item.substr(6), &value)) {
            answer.kind = ScriptedAnswer::kFault;
            answer.value = uint32_t(value);
        } else if (Number(item, &value)) {
            // A negative status wraps: "-1" is stored as 0xFFFFFFFF.
            answer.value = uint32_t(value);
        } else {
            return false;
        }
        script.push_back(answer);
        start = comma + 1;
    }
    // Reached only once every item has parsed; replaces whatever was left of the earlier list.
    std::lock_guard<std::mutex> lock(lock_);
    answers_ = script;
    return true;
}

bool AnswerScript::Next(ScriptedAnswer* answer)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (answers_.empty()) return false;
    *answer = answers_.front();
    answers_.pop_front();
    return true;
}

void ActOnScriptedAnswer(const ScriptedAnswer& answer)
{
    if (answer.kind == ScriptedAnswer::kLost) throw dcerpc::ConnectionLost{};
    if (answer.kind == ScriptedAnswer::kFault) RaiseException(answer.value);
    if (answer.kind == ScriptedAnswer::kSlow) std::this_thread::sleep_for(std::chrono::milliseconds(answer.value));
}
