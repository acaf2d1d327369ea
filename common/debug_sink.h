// The debug sink: records of comma-joined fields sent to the mailslot
// "\\machine\mailslot\<application>\KPXSVMailSlot" of a listening diagnostic
// tool.  On the local machine ("." or this computer's name) the mailslot is a
// Unix-domain datagram socket under the run-time folder; for another machine
// the records go as UDP datagrams to kDebugSinkUdpPort.  The sink's state is
// process-wide.
#pragma once

#include "platform/export.h"

#include <string>

// 1 while the sink is open, else 0; set only by the sink, for callers to test.
ZAV_API extern int gbDebugOn;

// 1 when the mailslot was opened (a local one must have its listener), else 0.
ZAV_API int KPXDN_OpenDebugSink(const char* machine, const char* sourceName, const char* application);

// Sends "source,application,counter,text,category,file,number,message" with
// its terminating zero byte; 1 when sent, else 0.  A failed send closes the
// sink.
ZAV_API int KPXDN_SendMessageToSink(const char* text, const char* category, const char* sourceFilePath,
                                    int number, const char* message);

// 1 when an open sink was closed, else 0.
ZAV_API int KPXDN_CloseDebugSink();

// Where a listening tool binds the local mailslot of an application:
// <run-time folder>/mailslot/<application>/KPXSVMailSlot.  "" when the
// application is not a plain name (empty, a separator, "..") or the path is
// too long for a socket.  The folders are not created here.
ZAV_API std::string KPXDN_GetLocalMailslotPath(const char* application);

// The UDP port of the mailslots of other machines (clear of the RPC
// endpoints 4022-4060).
constexpr int kDebugSinkUdpPort = 4071;
// Changes the UDP port that the next opening uses (a listening tool on a
// port of its own, tests).
ZAV_API void KPXDN_SetDebugSinkUdpPort(int port);
