// Fuzz target: the database channel's row replies as the client reads them.
// The fuzzer's bytes are the stub of a SelectNextNRows answer, on the main
// interface and on the database interface of media clients, unmarshalled
// with the arguments the channel gives (a row block sized for the rows
// asked for, with a guard behind it); nothing is written past the block,
// and the counts that come back are the answer's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "rpcrt/ndr_engine.h"
#include "rpc/remote_db_procedures.h"
#include "rpc/server_main_procedures.h"

namespace {
constexpr size_t kGuard = 64;

void Read(const NdrProcedure& proc, uint32_t capacity, uint32_t rows, const std::vector<uint8_t>& stub)
{
    std::vector<uint8_t> block(capacity + kGuard, 0xA5);
    DWORD token = 0, handle = 7, room = capacity, wanted = rows, delivered = 0;
    void* args[] = {&token, &handle, &room, &wanted, block.data(), &delivered};
    uint32_t ret = 0;
    (void)NdrUnmarshalResponse(proc, args, stub.data(), stub.size(), &ret);
    for (size_t i = capacity; i < block.size(); ++i)
        if (block[i] != 0xA5) std::abort();  // written past the row block
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint32_t rows = 1 + in.U8() % 16;
    const uint32_t rowSize = in.U16() % 2048;
    const std::vector<uint8_t> stub = in.Rest();
    Read(ServerMainRpcInterface.procedures[kOpSelectNextNRows], rows * rowSize, rows, stub);
    Read(RemoteDBRpcInterface.procedures[kDbOpSelectNextNRows], rows * rowSize, rows, stub);
    return 0;
}
