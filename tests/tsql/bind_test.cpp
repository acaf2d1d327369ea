// DB-Library bind conversions: each bind type the database library uses,
// written into exactly the bound length.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testserver/tsql/tsql_dates.h"
#include "testserver/tsql/tsql_session.h"

namespace tsql_test {
namespace {

using tsql::Value;
using Bytes = std::vector<uint8_t>;

Bytes Convert(const Value& v, int32_t type, int32_t length, bool expectOk = true) {
    // A guard byte after the bound length must survive.
    Bytes out(static_cast<size_t>(length) + 1, 0xAA);
    bool ok = tsql::ConvertForBind(v, type, length, out.data());
    EXPECT_EQ(ok, expectOk);
    EXPECT_EQ(out.back(), 0xAA) << "wrote past the bound length";
    out.pop_back();
    return out;
}

Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
    return out;
}

Bytes Str(const char* s, size_t n) { return Bytes(s, s + n); }

TEST(BindConversion, integersOfEachWidth) {
    EXPECT_EQ(Convert(Value::MakeInteger(200), tsql::kTinyBind, 1), B({200}));
    EXPECT_EQ(Convert(Value::MakeInteger(-2), tsql::kSmallBind, 2), B({0xFE, 0xFF}));
    EXPECT_EQ(Convert(Value::MakeInteger(0x01020304), tsql::kIntBind, 4), B({4, 3, 2, 1}));
    EXPECT_EQ(Convert(Value::MakeText(" 42 "), tsql::kIntBind, 4), B({42, 0, 0, 0}));
    EXPECT_EQ(Convert(Value::MakeReal(7.9), tsql::kIntBind, 4), B({7, 0, 0, 0}));
    EXPECT_EQ(Convert(Value::MakeNull(), tsql::kIntBind, 4), B({0, 0, 0, 0}));
    EXPECT_EQ(Convert(Value::MakeInteger(1), tsql::kBitBind, 1), B({1}));
    // Out of range, not a number, too short a buffer.
    Convert(Value::MakeInteger(256), tsql::kTinyBind, 1, false);
    Convert(Value::MakeInteger(40000), tsql::kSmallBind, 2, false);
    Convert(Value::MakeInteger(int64_t{1} << 32), tsql::kIntBind, 4, false);
    Convert(Value::MakeText("12x"), tsql::kIntBind, 4, false);
    Convert(Value::MakeInteger(1), tsql::kIntBind, 2, false);
    Convert(Value::MakeDateTime(1, 0), tsql::kIntBind, 4, false);
}

TEST(BindConversion, floatsAndMoney) {
    Bytes f8 = Convert(Value::MakeReal(2.5), tsql::kFltBind, 8);
    double d;
    std::memcpy(&d, f8.data(), 8);
    EXPECT_EQ(d, 2.5);
    Bytes f4 = Convert(Value::MakeInteger(3), tsql::kFlt4Bind, 4);
    float f;
    std::memcpy(&f, f4.data(), 4);
    EXPECT_EQ(f, 3.0f);
    // Money: ten-thousandths, high half first.
    EXPECT_EQ(Convert(Value::MakeReal(1.25), tsql::kMoneyBind, 8), B({0, 0, 0, 0, 0xD4, 0x30, 0, 0}));
    EXPECT_EQ(Convert(Value::MakeReal(-1), tsql::kSmallMoneyBind, 4), B({0xF0, 0xD8, 0xFF, 0xFF}));
}

TEST(BindConversion, dateTimesAsEightBytesInASixteenByteTarget) {
    // The library binds dates 16 bytes wide: the dbdatetime, then zeros.
    Bytes out = Convert(Value::MakeDateTime(37984, 25919700), tsql::kDateTimeBind, 16);
    Bytes expected = B({0x60, 0x94, 0, 0, 0xD4, 0x80, 0x8B, 0x01, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(out, expected);
    // No date is day 0; a date text converts.
    EXPECT_EQ(Convert(Value::MakeNull(), tsql::kDateTimeBind, 8), Bytes(8, 0));
    EXPECT_EQ(Convert(Value::MakeText("01/02/1900 00:00:01"), tsql::kDateTimeBind, 8), B({1, 0, 0, 0, 0x2C, 1, 0, 0}));
    Convert(Value::MakeText("soon"), tsql::kDateTimeBind, 8, false);
    // Small date-time: days and minutes.
    EXPECT_EQ(Convert(Value::MakeDateTime(2, 300 * 60), tsql::kSmallDateTimeBind, 4), B({2, 0, 1, 0}));
}

TEST(BindConversion, textFormsPadAndTerminateAsTheirTypeSays) {
    Value v = Value::MakeText("ab  ");
    EXPECT_EQ(Convert(v, tsql::kNtbStringBind, 6), Str("ab\0\0\0\0", 6));
    EXPECT_EQ(Convert(v, tsql::kStringBind, 6), Str("ab   \0", 6));
    EXPECT_EQ(Convert(v, tsql::kCharBind, 6), Str("ab    ", 6));
    // Longer values are cut to the length, terminator kept.
    EXPECT_EQ(Convert(Value::MakeText("abcdef"), tsql::kNtbStringBind, 4), Str("abc\0", 4));
    EXPECT_EQ(Convert(Value::MakeText("abcdef"), tsql::kCharBind, 4), Str("abcd", 4));
    // Varying character: the 16-bit length, then the bytes.
    EXPECT_EQ(Convert(Value::MakeText("xyz"), tsql::kVarCharBind, 8), B({3, 0, 'x', 'y', 'z', 0, 0, 0}));
    EXPECT_EQ(Convert(Value::MakeBlob(std::string("\x00\x01", 2)), tsql::kVarBinaryBind, 4), B({2, 0, 0, 1}));
    EXPECT_EQ(Convert(Value::MakeBlob(std::string("\x05", 1)), tsql::kBinaryBind, 3), B({5, 0, 0}));
    // Numbers and dates as the server writes them in characters.
    EXPECT_EQ(Convert(Value::MakeInteger(-17), tsql::kNtbStringBind, 5), Str("-17\0\0", 5));
    EXPECT_EQ(Convert(Value::MakeDateTime(0, 0), tsql::kNtbStringBind, 20), Str("Jan  1 1900 12:00AM\0", 20));
    EXPECT_EQ(Convert(Value::MakeNull(), tsql::kNtbStringBind, 3), Str("\0\0\0", 3));
}

TEST(BindConversion, decimalsAndUnknownTypes) {
    Bytes dec = Convert(Value::MakeInteger(-258), 17, 19);
    EXPECT_EQ(dec[1], 0);  // scale
    EXPECT_EQ(dec[2], 0);  // negative
    EXPECT_EQ(dec[3], 2);
    EXPECT_EQ(dec[4], 1);
    Convert(Value::MakeInteger(1), 99, 4, false);
    Convert(Value::MakeInteger(1), tsql::kIntBind, 0, false);
}

TEST(DateTimes, literalFormsAndTheirValues) {
    struct Case { const char* text; int days; unsigned ticks; bool ok; };
    const Case cases[] = {
        {"01/01/1900 00:00:00", 0, 0, true},
        {"01/01/1900", 0, 0, true},
        {"1/2/1900 0:00:01", 1, 300, true},
        {"01/02/1900 12:00:00 AM", 1, 0, true},
        {"01/02/1900 1:30PM", 1, 300 * (13 * 3600 + 30 * 60), true},
        {"1900-01-02 00:00:00.003", 1, 1, true},
        {"19000102", 1, 0, true},
        {"12/31/9999 23:59:59.997", 2958463, 25919999, true},
        {"02/30/2004", 0, 0, false},
        {"13/01/2004", 0, 0, false},
        {"01/01/1752", 0, 0, false},
        {"01/01/2004 24:00:00", 0, 0, false},
        {"(null)", 0, 0, false},
        // An empty text is the base date, as the server reads it.
        {"", 0, 0, true},
        {"   ", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = tsql::ParseDateLiteral(c.text);
        ASSERT_EQ(v.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(v->days, c.days);
        EXPECT_EQ(v->ticks, c.ticks);
        // The stored text maps back to the same ticks.
        auto back = tsql::FromStoredDateText(tsql::StoredDateText(*v));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->days, v->days);
        EXPECT_EQ(back->ticks, v->ticks);
    }
    // Every tick of a second survives the stored form.
    for (uint32_t t = 0; t < 600; ++t) {
        tsql::DateTimeValue v{40000, 25920000 - 600 + t};
        auto back = tsql::FromStoredDateText(tsql::StoredDateText(v));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->ticks, v.ticks);
    }
}

}  // namespace
}  // namespace tsql_test
