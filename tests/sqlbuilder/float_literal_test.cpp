// Float values in the statement texts: every finite double is written as the
// shortest literal that reads back as it, in the INSERT and record UPDATE
// texts, the SET clause and the WHERE terms, and read back equal from the
// test server; NaN and the infinities are refused, in the client log, before
// anything is sent.
#include "sqlbuilder/builder_fixture.h"

#include "common/client_log.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A table of the tests' own: one float column per writer.
struct FloatRow {
    int32_t id;
    int32_t pad;
    double inserted;  // by the INSERT text
    double set;       // by the SET clause
    double record;    // by the UPDATE text of a record
};

const tagKPXSQLFIELDNODE kFloatRowNodes[] = {
    {"Id", 0, KPX_FT_IDENTITY, 0, offsetof(FloatRow, id), 4, -1, -1},
    {"Inserted", 0, KPX_FT_FLOAT, 0, offsetof(FloatRow, inserted), 8, -1, -1},
    {"SetValue", 0, KPX_FT_FLOAT, 0, offsetof(FloatRow, set), 8, -1, -1},
    {"RecordValue", 0, KPX_FT_FLOAT, 0, offsetof(FloatRow, record), 8, -1, -1},
    {nullptr, 0, KPX_FT_END, 0, 0, 0, -1, -1},
};
constexpr int kId = 0, kInserted = 1, kSet = 2, kRecord = 3;
constexpr const char* kTable = "SonvUserConfig.dbo.ScratchFloats";

// The client log as it is now; empty before its first line.
std::string ClientLogNow()
{
    const CString name = GetGlobalLogFileName();
    std::ifstream in(name.GetString(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of text that hold what.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos) out.push_back(line);
    return out;
}

// The digits of a literal before its exponent.
size_t Digits(const std::string& text)
{
    size_t n = 0;
    for (char ch : text) {
        if (ch == 'e' || ch == 'E') break;
        if (ch >= '0' && ch <= '9') ++n;
    }
    return n;
}

class FloatLiteralTest : public BuilderTest {
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        CDBConnection c(client_.pool());
        CKPXSQLTable scratch(kTable, kFloatRowNodes);
        ASSERT_EQ(scratch.Create(&c), 1);
    }
    void TearDown() override
    {
        {
            CDBConnection c(client_.pool());
            CKPXSQLTable scratch(kTable, kFloatRowNodes);
            EXPECT_EQ(scratch.Drop(&c), 1);
        }
        BuilderTest::TearDown();
    }
    // The last operation of the statement log from line `from` on that
    // starts with prefix.
    std::string Sent(size_t from, const std::string& prefix) const
    {
        std::string found;
        for (const std::string& op : server_->Operations(from))
            if (op.rfind(prefix, 0) == 0) found = op;
        return found;
    }
};

