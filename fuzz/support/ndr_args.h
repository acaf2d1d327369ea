// Fuzz support for the targets that drive the NDR engine by interface
// table: the test server's interfaces with their handlers (registered on a
// server that is never started), a procedure picked by two input values,
// and a client's argument buffers for any procedure, each larger than the
// sizes its in values name.
#pragma once

#include <cstdint>
#include <vector>

#include "rpcrt/dcerpc_server.h"
#include "rpcrt/ndr_engine.h"

namespace fuzz {

// Every interface of the test server, with its handlers.
const std::vector<const dcerpc::RpcServer::Registered*>& TestServerInterfaces();

struct ProcedureChoice {
    const dcerpc::RpcServer::Registered* reg;
    const NdrInterface* iface;
    const NdrProcedure* proc;  // never null: an opnum without a name picks the next one that has one
};
ProcedureChoice ChooseProcedure(uint8_t interfaceIndex, uint16_t opnum);

// A client's arguments for a call of `proc`: every scalar in value `count`,
// in strings "fuzz", buffers with room for what those sizes name.
class NdrClientArgs {
public:
    NdrClientArgs(const NdrProcedure& proc, uint32_t count);
    void** args() { return args_.data(); }

private:
    std::vector<std::vector<uint8_t>> storage_;
    std::vector<std::vector<uint8_t>> vectors_;
    std::vector<void*> args_;
};

}  // namespace fuzz
