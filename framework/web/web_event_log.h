// The web layer's event reports: LogEvent sends one event of the source
// "Orvanta ZAV WebServer" to the system log, HandleException reports a
// caught structured exception with the place and thread it came from.
#pragma once

#include <cstdint>

#include "framework/portico_export.h"

class CSEHException;

// At most the first 8 texts become the event's strings: 0, or the system
// error code of the failed report (a source that could not be opened at the
// first call fails every report with its code).
PORTICO_API uint32_t LogEvent(uint16_t type, uint32_t eventId, uint16_t category, int count, ...);
PORTICO_API void HandleException(const CSEHException& exception, const char* place, long line);
