// Test equipment: the commander service's sample answers and the switches
// that change them.
//
//   GetAddressForService  service 1 (servers), 4 (auto-upgrade servers) and
//                     7 (HTTP address) answer "127.0.0.1"; any other service
//                     answers 87 with an empty text.  An answer set with
//                     SetCommanderAnswer replaces the sample one (it may be
//                     empty); SetCommanderStatus makes the service fail with
//                     that status.  A list longer than the caller's buffer
//                     answers 234 with an empty text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rpcrt/dcerpc_server.h"

std::vector<dcerpc::RpcHandler> MakeCommanderHandlers();

void SetCommanderAnswer(uint32_t service, const std::string& answer);
void SetCommanderStatus(uint32_t service, uint32_t status);
// "N=TEXT" as the switches give it: false when N is not a number.
bool SetCommanderAnswerSwitch(const char* text);
bool SetCommanderStatusSwitch(const char* text);
