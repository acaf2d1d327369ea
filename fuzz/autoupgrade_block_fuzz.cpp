// Fuzz target: the answers the auto-upgrade client takes apart during a
// download and a session's opening.  The first byte picks TransferBuffer2
// (a block of 32768 bytes and its count) or Connect (the token); the rest
// is the answer's stub data.  A count that the block check lets through
// always lies within the buffer and the item.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "autoupgrade/au_interface.h"
#include "autoupgrade/au_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t pick = data[0];
    ++data;
    --size;
    uint32_t result = 0;
    if (pick & 1) {
        uint32_t major = 0, minor = 0, token = 0;
        char empty[] = "";
        void* args[] = {empty, empty, empty, &major, &minor, &token};
        NdrUnmarshalResponse(AutoUpgradeRpcInterface.procedures[kAuConnect], args, data, size, &result);
        return 0;
    }
    std::vector<unsigned char> buffer(ZAV_AU_TRANSFER_BLOCK);
    uint32_t token = 0, asked = ZAV_AU_TRANSFER_BLOCK, count = 0;
    char name[] = "item.dat";
    void* args[] = {&token, name, buffer.data(), &asked, &count};
    if (NdrUnmarshalResponse(AutoUpgradeRpcInterface.procedures[kAuTransferBuffer2], args, data, size, &result) != 0)
        return 0;
    const uint64_t itemSize = uint64_t(pick) << 9;
    if (patchwell::BlockAnswerValid(long(int32_t(result)), count, asked, 0, itemSize) &&
        (count > buffer.size() || count > itemSize))
        __builtin_trap();
    return 0;
}
