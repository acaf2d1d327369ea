// Test equipment: the test server's tunnel side of one main-interface call,
// taken apart and put together by the procedure row's tunnel descriptors in
// the order they travel (which is not always the parameter order), so that
// an array's count is read before the array it sizes.  The arguments it
// holds follow the NDR engine's convention, ready for the RPC call that the
// tunnel forwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rpcrt/ndr_engine.h"
#include "rpc/server_main_procedures.h"

class TunnelRowFrame {
public:
    // The in bytes of a call of `row` (procedure `proc` of the table), the
    // token first where the row takes one.  0, or 1783 when the bytes do not
    // match the descriptors (short, long, a count that arrives after its
    // array or sizes more than the request carries).
    uint32_t Unmarshal(const ZavMainProcedure& row, const NdrProcedure& proc, uint32_t token, const uint8_t* in,
                       size_t length);
    void** args() { return args_.data(); }
    // The out bytes of the answer in descriptor order.
    std::string Marshal() const;

private:
    struct Out {
        int direction;
        uint8_t param;
        size_t bytes;
    };
    std::vector<std::vector<uint8_t>> storage_;
    std::vector<void*> args_;
    std::vector<Out> outs_;
};
