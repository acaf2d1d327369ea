// The compact rows of a job list window.  A packed record is a sequence of
// pairs: a run of zero bytes, then a run of bytes copied as they are, each
// length a base-128 number; the pairs cover the record from its first byte
// to its last.  Zero runs shorter than kMinZeroRun stay in the copied runs,
// where they cost less than a new pair.
#include "joblist/job_row_store.h"

#include <cstring>

namespace {

constexpr size_t kRecordSize = sizeof(ResultRow);
constexpr size_t kMinZeroRun = 3;

void PutLength(std::vector<uint8_t>& out, size_t n)
{
    while (n >= 0x80) {
        out.push_back(static_cast<uint8_t>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<uint8_t>(n));
}

bool GetLength(const uint8_t*& p, const uint8_t* end, size_t& n)
{
    n = 0;
    for (int shift = 0; shift < 21; shift += 7) {
        if (p == end) return false;
        const uint8_t b = *p++;
        n |= static_cast<size_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

// The first byte at or after `at` that is not zero (`size` when none); most
// of a record is zero, so whole words are skipped at a time.
size_t NextNonZero(const uint8_t* bytes, size_t at, size_t size)
{
    while (at < size && (at % sizeof(uint64_t)) != 0 && bytes[at] == 0) ++at;
    constexpr size_t kBlock = 8 * sizeof(uint64_t);
    while (at + kBlock <= size) {
        uint64_t words[8];
        std::memcpy(words, bytes + at, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7]) != 0) break;
        at += kBlock;
    }
    while (at + sizeof(uint64_t) <= size) {
        uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        if (word != 0) break;
        at += sizeof word;
    }
    while (at < size && bytes[at] == 0) ++at;
    return at;
}

// The end of the copied run that begins at `at` (a byte that is not zero):
// where a zero run of kMinZeroRun bytes or the record's end begins.
size_t CopiedRunEnd(const uint8_t* bytes, size_t at, size_t size)
{
    for (;;) {
        const void* zero = std::memchr(bytes + at, 0, size - at);
        if (!zero) return size;
        const size_t z = static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes);
        const size_t next = NextNonZero(bytes, z, size);
        if (next == size || next - z >= kMinZeroRun) return z;
        at = next;
    }
}

}  // namespace

void JobRowStore::Pack(const ResultRow& row, std::vector<uint8_t>& out)
{
    out.clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&row);
    size_t at = 0;
    while (at < kRecordSize) {
        const size_t copied = NextNonZero(bytes, at, kRecordSize);
        const size_t end = copied == kRecordSize ? kRecordSize : CopiedRunEnd(bytes, copied, kRecordSize);
        PutLength(out, copied - at);
        PutLength(out, end - copied);
        out.insert(out.end(), bytes + copied, bytes + end);
        at = end;
    }
}

bool JobRowStore::Unpack(const uint8_t* bytes, size_t size, ResultRow& row)
{
    auto* out = reinterpret_cast<uint8_t*>(&row);
    const uint8_t* p = bytes;
    const uint8_t* end = bytes + size;
    size_t at = 0;
    while (p < end) {
        size_t zeros = 0, copied = 0;
        if (!GetLength(p, end, zeros) || !GetLength(p, end, copied)) return false;
        if (zeros > kRecordSize - at || copied > kRecordSize - at - zeros ||
            copied > static_cast<size_t>(end - p))
            return false;
        std::memset(out + at, 0, zeros);
        at += zeros;
        std::memcpy(out + at, p, copied);
        p += copied;
        at += copied;
    }
    if (at != kRecordSize) return false;
    return true;
}

void JobRowStore::Clear()
{
    std::vector<uint8_t>().swap(m_bytes);
    std::vector<Slot>().swap(m_slots);
    m_unused = 0;
}

int JobRowStore::Add(const ResultRow& row)
{
    Pack(row, m_work);
    m_slots.push_back(Slot{static_cast<uint32_t>(m_bytes.size()), static_cast<uint32_t>(m_work.size())});
    m_bytes.insert(m_bytes.end(), m_work.begin(), m_work.end());
    return static_cast<int>(m_slots.size()) - 1;
}

bool JobRowStore::Get(int index, ResultRow& row) const
{
    if (index < 0 || index >= Count()) return false;
    const Slot& slot = m_slots[static_cast<size_t>(index)];
    return Unpack(m_bytes.data() + slot.offset, slot.length, row);
}

bool JobRowStore::Set(int index, const ResultRow& row)
{
    if (index < 0 || index >= Count()) return false;
    Pack(row, m_work);
    Slot& slot = m_slots[static_cast<size_t>(index)];
    if (m_work.size() <= slot.length) {
        // In place: the record's bytes shrink or stay.
        std::memcpy(m_bytes.data() + slot.offset, m_work.data(), m_work.size());
        m_unused += slot.length - m_work.size();
        slot.length = static_cast<uint32_t>(m_work.size());
        return true;
    }
    m_unused += slot.length;
    slot.offset = static_cast<uint32_t>(m_bytes.size());
    slot.length = static_cast<uint32_t>(m_work.size());
    m_bytes.insert(m_bytes.end(), m_work.begin(), m_work.end());
    if (m_unused > m_bytes.size() / 2) Compact();
    return true;
}

void JobRowStore::Compact()
{
    std::vector<uint8_t> bytes;
    bytes.reserve(m_bytes.size() - m_unused);
    for (Slot& slot : m_slots) {
        const uint32_t offset = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), m_bytes.begin() + slot.offset, m_bytes.begin() + slot.offset + slot.length);
        slot.offset = offset;
    }
    m_bytes.swap(bytes);
    m_unused = 0;
}

size_t JobRowStore::Bytes() const { return m_bytes.capacity() + m_slots.capacity() * sizeof(Slot); }
