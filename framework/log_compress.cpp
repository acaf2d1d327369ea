// Implode and explode through the PKWARE-compatible routines of Debian's
// StormLib, reading from a memory copy and appending every output block to
// a growing buffer.
#include "framework/log_compress.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
// The library's two routines (its header is not installed).
unsigned int implode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf, void* param,
                     unsigned int* type, unsigned int* dsize);
unsigned int explode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf, void* param);
}

namespace {

constexpr unsigned int kBinary = 0;
constexpr unsigned int kDictionary = 1024;
// The work areas: the library's structures (36312 and 12596 bytes in a
// 32-bit build) are larger with 64-bit pointers, so room is generous.
constexpr size_t kImplodeWork = 64 * 1024;
constexpr size_t kExplodeWork = 32 * 1024;

struct Stream {
    const unsigned char* in;
    size_t size;
    size_t at = 0;
    std::vector<unsigned char>* out;
};

unsigned int ReadBlock(char* buf, unsigned int* size, void* param)
{
    auto* s = static_cast<Stream*>(param);
    const size_t n = std::min<size_t>(*size, s->size - s->at);
    if (n) std::memcpy(buf, s->in + s->at, n);
    s->at += n;
    return unsigned(n);
}

void WriteBlock(char* buf, unsigned int* size, void* param)
{
    auto* s = static_cast<Stream*>(param);
    s->out->insert(s->out->end(), reinterpret_cast<unsigned char*>(buf), reinterpret_cast<unsigned char*>(buf) + *size);
}

}  // namespace

std::vector<unsigned char> CompressedLogBuffer(const unsigned char* data, size_t size)
{
    std::vector<unsigned char> out;
    auto work = std::make_unique<char[]>(kImplodeWork);
    std::memset(work.get(), 0, kImplodeWork);
    Stream s{data, data ? size : 0, 0, &out};
    unsigned int type = kBinary, dictionary = kDictionary;
    if (implode(ReadBlock, WriteBlock, work.get(), &s, &type, &dictionary) != 0) out.clear();
    return out;
}

bool ExpandedLogBuffer(const unsigned char* data, size_t size, std::vector<unsigned char>* out)
{
    out->clear();
    if (!data || size < 2) return false;
    auto work = std::make_unique<char[]>(kExplodeWork);
    std::memset(work.get(), 0, kExplodeWork);
    Stream s{data, size, 0, out};
    return explode(ReadBlock, WriteBlock, work.get(), &s) == 0;
}