TEST_F(FloatLiteralTest, EveryDoubleReadsBackEqualThroughInsertSetRecordUpdateAndWhere)
{
    struct Case {
        double value;
        const char* literal;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        // Below the sixth decimal: no longer 0.
        {1e-7, "1e-07"},
        {DBL_MIN, "2.2250738585072014e-308"},
        // From 1e32 up the fixed form would pass the 38 digits of a numeric.
        {1e32, "1e+32"},
        {1e308, "1e+308"},
        {-1e308, "-1e+308"},
        {-0.0, "-0"},
        // 2^53 + 1 has no double; the nearest one is 2^53.
        {double((int64_t(1) << 53) + 1), "9007199254740992"},
        {double((int64_t(1) << 53) - 1), "9007199254740991"},
        // A whole number past 64 bits, still well within 38 digits.
        {123456789012345678901.0, "123456789012345683968"},
        {-1234567.25, "-1234567.25"},
    };
    CDBConnection c(client_.pool());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.literal);
        const std::string literal = k.literal;
        EXPECT_LE(Digits(literal), 38u);
        CKPXSQLTable table(kTable, kFloatRowNodes);

        // INSERT: the value in Inserted, 0 elsewhere.
        FloatRow row{0, 0, k.value, 0, 0};
        size_t from = server_->LogLines();
        ASSERT_EQ(table.Insert(&c, &row), 1);
        EXPECT_EQ(Sent(from, "Exec INSERT INTO"),
                  "Exec INSERT INTO " + std::string(kTable) + " (Inserted, SetValue, RecordValue) VALUES(" + literal +
                      ", 0, 0)");
        const int32_t id = row.id;

        // SET clause.
        table.Reset();
        ASSERT_EQ(table.AddToUpdate(kSet, &k.value), 1);
        ASSERT_EQ(table.AddToWhere(0, kId, "=", &id), 1);
        from = server_->LogLines();
        ASSERT_EQ(table.UpdateEx(&c), 1);
        EXPECT_NE(Sent(from, "Exec  UPDATE").find(" SET  SetValue = " + literal + " "), std::string::npos)
            << Sent(from, "Exec  UPDATE");

        // UPDATE text of a record, its one column.
        table.Reset();
        ASSERT_EQ(table.AddToWhere(0, kId, "=", &id), 1);
        row.record = k.value;
        from = server_->LogLines();
        ASSERT_EQ(table.Update(&c, &row, kRecord, "", 0), 1);
        EXPECT_NE(Sent(from, "Exec UPDATE").find(" SET RecordValue=" + literal + " "), std::string::npos)
            << Sent(from, "Exec UPDATE");

        // WHERE: each column equal to the value finds the row.
        table.Reset();
        for (int column : {kInserted, kSet, kRecord}) {
            ASSERT_EQ(table.AddToWhere(0, column, "=", &k.value), 1);
            table.AddToWhere("AND");
        }
        ASSERT_EQ(table.AddToWhere(0, kId, "=", &id), 1);
        EXPECT_NE(CString(table.GetWhereClause()).Find((" Inserted = " + literal + " ").c_str()), -1)
            << table.GetWhereClause();
        unsigned long count = 0;
        table.SetSelectToCount(0, kId, &count, nullptr);
        ASSERT_EQ(SelectRows(table, c), 1);
        EXPECT_EQ(count, 1u);

        // Read back: the same double in every column.
        FloatRow back{};
        table.Reset();
        ASSERT_EQ(table.GetRow(&c, 0, kId, &id, &back), 0);
        EXPECT_EQ(back.inserted, k.value);
        EXPECT_EQ(back.set, k.value);
        EXPECT_EQ(back.record, k.value);
    }
}

TEST_F(FloatLiteralTest, NanAndInfinitiesAreRefusedBeforeSending)
{
    CDBConnection c(client_.pool());
    const double refused[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    const int32_t one = 1;
    for (const double v : refused) {
        SCOPED_TRACE(std::to_string(v));
        CKPXSQLTable table(kTable, kFloatRowNodes);
        const std::string logBefore = ClientLogNow();
        const size_t before = server_->LogLines();

        // WHERE and SET: refused, nothing added.
        EXPECT_EQ(table.AddToWhere(0, kInserted, "=", &v), 0);
        EXPECT_FALSE(table.HasAWhereClause());
        EXPECT_EQ(table.AddToUpdate(kSet, &v), 0);
        ASSERT_EQ(table.AddToWhere(0, kId, "=", &one), 1);
        EXPECT_EQ(table.UpdateEx(&c), 0) << "no SET clause";

        // A record with the value: neither INSERT nor UPDATE goes out, a
        // record UPDATE of another column does.
        FloatRow row{0, 0, 0, 0, v};
        EXPECT_EQ(table.Insert(&c, &row), 0);
        EXPECT_EQ(table.Update(&c, &row), 0);
        EXPECT_EQ(table.Update(&c, &row, kRecord, "", 0), 0);
        EXPECT_EQ(server_->LogLines(), before) << "nothing is sent";
        EXPECT_EQ(table.Update(&c, &row, kSet, "", 0), 1);
        EXPECT_GT(server_->LogLines(), before);

        // Each refusal is in the client log with its column.
        const std::string log = ClientLogNow();
        ASSERT_GE(log.size(), logBefore.size());
        const std::vector<std::string> lines = LinesWith(log.substr(logBefore.size()), "has no literal");
        const char* columns[] = {"float value of Inserted ", "float value of SetValue ", "float value of RecordValue ",
                                 "float value of RecordValue ", "float value of RecordValue "};
        ASSERT_EQ(lines.size(), std::size(columns)) << log.substr(logBefore.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(columns[i]), std::string::npos) << lines[i];
    }
}

}  // namespace
