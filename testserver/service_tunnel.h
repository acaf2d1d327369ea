// Test equipment: the HTTP tunnel's calls of the service interfaces (voice
// response, job transfer, transfer target), taken apart by the service's
// tunnel descriptors and answered by its handlers in this process, as the
// server's web extension hands them to the service.
#pragma once

#include <string>

// Answers the call named `name` under `selector` with its in bytes `in`
// and the token text of the request; false when no service procedure has
// that name under that selector (the call is then someone else's).
// *result is the procedure's answer or a status, *out the out bytes.
bool AnswerServiceTunnelCall(int selector, const std::string& name, const std::string& token, const std::string& in,
                             long* result, std::string* out);
