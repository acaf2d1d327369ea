// The web layer's holders: atomics, since the web server's threads read
// them while one of them may set them.
#include "framework/web/web_holders.h"

#include <atomic>

namespace {
std::atomic<uint32_t> g_logLevel{0};
std::atomic<CDebugTrace*> g_trace{nullptr};
std::atomic<CMessageSinkServer*> g_sink{nullptr};
}  // namespace

void setLogLevel(uint32_t level) { g_logLevel = level; }
uint32_t getLogLevel() { return g_logLevel; }
void setDebugTrace(CDebugTrace* trace) { g_trace = trace; }
CDebugTrace* getDebugTrace() { return g_trace; }
void setMessageSink(CMessageSinkServer* sink) { g_sink = sink; }
CMessageSinkServer* getMessageSink() { return g_sink; }
