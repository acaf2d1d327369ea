// Three values that the web layer keeps in Portico for the process: its log
// level, its debug trace and its message sink.  Portico only stores them.
#pragma once

#include <cstdint>

#include "framework/portico_export.h"

class CDebugTrace;
class CMessageSinkServer;

PORTICO_API void setLogLevel(uint32_t level);
PORTICO_API uint32_t getLogLevel();
PORTICO_API void setDebugTrace(CDebugTrace* trace);
PORTICO_API CDebugTrace* getDebugTrace();
PORTICO_API void setMessageSink(CMessageSinkServer* sink);
PORTICO_API CMessageSinkServer* getMessageSink();
