// Wiping secrets from memory with explicit_bzero, dead stack frames with
// libsodium's, and the vector registers.
#include "ui/password_wipe.h"

#include <sodium.h>

#include <cstring>
#include <string.h>

namespace {

// Deeper than any call to the server goes, sanitizer frames included.
constexpr std::size_t kDeadStackBytes = 256 * 1024;

#if defined(__x86_64__)
// The registers that AVX-512 adds (the string and copy functions of the C
// library use them where the processor has them).
__attribute__((target("avx512f"))) void ZeroAvx512Registers()
{
    // With no outputs, the statement needs volatile to be kept, and the clobber list stops the
    // compiler from holding live values in these registers. They need their own pass because
    // vzeroall does not reach registers 16 to 31.
    asm volatile("vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
                 "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
                 "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
                 "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
                 "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
                 "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
                 "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
                 "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31"
                 :
                 :
                 : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25",
                   "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
}

// All of ymm0-ymm15 (and the upper parts of zmm0-zmm15).
__attribute__((target("avx"))) void ZeroAvxRegisters()
{
    asm volatile("vzeroall"
                 :
                 :
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                   "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

void ZeroSseRegisters()
{
    // SSE2 belongs to every x86-64 processor, so this needs no target attribute. Without AVX the
    // registers are 128 bits wide, and pxor clears them entirely.
    asm volatile("pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
                 "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
                 "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
                 "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15"
                 :
                 :
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                   "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}
#endif

// Chooses at run time, since an instruction the processor lacks would raise an illegal-instruction
// fault. The AVX-512 pass adds to the AVX one: with both features registers 0 to 31 are cleared,
// with AVX alone 0 to 15. On other architectures this does nothing.
void WipeVectorRegisters()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f"))
        ZeroAvx512Registers();
    if (__builtin_cpu_supports("avx"))
        ZeroAvxRegisters();
    else
        ZeroSseRegisters();
#endif
}

}  // namespace

void WipeMemory(void* data, std::size_t size)
{
    // Null or a zero size is accepted and does nothing.
    if (data && size)
        explicit_bzero(data, size);
}

void WipeString(CString& text)
{
    const int length = text.GetLength();
    if (length > 0) {
        // The bytes are overwritten before the length drops to 0; emptying the text first could
        // give up the buffer with the secret still in it.
        char* bytes = text.GetBuffer(length);
        explicit_bzero(bytes, static_cast<std::size_t>(length));
        text.ReleaseBuffer(0);
    }
    text.Empty();
}

// `value` must not point into `text`, whose bytes are zeroed before the new value is read. A null
// `value` leaves the text empty.
void ReplaceSecret(CString& text, const char* value)
{
    WipeString(text);
    text = value ? value : "";
}

void WipeSecretTraces()
{
    // The stack goes first, because clearing it may itself use vector registers, which the next
    // call then zeroes. The calling thread needs the room for it: 256 * 1024 = 262144 bytes below
    // this frame.
    sodium_stackzero(kDeadStackBytes);
    WipeVectorRegisters();
}
