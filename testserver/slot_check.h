// The test server's handler slots held to an interface's slot table at
// start: a procedure the table answers has a handler, one it leaves
// unanswered on purpose has none (the server answers the interface's
// not-implemented fault).  The build's slots check reads the handler
// sources; this catches what reading them could miss.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rpcrt/dcerpc_server.h"

// The slots that disagree with the table, each said as "NAME (opnum N):
// answered but empty" or "... unanswered but filled".
template <typename Slot, size_t N>
std::vector<std::string> SlotMismatches(const Slot (&slots)[N], const std::vector<dcerpc::RpcHandler>& h)
{
    std::vector<std::string> out;
    for (const Slot& slot : slots) {
        const bool filled = slot.opnum < h.size() && h[slot.opnum];
        if (filled == slot.answered) continue;
        out.push_back(std::string(slot.name) + " (opnum " + std::to_string(slot.opnum) + "): " +
                      (slot.answered ? "answered but empty" : "unanswered but filled"));
    }
    return out;
}

// Ends the server's start, naming every slot that disagrees, unless each
// slot of `interface` is filled exactly as its table says.
template <typename Slot, size_t N>
void RequireSlotsAsTabled(const char* interface, const Slot (&slots)[N], const std::vector<dcerpc::RpcHandler>& h)
{
    std::vector<std::string> wrong = SlotMismatches(slots, h);
    for (const std::string& w : wrong) std::fprintf(stderr, "testserver: %s slot %s\n", interface, w.c_str());
    if (!wrong.empty()) std::abort();
}
