// Test equipment: DB-Library bind conversions of the test server's SQL
// engine.  A fetched value is written as the bind type the database
// library asked for, into exactly the bound length: fixed-size types in
// their little-endian images (the rest of the length zeroed), texts padded
// or terminated as the bind type says, date-times as the 8-byte dbdatetime.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "testserver/tsql/tsql_dates.h"
#include "testserver/tsql/tsql_session.h"

namespace tsql {

namespace {

// The size of T decides how many bytes are written, so the cast at each call matters; callers
// check the room first. memcpy also allows an out that is not aligned for T.
template <typename T>
void Put(uint8_t* out, T value) {
    std::memcpy(out, &value, sizeof value);  // little-endian on the hosts we build for
}

// Integer reading shared by the integer, bit and decimal binds. Null becomes 0, a real loses its
// fraction (2.9 gives 2), and an empty result means the value cannot be converted, as for blobs
// and date-times.
std::optional<int64_t> AsInteger(const Value& v) {
    switch (v.kind) {
    case Value::Null: return 0;
    case Value::Integer: return v.i;
    case Value::Real:
        // Casting a double outside the int64_t range is undefined; 9.2e18 lies just below 2^63,
        // about 9.223e18.
        if (!std::isfinite(v.r) || std::fabs(v.r) > 9.2e18) return std::nullopt;
        return static_cast<int64_t>(v.r);
    case Value::Text: {
        std::string s = v.bytes;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        size_t first = s.find_first_not_of(' ');
        if (first == std::string::npos) return 0;
        s = s.substr(first);
        char* end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old error would make a good
        // number fail.
        errno = 0;
        long long n = std::strtoll(s.c_str(), &end, 10);
        // The whole text must be used up: "12 " passes because its blanks were cut above, while
        // "12.5" stops at the point and fails.
        if (errno != 0 || *end != '\0') return std::nullopt;
        return n;
    }
    default: return std::nullopt;
    }
}

std::optional<double> AsReal(const Value& v) {
    switch (v.kind) {
    case Value::Null: return 0.0;
    case Value::Integer: return static_cast<double>(v.i);
    case Value::Real: return v.r;
    case Value::Text: {
        std::string s = v.bytes;
        while (!s.empty() && s.back() == ' ') s.pop_back();
        if (s.find_first_not_of(' ') == std::string::npos) return 0.0;
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        if (*end != '\0') return std::nullopt;
        return d;
    }
    default: return std::nullopt;
    }
}

std::optional<DateTimeValue> AsDate(const Value& v) {
    switch (v.kind) {
    case Value::Null: return DateTimeValue{};
    case Value::DateTime: return DateTimeValue{v.days, v.ticks};
    case Value::Text: return ParseDateLiteral(v.bytes);
    default: return std::nullopt;
    }
}

// The character form of a value, as the server converts it to char.
std::optional<std::string> AsText(const Value& v) {
    char buf[64];
    switch (v.kind) {
    case Value::Null: return std::string();
    case Value::Integer: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.i)); return std::string(buf);
    // %g keeps six significant digits, so 1234567.0 becomes 1.23457e+06.
    case Value::Real: std::snprintf(buf, sizeof buf, "%g", v.r); return std::string(buf);
    case Value::Text:
    case Value::Blob: return v.bytes;
    case Value::DateTime: return DefaultDateCharText(DateTimeValue{v.days, v.ticks});
    }
    return std::nullopt;
}

// The range test runs on the 64-bit value before the narrowing casts, so 300 for a one-byte bind
// is refused and not cut to 44.
bool PutInteger(uint8_t* out, int32_t length, const Value& v, int64_t low, int64_t high, size_t size) {
    if (static_cast<size_t>(length) < size) return false;
    auto n = AsInteger(v);
    if (!n || *n < low || *n > high) return false;
    if (size == 1) Put(out, static_cast<uint8_t>(*n));
    else if (size == 2) Put(out, static_cast<int16_t>(*n));
    else Put(out, static_cast<int32_t>(*n));
    return true;
}

}  // namespace

