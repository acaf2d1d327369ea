// Fuzz support: the test server's interface tables and a client's argument
// buffers (see ndr_args.h).
#include "ndr_args.h"

#include <cstring>

#include "fuzz_support.h"
#include "testserver/server_interfaces.h"

namespace fuzz {

// Both statics are built at the first call. The list holds pointers to the server's registrations,
// which is why the server is never deleted. A position in this list is the interface index that
// ChooseProcedure takes.
const std::vector<const dcerpc::RpcServer::Registered*>& TestServerInterfaces()
{
    static dcerpc::RpcServer* server = [] {
        PrivateFolder();
        auto* s = new dcerpc::RpcServer;  // lives to the process's end
        RegisterServerInterfaces(*s);
        return s;
    }();
    static const std::vector<const dcerpc::RpcServer::Registered*> list = server->Interfaces();
    return list;
}

// Both values wrap, so any input picks something. With 10 procedures, opnum 12 starts at entry 2
// and moves to 3 if 2 has no name.
ProcedureChoice ChooseProcedure(uint8_t interfaceIndex, uint16_t opnum)
{
    const auto& list = TestServerInterfaces();
    const dcerpc::RpcServer::Registered* reg = list[interfaceIndex % list.size()];
    const NdrInterface* iface = reg->table;
    for (uint16_t k = 0; k < iface->procedureCount; ++k) {
        const NdrProcedure& p = iface->procedures[(opnum + k) % iface->procedureCount];
        if (p.name) return {reg, iface, &p};
    }
    std::abort();  // every table has a named procedure
}

NdrClientArgs::NdrClientArgs(const NdrProcedure& proc, uint32_t count)
    : storage_(proc.paramCount), vectors_(proc.paramCount), args_(proc.paramCount, nullptr)
{
    for (uint16_t i = 0; i < proc.paramCount; ++i) {
        const NdrParam& p = proc.params[i];
        if (p.kind == NDR_POINTER_VECTOR) {
            args_[i] = &vectors_[i];
            continue;
        }
        size_t unit = p.size ? p.size : 1;
        // With unit 4 and count 3 this gives 4 * 4 + 64 = 80 bytes. Widening count first keeps the
        // + 1 from wrapping at the largest uint32_t.
        size_t bytes = NdrScalarSize(p.kind) ? 8 : unit * (size_t(count) + 1) + 64;
        storage_[i].assign(bytes, 0);
        if (NdrScalarSize(p.kind) && p.kind != NDR_DOUBLE) std::memcpy(storage_[i].data(), &count, 4);
        // Five bytes, so the terminating zero is copied too.
        if (p.kind == NDR_STRING || p.kind == NDR_FIXED_STRING) std::memcpy(storage_[i].data(), "fuzz", 5);
        args_[i] = storage_[i].data();
    }
}

}  // namespace fuzz
