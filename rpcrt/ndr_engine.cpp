// The NDR 2.0 engine: walks a procedure's parameter table to marshal and
// unmarshal its stub data.  Every count read from the wire is checked
// against the bytes that remain and the buffer it goes into before anything
// is copied.
#include "rpcrt/ndr_engine.h"

#include <algorithm>
#include <cstring>

#include "rpcrt/dcerpc_transport.h"

namespace {

class Writer {
public:
    // With `lent`, the first large array is not copied: *lent tells where
    // it stands in the stub, and the stub's positions count its bytes.
    explicit Writer(std::vector<uint8_t>* out, NdrLentBytes* lent = nullptr) : out_(out), lent_(lent) {}
    void Align(size_t n)
    {
        while ((out_->size() + lentBytes_) % n) out_->push_back(0);
    }
    // An array's data: lent when large, else copied.
    void Array(const void* p, size_t n)
    {
        if (lent_ && !lent_->length && n >= kLendFrom) {
            lent_->at = out_->size();
            lent_->data = static_cast<const uint8_t*>(p);
            lent_->length = n;
            lentBytes_ = n;
            return;
        }
        Bytes(p, n);
    }
    void U32(uint32_t v)
    {
        Align(4);
        for (int i = 0; i < 4; ++i) out_->push_back(uint8_t(v >> (8 * i)));
    }
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out_->insert(out_->end(), b, b + n);
    }

private:
    static constexpr size_t kLendFrom = 4096;
    std::vector<uint8_t>* out_;
    NdrLentBytes* lent_;
    size_t lentBytes_ = 0;
};

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    size_t left() const { return ok_ ? n_ - pos_ : 0; }
    void Align(size_t n)
    {
        size_t pad = (n - pos_ % n) % n;
        if (pad > left()) ok_ = false;
        else pos_ += pad;
    }
    bool Bytes(void* dst, size_t k)
    {
        if (!ok_ || k > n_ - pos_) return ok_ = false;
        if (k) std::memcpy(dst, p_ + pos_, k);
        pos_ += k;
        return true;
    }
    uint32_t U32()
    {
        Align(4);
        uint8_t b[4] = {};
        Bytes(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    const uint8_t* Peek() const { return p_ + pos_; }
    bool Skip(size_t k)
    {
        if (!ok_ || k > n_ - pos_) return ok_ = false;
        pos_ += k;
        return true;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

size_t ElementAlign(const NdrParam& p) { return p.align ? p.align : (p.size >= 8 ? 8 : p.size ? p.size : 1); }

uint64_t ValueOf(const NdrParam& p, const void* arg)
{
    if (!arg) return 0;
    switch (p.kind) {
    case NDR_U8: return *static_cast<const uint8_t*>(arg);
    case NDR_U16: { uint16_t v; std::memcpy(&v, arg, 2); return v; }
    case NDR_U32: { uint32_t v; std::memcpy(&v, arg, 4); return v; }
    case NDR_U64: { uint64_t v; std::memcpy(&v, arg, 8); return v; }
    default: return 0;
    }
}

bool ByteSize(uint64_t count, uint32_t element, size_t* bytes)
{
    if (element && count > dcerpc::kMaxStubSize / element) return false;
    *bytes = size_t(count) * element;
    return true;
}

// Writes a string of at most capacity bytes (NUL included), as a
// conformant varying (withMax) or fixed varying string.
void PutString(Writer& w, const char* text, size_t capacity, bool withMax, uint32_t maxCount)
{
    size_t n = capacity ? strnlen(text, capacity - 1) : std::strlen(text);
    uint32_t actual = uint32_t(n + 1);
    w.Align(4);
    if (withMax) w.U32(maxCount ? maxCount : actual);
    w.U32(0);
    w.U32(actual);
    w.Bytes(text, n);
    w.Bytes("", 1);
}

// Reads a string into dst of capacity bytes; dst null only measures.
bool GetString(Reader& r, bool withMax, char* dst, size_t capacity, uint32_t* actualOut)
{
    uint32_t max = withMax ? r.U32() : uint32_t(capacity);
    uint32_t offset = r.U32();
    uint32_t actual = r.U32();
    if (!r.ok() || offset != 0 || actual == 0 || actual > max || actual > r.left()) return false;
    if (dst && actual > capacity) return false;
    if (r.Peek()[actual - 1] != 0) return false;
    *actualOut = actual;
    if (dst) return r.Bytes(dst, actual);
    return true;
}

void PutValue(Writer& w, const NdrParam& p, const void* arg, uint64_t count, uint64_t length, size_t capacity)
{
    switch (p.kind) {
    case NDR_U8: case NDR_U16: case NDR_U32: case NDR_U64: case NDR_DOUBLE: {
        size_t n = NdrScalarSize(p.kind);
        w.Align(n);
        w.Bytes(arg, n);
        break;
    }
    case NDR_STRING:
        PutString(w, static_cast<const char*>(arg), capacity, true, p.sizeIs >= 0 ? uint32_t(count) : uint32_t(capacity));
        break;
    case NDR_FIXED_STRING:
        PutString(w, static_cast<const char*>(arg), p.size, false, 0);
        break;
    case NDR_ARRAY:
        w.U32(uint32_t(count));
        w.Align(ElementAlign(p));
        w.Array(arg, size_t(count) * p.size);
        break;
    case NDR_VARYING_ARRAY:
        w.U32(uint32_t(count));
        w.U32(0);
        w.U32(uint32_t(length));
        w.Align(ElementAlign(p));
        w.Array(arg, size_t(length) * p.size);
        break;
    case NDR_RECORD:
        w.Align(ElementAlign(p));
        w.Bytes(arg, p.size);
        break;
    case NDR_POINTER_VECTOR: {
        const auto& v = *static_cast<const std::vector<uint8_t>*>(arg);
        uint32_t n = p.size ? uint32_t(v.size() / p.size) : 0;
        w.U32(n);  // conformance
        w.U32(n);
        for (uint32_t i = 0; i < n; ++i) w.U32(0x00020004u + 4 * i);
        for (uint32_t i = 0; i < n; ++i) {
            w.Align(ElementAlign(p));
            w.Bytes(v.data() + size_t(i) * p.size, p.size);
        }
        break;
    }
    }
}

// Reads a pointer vector into *v (records appended one after the other);
// v null only steps over it.
bool GetPointerVector(Reader& r, const NdrParam& p, std::vector<uint8_t>* v)
{
    uint32_t max = r.U32();
    uint32_t count = r.U32();
    if (!r.ok() || count != max || count > r.left() / 4) return false;
    std::vector<uint32_t> referents(count);
    for (uint32_t i = 0; i < count; ++i) referents[i] = r.U32();
    if (v) v->clear();
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        if (!referents[i]) continue;
        r.Align(ElementAlign(p));
        if (r.left() < p.size) return false;
        if (!v) {
            r.Skip(p.size);
            continue;
        }
        size_t at = v->size();
        v->resize(at + p.size);
        r.Bytes(v->data() + at, p.size);
    }
    return r.ok();
}

constexpr uint32_t kReferentBase = 0x00020000;

}  // namespace

size_t NdrScalarSize(uint8_t kind)
{
    switch (kind) {
    case NDR_U8: return 1;
    case NDR_U16: return 2;
    case NDR_U32: return 4;
    case NDR_U64: case NDR_DOUBLE: return 8;
    default: return 0;
    }
}

uint32_t NdrMarshalRequest(const NdrProcedure& proc, void* const* args, std::vector<uint8_t>* stub)
{
    stub->clear();
    Writer w(stub);
    uint32_t referent = kReferentBase;
    for (uint16_t i = 0; i < proc.paramCount; ++i)
        if (!(proc.params[i].flags & NDR_UNIQUE) && !args[i]) return RPC_X_NULL_REF_POINTER;
    for (uint16_t i = 0; i < proc.paramCount; ++i) {
        const NdrParam& p = proc.params[i];
        if (!(p.flags & NDR_IN)) continue;
        if (p.flags & NDR_UNIQUE) {
            w.U32(args[i] ? (referent += 4) : 0);
            if (!args[i]) continue;
        }
        uint64_t count = p.sizeIs >= 0 ? ValueOf(proc.params[p.sizeIs], args[p.sizeIs]) : 0;
        uint64_t length = p.lengthIs >= 0 ? ValueOf(proc.params[p.lengthIs], args[p.lengthIs]) : count;
        size_t bytes = 0;
        if ((p.kind == NDR_ARRAY || p.kind == NDR_VARYING_ARRAY) && !ByteSize(count, p.size, &bytes))
            return RPC_X_BAD_STUB_DATA;
        if (length > count) return RPC_X_BAD_STUB_DATA;
        size_t capacity = p.kind == NDR_STRING ? (p.sizeIs >= 0 ? size_t(count) : (p.flags & NDR_OUT) ? p.size : 0) : 0;
        PutValue(w, p, args[i], count, length, capacity);
    }
    return RPC_S_OK;
}

bool NdrPlanDirectOut(const NdrProcedure& proc, void* const* args, NdrDirectOut* plan)
{
    size_t pos = 0;
    for (uint16_t i = 0; i < proc.paramCount; ++i) {
        const NdrParam& p = proc.params[i];
        if (!(p.flags & NDR_OUT)) continue;
        if ((p.flags & NDR_UNIQUE) || !args[i]) return false;
        size_t n = NdrScalarSize(p.kind);
        if (n && p.kind != NDR_DOUBLE) {
            pos = (pos + n - 1) / n * n + n;
        } else if (p.kind == NDR_RECORD) {
            size_t a = ElementAlign(p);
            pos = (pos + a - 1) / a * a + p.size;
        } else if (p.kind == NDR_ARRAY && p.sizeIs >= 0 && p.size > 0) {
            uint64_t count = ValueOf(proc.params[p.sizeIs], args[p.sizeIs]);
            size_t bytes = 0;
            if (count > UINT32_MAX || !ByteSize(uint32_t(count), p.size, &bytes)) return false;
            pos = (pos + 3) / 4 * 4 + 4;
            size_t a = ElementAlign(p);
            pos = (pos + a - 1) / a * a;
            plan->param = i;
            plan->offset = pos;
            plan->dst = static_cast<uint8_t*>(args[i]);
            plan->capacity = bytes;
            plan->elementSize = p.size;
            plan->placed = 0;
            return true;
        } else {
            return false;
        }
    }
    return false;
}

namespace {
uint32_t Unmarshal(const NdrProcedure& proc, void* const* args, const uint8_t* stub, size_t length,
                   uint32_t* returnValue, const NdrDirectOut* plan);
}  // namespace

uint32_t NdrUnmarshalResponse(const NdrProcedure& proc, void* const* args, const uint8_t* stub, size_t length,
                              uint32_t* returnValue)
{
    return Unmarshal(proc, args, stub, length, returnValue, nullptr);
}

uint32_t NdrUnmarshalResponsePlaced(const NdrProcedure& proc, void* const* args, const uint8_t* stub,
                                    size_t length, uint32_t* returnValue, const NdrDirectOut& plan)
{
    return Unmarshal(proc, args, stub, length, returnValue, plan.placed ? &plan : nullptr);
}

namespace {

struct WalkSlot {
    uint64_t size = 0;      // the caller's value of the size parameter
    uint64_t length = 0;    // the caller's value of the length parameter
    uint64_t answered = 0;  // the value the answer gives an out scalar
    uint64_t maxCount = 0;  // the counts an array arrived with
    uint64_t actualCount = 0;
    bool known = false;     // `answered` has arrived
    bool deferred = false;  // an array that came before the parameter sizing it, checked at the end
};

// One walk over a response's stub data.  Without `store` it only checks
// the answer's shape and writes nothing; with it, it writes the out values
// into the caller's memory.  The client walks once without and then, when
// the answer holds, once with, so that a refused answer leaves every out
// value as the caller had it.
uint32_t Walk(const NdrProcedure& proc, void* const* args, const uint8_t* stub, size_t length,
              uint32_t* returnValue, const NdrDirectOut* plan, bool store, std::vector<WalkSlot>& slots)
{
    const size_t n = proc.paramCount;
    // The caller's values of the size and length parameters, read before
    // any out parameter lands: they give the buffers' sizes.
    slots.assign(n, WalkSlot{});
    for (size_t i = 0; i < n; ++i) {
        const NdrParam& p = proc.params[i];
        if (p.sizeIs >= 0) slots[i].size = ValueOf(proc.params[p.sizeIs], args[p.sizeIs]);
        if (p.lengthIs >= 0) slots[i].length = ValueOf(proc.params[p.lengthIs], args[p.lengthIs]);
    }
    // The count an array must carry for its size or length parameter at
    // index k: the caller's value of an in parameter; the answered value of
    // an in/out or out one, where a value above the caller's (a server
    // asking for more room) makes the array the caller's room in full.
    // False while the answered value has not arrived yet.
    auto required = [&](int8_t k, uint64_t callerValue, uint64_t* count) {
        if (!(proc.params[k].flags & NDR_OUT)) {
            *count = callerValue;
            return true;
        }
        if (!slots[k].known) return false;
        *count = std::min(slots[k].answered, callerValue);
        return true;
    };
    Reader r(stub, length);
    for (size_t i = 0; i < n; ++i) {
        const NdrParam& p = proc.params[i];
        if (!(p.flags & NDR_OUT)) continue;
        void* dst = args[i];
        if (p.flags & NDR_UNIQUE) {
            uint32_t ref = r.U32();
            if (!r.ok()) return RPC_X_BAD_STUB_DATA;
            if (!ref) {
                slots[i].known = true;  // a null pointer gives no count
                continue;
            }
            if (!dst) return RPC_X_BAD_STUB_DATA;
        }
        if (!dst) return RPC_X_NULL_REF_POINTER;
        switch (p.kind) {
        case NDR_U8: case NDR_U16: case NDR_U32: case NDR_U64: case NDR_DOUBLE: {
            const size_t k = NdrScalarSize(p.kind);
            r.Align(k);
            if (!r.ok() || r.left() < k) return RPC_X_BAD_STUB_DATA;
            if (p.kind != NDR_DOUBLE) {
                uint64_t v = 0;
                std::memcpy(&v, r.Peek(), k);
                slots[i].answered = v;
                slots[i].known = true;
            }
            if (store) r.Bytes(dst, k);
            else r.Skip(k);
            break;
        }
        case NDR_STRING:
        case NDR_FIXED_STRING: {
            size_t capacity = p.kind == NDR_STRING && p.sizeIs >= 0 ? size_t(slots[i].size) : p.size;
            uint32_t actual = 0;
            if (!capacity || !GetString(r, p.kind == NDR_STRING, nullptr, capacity, &actual) || actual > capacity)
                return RPC_X_BAD_STUB_DATA;
            if (store) r.Bytes(dst, actual);
            else r.Skip(actual);
            break;
        }
        case NDR_ARRAY:
        case NDR_VARYING_ARRAY: {
            uint32_t max = r.U32();
            uint32_t count = max;
            if (p.kind == NDR_VARYING_ARRAY) {
                uint32_t offset = r.U32();
                count = r.U32();
                if (offset != 0 || count > max) return RPC_X_BAD_STUB_DATA;
            }
            size_t bytes = 0;
            if (!r.ok() || max > slots[i].size || !ByteSize(count, p.size, &bytes)) return RPC_X_BAD_STUB_DATA;
            // The counts are those the size and length parameters give: an
            // array cut short would have the values after it read from its
            // own elements.
            uint64_t want = 0;
            if (p.sizeIs >= 0) {
                if (!required(p.sizeIs, slots[i].size, &want)) slots[i].deferred = true;
                else if (max != want) return RPC_X_BAD_STUB_DATA;
            }
            if (p.kind == NDR_VARYING_ARRAY && p.lengthIs >= 0) {
                if (!required(p.lengthIs, slots[i].length, &want)) slots[i].deferred = true;
                else if (count != std::min<uint64_t>(want, max)) return RPC_X_BAD_STUB_DATA;
            }
            slots[i].maxCount = max;
            slots[i].actualCount = count;
            r.Align(ElementAlign(p));
            if (plan && plan->param == int(i)) {
                // Already in the caller's buffer: the stub only keeps its place.
                if (r.Peek() != stub + plan->offset || plan->placed != bytes || !r.Skip(bytes))
                    return RPC_X_BAD_STUB_DATA;
                break;
            }
            if (store ? !r.Bytes(dst, bytes) : !r.Skip(bytes)) return RPC_X_BAD_STUB_DATA;
            break;
        }
        case NDR_RECORD:
            r.Align(ElementAlign(p));
            if (store ? !r.Bytes(dst, p.size) : !r.Skip(p.size)) return RPC_X_BAD_STUB_DATA;
            break;
        case NDR_POINTER_VECTOR: {
            auto* v = static_cast<std::vector<uint8_t>*>(dst);
            uint32_t ref = r.U32();
            if (!r.ok()) return RPC_X_BAD_STUB_DATA;
            if (store) v->clear();
            if (ref && !GetPointerVector(r, p, store ? v : nullptr)) return RPC_X_BAD_STUB_DATA;
            break;
        }
        default: return RPC_X_BAD_STUB_DATA;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const WalkSlot& a = slots[i];
        if (!a.deferred) continue;
        const NdrParam& p = proc.params[i];
        uint64_t want = 0;
        if (p.sizeIs >= 0 && (!required(p.sizeIs, a.size, &want) || a.maxCount != want)) return RPC_X_BAD_STUB_DATA;
        if (p.kind == NDR_VARYING_ARRAY && p.lengthIs >= 0 &&
            (!required(p.lengthIs, a.length, &want) || a.actualCount != std::min(want, a.maxCount)))
            return RPC_X_BAD_STUB_DATA;
    }
    uint32_t status = 0;
    if (proc.hasReturn) {
        status = r.U32();
        if (!r.ok()) return RPC_X_BAD_STUB_DATA;
    }
    // The answer ends where its last value ends.
    if (r.left() != 0) return RPC_X_BAD_STUB_DATA;
    if (store && returnValue) *returnValue = status;
    return RPC_S_OK;
}

uint32_t Unmarshal(const NdrProcedure& proc, void* const* args, const uint8_t* stub, size_t length,
                   uint32_t* returnValue, const NdrDirectOut* plan)
{
    std::vector<WalkSlot> slots;
    if (uint32_t status = Walk(proc, args, stub, length, nullptr, plan, false, slots)) return status;
    return Walk(proc, args, stub, length, returnValue, plan, true, slots);
}

}  // namespace

uint32_t NdrServerFrame::Unmarshal(const NdrProcedure& proc, const uint8_t* stub, size_t length,
                                   const Reserve& reserve)
{
    // A buffer's bytes are asked for before they are allocated.
    auto take = [&](size_t bytes) { return !reserve || reserve(bytes); };
    const size_t n = proc.paramCount;
    // Buffers are kept from call to call: a connection's frame reuses them.
    storage_.resize(n);
    vectors_.resize(n);
    // An out-only buffer zeroed after the last answer keeps its bytes: it
    // only changes size below, and what it gains is zero too.
    for (size_t i = 0; i < n; ++i) {
        if (!(i < zeroed_.size() && zeroed_[i] && !(proc.params[i].flags & NDR_IN))) storage_[i].clear();
        vectors_[i].clear();
    }
    zeroed_.assign(n, false);
    outOnly_.assign(n, false);
    for (size_t i = 0; i < n; ++i) outOnly_[i] = !(proc.params[i].flags & NDR_IN);
    args_.assign(n, nullptr);
    capacity_.assign(n, 0);
    std::vector<bool> isNull(n, false);
    // The counts each array arrived with, checked against their size_is and
    // length_is parameters once every in parameter has arrived.
    std::vector<uint64_t> maxCount(n, 0), actualCount(n, 0);
    Reader r(stub, length);
    auto sizeValue = [&](int8_t index) -> uint64_t {
        return index >= 0 && args_[index] ? ValueOf(proc.params[index], args_[index]) : 0;
    };
    for (size_t i = 0; i < n; ++i) {
        const NdrParam& p = proc.params[i];
        if (!(p.flags & NDR_IN)) continue;
        if (p.flags & NDR_UNIQUE) {
            uint32_t ref = r.U32();
            if (!r.ok()) return RPC_X_BAD_STUB_DATA;
            if (!ref) {
                isNull[i] = true;
                continue;
            }
        }
        std::vector<uint8_t>& s = storage_[i];
        // An array's capacity is its elements' bytes, though its buffer is
        // never empty.
        size_t arrayBytes = SIZE_MAX;
        switch (p.kind) {
        case NDR_U8: case NDR_U16: case NDR_U32: case NDR_U64: case NDR_DOUBLE: {
            size_t k = NdrScalarSize(p.kind);
            if (!take(8)) return RPC_S_SERVER_TOO_BUSY;
            s.assign(8, 0);
            r.Align(k);
            if (!r.Bytes(s.data(), k)) return RPC_X_BAD_STUB_DATA;
            break;
        }
        case NDR_STRING:
        case NDR_FIXED_STRING: {
            uint32_t actual = 0;
            Reader probe = r;
            if (!GetString(probe, p.kind == NDR_STRING, nullptr, p.kind == NDR_FIXED_STRING ? p.size : 0, &actual))
                return RPC_X_BAD_STUB_DATA;
            size_t capacity = actual;
            if (p.flags & NDR_OUT) {
                size_t declared = p.kind == NDR_STRING && p.sizeIs >= 0 ? size_t(sizeValue(p.sizeIs)) : p.size;
                if (declared > dcerpc::kMaxStubSize) return RPC_X_BAD_STUB_DATA;
                capacity = std::max(capacity, declared);
            }
            if (!take(capacity)) return RPC_S_SERVER_TOO_BUSY;
            s.assign(capacity, 0);
            GetString(r, p.kind == NDR_STRING, reinterpret_cast<char*>(s.data()), capacity, &actual);
            break;
        }
        case NDR_ARRAY:
        case NDR_VARYING_ARRAY: {
            uint32_t max = r.U32();
            uint32_t count = max;
            if (p.kind == NDR_VARYING_ARRAY) {
                uint32_t offset = r.U32();
                count = r.U32();
                if (offset != 0 || count > max) return RPC_X_BAD_STUB_DATA;
            }
            if (p.sizeIs >= 0 && p.sizeIs < int(i) && (proc.params[p.sizeIs].flags & NDR_IN) &&
                max != sizeValue(p.sizeIs))
                return RPC_X_BAD_STUB_DATA;
            size_t have = 0, full = 0;
            if (!r.ok() || !ByteSize(count, p.size, &have) || !ByteSize(max, p.size, &full)) return RPC_X_BAD_STUB_DATA;
            r.Align(ElementAlign(p));
            if (have > r.left()) return RPC_X_BAD_STUB_DATA;
            if (!take(std::max<size_t>(full, 1))) return RPC_S_SERVER_TOO_BUSY;
            s.assign(std::max<size_t>(full, 1), 0);
            r.Bytes(s.data(), have);
            maxCount[i] = max;
            actualCount[i] = count;
            arrayBytes = full;
            break;
        }
        case NDR_RECORD:
            if (!take(std::max<size_t>(p.size, 1))) return RPC_S_SERVER_TOO_BUSY;
            s.assign(std::max<size_t>(p.size, 1), 0);
            r.Align(ElementAlign(p));
            if (!r.Bytes(s.data(), p.size)) return RPC_X_BAD_STUB_DATA;
            break;
        default: return RPC_X_BAD_STUB_DATA;
        }
        capacity_[i] = arrayBytes != SIZE_MAX ? arrayBytes : s.size();
        args_[i] = s.data();
    }
    if (!r.ok()) return RPC_X_BAD_STUB_DATA;
    // A size may travel after the array it sizes: every in array's counts
    // must match the in parameters that give them, wherever they stand, so
    // that a handler trusting the size never reads past what arrived.  A
    // string both ways sized by a later parameter gets that capacity.
    for (size_t i = 0; i < n; ++i) {
        const NdrParam& p = proc.params[i];
        if (!(p.flags & NDR_IN) || isNull[i]) continue;
        auto given = [&](int8_t index) {
            return index >= 0 && size_t(index) < n && (proc.params[index].flags & NDR_IN) && args_[index];
        };
        if (p.kind == NDR_ARRAY || p.kind == NDR_VARYING_ARRAY) {
            if (given(p.sizeIs) && maxCount[i] != sizeValue(p.sizeIs)) return RPC_X_BAD_STUB_DATA;
            if (p.kind == NDR_VARYING_ARRAY && given(p.lengthIs) && actualCount[i] != sizeValue(p.lengthIs))
                return RPC_X_BAD_STUB_DATA;
        } else if (p.kind == NDR_STRING && (p.flags & NDR_OUT) && given(p.sizeIs)) {
            uint64_t declared = sizeValue(p.sizeIs);
            if (declared > dcerpc::kMaxStubSize) return RPC_X_BAD_STUB_DATA;
            if (storage_[i].size() < declared) {
                if (!take(size_t(declared) - storage_[i].size())) return RPC_S_SERVER_TOO_BUSY;
                storage_[i].resize(size_t(declared), 0);
                capacity_[i] = storage_[i].size();
                args_[i] = storage_[i].data();
            }
        }
    }
    // Out-only parameters get buffers of the sizes the in parameters named.
    for (size_t i = 0; i < n; ++i) {
        const NdrParam& p = proc.params[i];
        if ((p.flags & NDR_IN) || isNull[i]) continue;
        size_t bytes = 0;
        switch (p.kind) {
        case NDR_STRING:
            bytes = p.sizeIs >= 0 ? size_t(sizeValue(p.sizeIs)) : p.size;
            if (bytes > dcerpc::kMaxStubSize) return RPC_X_BAD_STUB_DATA;
            break;
        case NDR_ARRAY:
        case NDR_VARYING_ARRAY:
            if (!ByteSize(sizeValue(p.sizeIs), p.size, &bytes)) return RPC_X_BAD_STUB_DATA;
            break;
        case NDR_POINTER_VECTOR:
            storage_[i].clear();
            args_[i] = &vectors_[i];
            continue;
        case NDR_FIXED_STRING:
        case NDR_RECORD: bytes = p.size; break;
        default: bytes = 8; break;
        }
        if (!take(std::max<size_t>(bytes, 1))) return RPC_S_SERVER_TOO_BUSY;
        storage_[i].resize(std::max<size_t>(bytes, 1));  // empty or zeroed before: all zero
        capacity_[i] = bytes;
        args_[i] = storage_[i].data();
    }
    return r.ok() ? RPC_S_OK : RPC_X_BAD_STUB_DATA;
}

uint32_t NdrServerFrame::Marshal(const NdrProcedure& proc, uint32_t returnValue, std::vector<uint8_t>* stub,
                                 NdrLentBytes* lent)
{
    stub->clear();
    if (lent) *lent = NdrLentBytes{};
    Writer w(stub, lent);
    uint32_t referent = kReferentBase;
    for (size_t i = 0; i < proc.paramCount; ++i) {
        const NdrParam& p = proc.params[i];
        if (!(p.flags & NDR_OUT)) continue;
        if (p.flags & NDR_UNIQUE) {
            w.U32(args_[i] ? (referent += 4) : 0);
            if (!args_[i]) continue;
        }
        if (p.kind == NDR_POINTER_VECTOR) w.U32(referent += 4);
        size_t unit = p.kind == NDR_STRING ? 1 : p.size;
        size_t elements = unit ? capacity_[i] / unit : 0;
        uint64_t count = p.sizeIs >= 0 ? std::min<uint64_t>(ValueOf(proc.params[p.sizeIs], args_[p.sizeIs]), elements) : 0;
        uint64_t length = p.lengthIs >= 0 ? std::min<uint64_t>(ValueOf(proc.params[p.lengthIs], args_[p.lengthIs]), count)
                                          : count;
        if (p.kind == NDR_STRING && capacity_[i] == 0) return RPC_X_BAD_STUB_DATA;
        PutValue(w, p, args_[i], p.kind == NDR_STRING && p.sizeIs < 0 ? capacity_[i] : count, length, capacity_[i]);
    }
    if (proc.hasReturn) w.U32(returnValue);
    return RPC_S_OK;
}

void NdrServerFrame::GiveBackStorage(size_t keepBytes)
{
    for (auto* list : {&storage_, &vectors_})
        for (auto& v : *list)
            if (v.capacity() > keepBytes) std::vector<uint8_t>().swap(v);
}

void NdrServerFrame::Scrub()
{
    // The out-only buffers of this call: those the same call next time
    // would zero again.
    zeroed_.assign(storage_.size(), false);
    for (size_t i = 0; i < storage_.size() && i < outOnly_.size(); ++i)
        if (outOnly_[i]) {
            std::fill(storage_[i].begin(), storage_[i].end(), uint8_t(0));
            zeroed_[i] = true;
        }
}

size_t NdrServerFrame::StorageBytes() const
{
    size_t n = 0;
    for (const auto* list : {&storage_, &vectors_})
        for (const auto& v : *list) n += v.size();
    return n;
}