bool ConvertForBind(const Value& v, int32_t type, int32_t length, uint8_t* out) {
    if (length <= 0 || out == nullptr) return false;
    // Later cases lean on this zeroing for terminators, binary padding and unused bytes. A
    // conversion that fails after this point leaves the buffer zeroed.
    std::memset(out, 0, static_cast<size_t>(length));
    const size_t len = static_cast<size_t>(length);
    switch (type) {
    case kTinyBind: return PutInteger(out, length, v, 0, 255, 1);
    case kSmallBind: return PutInteger(out, length, v, -32768, 32767, 2);
    case kIntBind: return PutInteger(out, length, v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 4);
    case kBitBind: {
        auto n = AsInteger(v);
        if (!n) return false;
        out[0] = *n != 0 ? 1 : 0;
        return true;
    }
    case kFltBind: {
        if (len < 8) return false;
        auto d = AsReal(v);
        if (!d) return false;
        Put(out, *d);
        return true;
    }
    case kFlt4Bind: {
        if (len < 4) return false;
        auto d = AsReal(v);
        if (!d || std::fabs(*d) > std::numeric_limits<float>::max()) return false;
        Put(out, static_cast<float>(*d));
        return true;
    }
    case kMoneyBind:
    case kSmallMoneyBind: {
        auto d = AsReal(v);
        if (!d) return false;
        // Money counts ten-thousandths, so 12.34 becomes 123400; rounding removes the small binary
        // error of the product.
        double scaled = std::round(*d * 10000.0);
        if (type == kSmallMoneyBind) {
            if (len < 4 || !(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return false;  // NaN fails too
            Put(out, static_cast<int32_t>(scaled));
            return true;
        }
        if (len < 8 || !(std::fabs(scaled) <= 9.2e18)) return false;
        // DBMONEY: the high 32 bits first, then the low 32 bits.
        int64_t m = static_cast<int64_t>(scaled);
        // The shift keeps the sign, so -0.0001 is stored as -1 in the high half and 0xffffffff in
        // the low half.
        Put(out, static_cast<int32_t>(m >> 32));
        Put(out + 4, static_cast<uint32_t>(static_cast<uint64_t>(m) & 0xffffffffu));
        return true;
    }
    case kDateTimeBind: {
        if (len < 8) return false;
        auto d = AsDate(v);
        if (!d) return false;
        Put(out, d->days);
        Put(out + 4, d->ticks);
        return true;
    }
    case kSmallDateTimeBind: {
        if (len < 4) return false;
        auto d = AsDate(v);
        // The day goes into an unsigned 16-bit field, so dates before 1900 are refused as well as
        // those past day 65535.
        if (!d || d->days < 0 || d->days > 65535) return false;
        // Minutes, rounded to the nearest as the server rounds.
        uint32_t minutes = (d->ticks + 9000) / 18000;
        int32_t days = d->days;
        // A time of 23:59:30 is 25911000 ticks, which rounds to minute 1440 and so becomes
        // midnight of the next day.
        if (minutes >= 1440) minutes = 0, ++days;
        // The carry can push day 65535 to 65536, so the limit is tested again.
        if (days > 65535) return false;
        Put(out, static_cast<uint16_t>(days));
        Put(out + 2, static_cast<uint16_t>(minutes));
        return true;
    }
    case kCharBind:
    case kStringBind:
    case kNtbStringBind:
    case kBinaryBind: {
        auto text = AsText(v);
        if (!text) return false;
        std::string s = *text;
        // With a length of 6, the text "ab  " becomes "ab" and four zeros for kNtbStringBind, "ab"
        // with three blanks and a zero for kStringBind, and "ab" with four blanks for kCharBind.
        // Longer text is cut without an error.
        if (type == kNtbStringBind) {
            // Zero-terminated, trailing blanks removed.
            while (!s.empty() && s.back() == ' ') s.pop_back();
            std::memcpy(out, s.data(), std::min(s.size(), len - 1));
        } else if (type == kStringBind) {
            // Blank-padded to the length, then the terminator.
            std::memset(out, ' ', len - 1);
            std::memcpy(out, s.data(), std::min(s.size(), len - 1));
        } else if (type == kCharBind) {
            std::memset(out, ' ', len);
            std::memcpy(out, s.data(), std::min(s.size(), len));
        } else {
            std::memcpy(out, s.data(), std::min(s.size(), len));
        }
        return true;
    }
    case kVarCharBind:
    case kVarBinaryBind: {
        // DBVARYCHAR / DBVARYBIN: a 16-bit length, then up to 256 bytes.
        if (len < 2) return false;
        auto text = AsText(v);
        if (!text) return false;
        // len is at least 2 here, so len - 2 cannot wrap. The count stored is that of the bytes
        // copied, after any cut.
        size_t n = std::min({text->size(), len - 2, static_cast<size_t>(256)});
        Put(out, static_cast<int16_t>(n));
        std::memcpy(out + 2, text->data(), n);
        return true;
    }
    case 17: case 18: case 19: case 20: {
        // DBDECIMAL / DBNUMERIC: precision, scale, sign (1 positive), then
        // the magnitude little-endian.
        if (len < 19) return false;
        uint8_t scale = 0;
        long double magnitude;
        bool negative;
        if (v.kind == Value::Real) {
            if (!std::isfinite(v.r)) return false;
            // A real keeps four decimals, so 12.34 becomes magnitude 123400 with scale 4; other
            // kinds go through AsInteger and have scale 0.
            scale = 4;
            magnitude = std::roundl(std::fabs(static_cast<long double>(v.r)) * 10000.0L);
            negative = v.r < 0;
        } else {
            auto n = AsInteger(v);
            if (!n) return false;
            negative = *n < 0;
            // Negating after the widening matters, because the lowest int64_t has no positive
            // counterpart in its own type.
            magnitude = negative ? -static_cast<long double>(*n) : static_cast<long double>(*n);
        }
        // 1.8e19 is below 2^64, which keeps the cast to a 64-bit unsigned number defined.
        if (magnitude > 1.8e19L) return false;
        unsigned long long m = static_cast<unsigned long long>(magnitude);
        out[0] = 38;
        out[1] = scale;
        out[2] = negative ? 0 : 1;
        // 123400 is 0x1e208, written as 08 e2 01 and then zeros. The bytes from out[11] on stay
        // zero from the memset.
        for (int i = 0; i < 8; ++i) out[3 + i] = static_cast<uint8_t>((m >> (8 * i)) & 0xff);
        return true;
    }
    default: return false;
    }
}

}  // namespace tsql
