// The event log on Linux: an event source is a datagram socket to the
// system log (syslog's local socket, "/dev/log", or the path that
// ORVANTA_SYSLOG_SOCKET names), and a report is one syslog message with the
// source's name as its tag, the event id, category and insertion strings.
// Event types map to syslog severities (error, warning, information,
// notice for audits).
#pragma once

#include "platform/export.h"
#include "platform/wintypes.h"

constexpr WORD EVENTLOG_SUCCESS = 0x0000;
constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;
constexpr WORD EVENTLOG_AUDIT_SUCCESS = 0x0008;
constexpr WORD EVENTLOG_AUDIT_FAILURE = 0x0010;

// Only the local computer (server null or empty); null with the last error
// set when the source cannot be opened.
ZAV_API HANDLE RegisterEventSourceA(const char* server, const char* source);
// TRUE when the message was handed to the system log; FALSE with the last
// error (the socket's failure) otherwise.  The strings are arguments of the
// message, never formats; `sid` and the binary data are not used.
ZAV_API BOOL ReportEventA(HANDLE source, WORD type, WORD category, DWORD eventId, void* sid, WORD stringCount,
                          DWORD dataSize, const char** strings, void* data);
