// The environment record's bytes: each field written little-endian at its
// offset, texts cut to their room and zero-terminated.
#include "framework/portico_environment.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The offsets are the record's layout as the server receives it, so moving one changes the format.
// Gaps between fields stay zero.
constexpr size_t kComputerAt = 4, kComputerMax = 30;
constexpr size_t kTotalMemoryAt = 40, kAvailableMemoryAt = 48, kDiskTotalAt = 56, kDiskFreeAt = 64;
constexpr size_t kMajorAt = 72, kMinorAt = 76, kBuildAt = 80, kPlatformAt = 84;
constexpr size_t kServicePackAt = 88, kServicePackMax = 127;
constexpr size_t kServicePackMajorAt = 218, kServicePackMinorAt = 220;
constexpr size_t kRegistrationTypeAt = 228;
constexpr size_t kUserAt = 258, kUserMax = 60;
constexpr size_t kLocalTimeAt = 320;
// The text ends at 88 + 127 = 215 at the latest, which leaves a zero byte before the field at 218.
static_assert(kServicePackAt + kServicePackMax < kServicePackMajorAt);
static_assert(kLocalTimeAt + sizeof(_qdTIMESTAMP_STRUCT) <= kEnvironmentRecordSize);

// The type of value decides how many bytes are written, which is why callers cast to fixed widths.
// Bytes are copied in the machine's own order, and the offset is not checked against the record's
// size.
template <typename T>
void Put(std::vector<unsigned char>& r, size_t at, T value)
{
    std::memcpy(r.data() + at, &value, sizeof value);
}

// Writes no terminator; it relies on the record being zero-filled. A computer name of 35
// characters fills bytes 4 to 33 with its first 30, and byte 34 stays zero.
void PutText(std::vector<unsigned char>& r, size_t at, const CString& text, size_t max)
{
    const size_t n = std::min<size_t>(size_t(text.GetLength()), max);
    std::memcpy(r.data() + at, static_cast<const char*>(text), n);
}

}  // namespace

std::vector<unsigned char> BuildEnvironmentRecord(const EnvironmentRecordFields& f)
{
    std::vector<unsigned char> r(kEnvironmentRecordSize, 0);
    PutText(r, kComputerAt, f.computer, kComputerMax);
    Put(r, kTotalMemoryAt, f.totalMemory);
    Put(r, kAvailableMemoryAt, f.availableMemory);
    Put(r, kDiskTotalAt, f.diskTotal);
    Put(r, kDiskFreeAt, f.diskFree);
    Put(r, kMajorAt, uint32_t(f.os.majorVersion));
    Put(r, kMinorAt, uint32_t(f.os.minorVersion));
    Put(r, kBuildAt, uint32_t(f.os.buildNumber));
    Put(r, kPlatformAt, uint32_t(f.os.platformId));
    PutText(r, kServicePackAt, f.os.servicePack, kServicePackMax);
    Put(r, kServicePackMajorAt, uint16_t(f.os.servicePackMajor));
    Put(r, kServicePackMinorAt, uint16_t(f.os.servicePackMinor));
    Put(r, kRegistrationTypeAt, int32_t(f.registrationClientType));
    PutText(r, kUserAt, f.user, kUserMax);
    std::memcpy(r.data() + kLocalTimeAt, &f.localTime, sizeof f.localTime);
    return r;
}
