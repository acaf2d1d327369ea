// Test equipment: the check-in script and the uploaded client log.
#include "testserver/service_checkin.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/replace_file.h"
#include "testserver/answer_script.h"

namespace {

std::mutex g_lock;
AnswerScript g_script;
std::string g_logFile;

// Writes beside the file and renames it over: a reader sees a whole log.
bool WriteWhole(const std::string& path, const uint8_t* data, size_t size)
{
    // ReplaceFileContents reports success as 0, turned into true here. Mode 0600 leaves the log to
    // its owner.
    return ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(data), size), 0600, false) == 0;
}

}  // namespace

bool SetCheckinScriptSwitch(const char* text)
{
    return g_script.Set(text, false, [](const std::string& word, ScriptedAnswer* answer) {
        if (word != "log") return false;
        // Statuses travel unsigned, so -423 goes out as 4294966873 and reads as -423 again when
        // taken as signed.
        answer->value = uint32_t(-423);
        return true;
    });
}

void SetUploadedLogFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_logFile = path;
}

uint32_t AnswerCheckin()
{
    ScriptedAnswer answer;
    // An exhausted or unset script means success.
    if (!g_script.Next(&answer)) return 0;
    ActOnScriptedAnswer(answer);
    return answer.value;
}

uint32_t ReceiveUploadedLog(std::span<const uint8_t> log, const char* name)
{
    std::string file;
    {
        // The path is copied so that the file is written without holding the lock.
        std::lock_guard<std::mutex> lock(g_lock);
        file = g_logFile;
    }
    // The answer depends on the name alone; neither a missing log path nor a failed write changes
    // it.
    if (!file.empty()) WriteWhole(file, log.data(), log.size());
    return name && *name ? uint32_t(log.size()) : uint32_t(-1);
}
