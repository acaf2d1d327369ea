// Every table of the schema: a patterned record (every column set, texts at
// their full length with a quote, dates, doubles, the narrow and wide
// integer slots) inserted through the table object, read back with a full
// select and compared byte for byte.
#include "dbexec/exec_fixture.h"

#include "common/timestamp.h"

#include <cstring>
#include <vector>

namespace {

// The table is found by the address of its node array, not by name. An unknown array gives -1,
// which the test catches before it sizes any buffer.
int RecordSize(LPKPXSQLFIELDNODE nodes)
{
    for (const KpxSchemaNodeTable& t : g_kpxSchemaNodeTables)
        if (t.nodes == nodes) return t.recordSize;
    return -1;
}

// Writes only the bytes of the slot, so a narrow field does not spill into its neighbour. A length
// other than 1 or 2 is taken as 4. The copy works at any alignment.
void PutSlot(unsigned char* at, int length, int32_t value)
{
    if (length == 1) {
        *at = uint8_t(value);
    } else if (length == 2) {
        const int16_t v = int16_t(value);
        std::memcpy(at, &v, 2);
    } else {
        std::memcpy(at, &value, 4);
    }
}

// Expects a zeroed record of the full record size; the node list ends at a null name. Identity and
// image fields keep their zeros.
void Pattern(LPKPXSQLFIELDNODE nodes, int table, std::vector<unsigned char>& record)
{
    for (int c = 0; nodes[c].name; ++c) {
        const tagKPXSQLFIELDNODE& n = nodes[c];
        unsigned char* at = record.data() + n.offset;
        switch (n.type) {
        case KPX_FT_CHAR:
            // Fills all but the last byte, which holds the end mark. For column 0 of table 0 the
            // text starts A'C: the second character is the quote, which must survive the insert
            // statement.
            for (int j = 0; j + 1 < n.length; ++j) at[j] = uint8_t(j == 1 ? '\'' : 'A' + (j + c + table) % 26);
            at[n.length - 1] = 0;
            break;
        case KPX_FT_INT:
        case KPX_FT_INT2: PutSlot(at, 4, 1000 + c * 7 + table); break;
        case KPX_FT_DATETIME: {
            // Days stop at 28, so each month is valid, and years start at 2000, away from the
            // 1900-01-01 that is read as no date.
            const _qdTIMESTAMP_STRUCT t{int16_t(2000 + c % 30), uint16_t(1 + c % 12), uint16_t(1 + c % 28),
                                        uint16_t(c % 24), uint16_t((c * 7) % 60), uint16_t((c + table) % 60), 0};
            std::memcpy(at, &t, sizeof t);
            break;
        }
        case KPX_FT_FLOAT: {
            // Quarters and halves are exact in binary, so the bytes can be compared.
            const double v = 1000.25 + c + table * 0.5;
            std::memcpy(at, &v, 8);
            break;
        }
        case KPX_FT_TINYINT: PutSlot(at, n.length, 1 + (c + table) % 250); break;
        // One byte holds 1 to 120; wider slots get a negative value, which tests the sign.
        case KPX_FT_SMALLINT: PutSlot(at, n.length, n.length == 1 ? 1 + c % 120 : -300 - c); break;
        default: break;  // identity (the server's), image (written by the image operations)
        }
    }
}

TEST_F(ExecTest, EveryTableRoundTripsItsRecord)
{
    CDBConnection c(client_.pool());
    for (int table = 0; table < DB_TABLE_COUNT; ++table) {
        SCOPED_TRACE(GlobalTableNames[table]);
        LPKPXSQLFIELDNODE nodes = GlobalTablePointers[table];
        const int size = RecordSize(nodes);
        ASSERT_GT(size, 0);
        std::vector<unsigned char> written(size_t(size), 0), read(size_t(size), 0);
        Pattern(nodes, table, written);
        CKPXSQLTable object{DB_TABLE_ENUM(table)};
        // The table must be empty first, since exactly one row is expected back.
        ASSERT_EQ(object.DeleteTable(&c), 1);
        ASSERT_EQ(object.Insert(&c, written.data()), 1);
        CKPXSQLTable reader{DB_TABLE_ENUM(table)};
        ASSERT_EQ(reader.SetFullSelect(0, read.data()), 1);
        ASSERT_EQ(reader.ExecuteSelect(&c), 1);
        ASSERT_EQ(reader.SelectNext(&c), -1);
        EXPECT_EQ(reader.SelectNext(&c), -2);
        reader.SelectDone(&c);
        for (int col = 0; nodes[col].name; ++col) {
            const tagKPXSQLFIELDNODE& n = nodes[col];
            EXPECT_EQ(std::memcmp(written.data() + n.offset, read.data() + n.offset, size_t(n.length)), 0)
                << n.name << " at " << n.offset;
        }
        // Both buffers began as zeros, so bytes between the fields match only if neither insert
        // nor fetch wrote there.
        EXPECT_EQ(std::memcmp(written.data(), read.data(), size_t(size)), 0) << "gaps and reserved bytes";
        object.DeleteTable(&c);
    }
}

}  // namespace
