// Test equipment: the answers of the check-in procedures and the client
// log the server receives.
//
//   --checkin-script LIST  the check-ins (CheckinWithServer and
//                     CheckinWithServerWithActivity, in the order they
//                     come) are answered from the comma-separated list,
//                     one item each: a number answers that status, "log"
//                     answers -423 (the server asks for the client log),
//                     "fault:N" fails the call with the fault N (the call
//                     is lost); after the list every check-in answers 0
//   --checkin-log FILE     every uploaded client log (UploadMSINFOLog) is
//                     written to FILE as it came (imploded), replacing the
//                     one before; the answer stays the byte count
// A check-in from a token that this server did not hand out (a client of
// the server before a restart) answers -9, as a server that lost its
// sessions does.
#pragma once

#include <cstdint>
#include <cstdint>
#include <span>
#include <string>


// "LIST" as the switch gives it: false for an item it does not know.
bool SetCheckinScriptSwitch(const char* text);
void SetUploadedLogFile(const std::string& path);

// The handlers' answers.
uint32_t AnswerCheckin();
// The uploaded log: its size, or -1 without a file name.
uint32_t ReceiveUploadedLog(std::span<const uint8_t> log, const char* name);
