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

#include "testserver/answer_script.h"

namespace {

std::mutex g_lock;
AnswerScript g_script;
std::string g_logFile;

// Writes beside the file and renames it over: a reader sees a whole log.
bool WriteWhole(const std::string& path, const uint8_t* data, size_t size)
{
    const std::string part = path + ".part";
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bool ok = done == size && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(part.c_str(), path.c_str()) == 0;
}

}  // namespace

bool SetCheckinScriptSwitch(const char* text)
{
    return g_script.Set(text, false, [](const std::string& word, ScriptedAnswer* answer) {
        if (word != "log") return false;
        answer->value = uint32_t(-423);
        return true;
    });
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
    ScriptedAnswer answer;
    if (!g_script.Next(&answer)) return 0;
    ActOnScriptedAnswer(answer);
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
