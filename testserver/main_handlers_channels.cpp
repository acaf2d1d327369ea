// The test server's main-interface handlers for dictation channels, voice
// response and voice paths.
#include "testserver/main_handlers.h"

void AddChannelHandlers(std::vector<dcerpc::RpcHandler>& /*h*/) {}
