// Test equipment: the check-in script and the uploaded client log.
#include "testserver/service_checkin.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/replace_file.h"
#include "platform/seh.h"

namespace {

struct CheckinAnswer {
    bool fault = false;
    uint32_t value = 0;
};

std::mutex g_lock;
std::deque<CheckinAnswer> g_script;
std::string g_logFile;

bool Number(const std::string& text, long* out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 0);
    if (errno || *end) return false;
    *out = v;
    return true;
}

// Writes beside the file and renames it over: a reader sees a whole log.
bool WriteWhole(const std::string& path, const uint8_t* data, size_t size)
{
    return ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(data), size), 0600, false) == 0;
}

}  // namespace

bool SetCheckinScriptSwitch(const char* text)
{
    std::deque<CheckinAnswer> script;
    std::string all = text ? text : "";
    size_t start = 0;
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        const std::string item = all.substr(start, comma - start);
        CheckinAnswer answer;
        long value = 0;
        if (item == "log") {
            answer.value = uint32_t(-423);
        } else if (item.rfind("fault:", 0) == 0 && Number(item.substr(6), &value)) {
            answer.fault = true;
            answer.value = uint32_t(value);
        } else if (Number(item, &value)) {
            answer.value = uint32_t(value);
        } else {
            return false;
        }
        script.push_back(answer);
        start = comma + 1;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_script = script;
    return true;
}

void SetUploadedLogFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_logFile = path;
}

namespace {
std::atomic<bool> g_sessions{false};
}

void SetCheckinSessionsSwitch() { g_sessions = true; }
bool CheckinNeedsSession() { return g_sessions; }

uint32_t AnswerCheckin()
{
    CheckinAnswer answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_script.empty()) return 0;
        answer = g_script.front();
        g_script.pop_front();
    }
    if (answer.fault) RaiseException(answer.value);
    return answer.value;
}

uint32_t ReceiveUploadedLog(NdrServerFrame& f)
{
    const char* name = static_cast<const char*>(f.args()[3]);
    const uint32_t size = *static_cast<const uint32_t*>(f.args()[2]);
    std::string file;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        file = g_logFile;
    }
    if (!file.empty()) WriteWhole(file, static_cast<const uint8_t*>(f.args()[1]), size);
    return name && *name ? size : uint32_t(-1);
}
