// The parameter triples of a tunnel call (direction, pointer, size) and
// their derivation from an interface's procedure table, so that one table
// drives the RPC stubs and the tunnel on both sides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "rpcrt/ndr_engine.h"

enum HttpTunnelDirection : int {
    HTTP_IN = 0,          // value or buffer; a 1-byte value travels as the byte and 'a'
    HTTP_OUT = 1,         // value or buffer
    HTTP_IN_TEXT = 2,     // `size` bytes and a NUL
    HTTP_OUT_TEXT = 3,    // `size` bytes and one more byte that is dropped
};

struct HttpTunnelParam {
    int direction;
    void* pointer;
    int size;
};

// Bytes a triple adds to the request's in total and to the reply's out total.
ZAV_API int HttpTunnelInBytes(const HttpTunnelParam& p);
ZAV_API int HttpTunnelOutBytes(const HttpTunnelParam& p);

// The triples of a call of `proc` with the NDR engine's argument convention:
// in parameters in order, an in/out one as in then out, strings in as
// texts, out strings as texts of their capacity less the terminator, arrays
// of their size_is count.  0, or 1780 for a null argument, 1745 for a kind
// the tunnel cannot carry.
ZAV_API uint32_t HttpTunnelParamsFromTable(const NdrProcedure& proc, void* const* args,
                                           std::vector<HttpTunnelParam>* params);

// Server side: the in bytes of a call taken apart by the same table into
// storage of the frame's own, and the out bytes of the answer.  Unmarshal
// answers 0, or 1783 when the bytes do not match the table.
class ZAV_API HttpTunnelServerFrame {
public:
    uint32_t Unmarshal(const NdrProcedure& proc, const uint8_t* in, size_t length);
    void** args() { return args_.data(); }
    // The out bytes in parameter order, for the reply.
    std::string Marshal(const NdrProcedure& proc);
    // The out-byte total the client expects.
    size_t OutBytes() const;

private:
    std::vector<std::vector<uint8_t>> storage_;
    std::vector<void*> args_;
    std::vector<HttpTunnelParam> outs_;
};
