// The id-field conventions of the job record: ids right-aligned in 25
// characters with blanks in front, trimmed when read back, and the leading
// zeros of the six user fields, which are dropped from the stored text and
// counted in LZField1 to LZField6.  Also the job's state index and the
// table mask of a job search.
#include "dbclient/job_record_ops.h"

#include "common/fixed_width_text.h"
#include "common/records.h"

#include <array>
#include <cctype>
#include <cstring>

namespace {

// Keeps the job record's id fields in their stored form and turns them back into readable text.
// Each field has 25 characters plus a terminator at index 25, which the padding functions set
// before they treat the field as a string. Leading zeros are counted, dropped and later rebuilt
// from the LZField counts; the counting is a separate call from the dropping and must come first.
constexpr int kIdWidth = 25;

// The ten padded id fields, in record order.
template <class Record>
auto PaddedFields(Record* r)
{
    using Field = decltype(&r->DictatorId[0]);
    // Field is char* or const char* according to Record, so the comparison of const records shares
    // this list with the functions that write.
    return std::array<Field, 10>{r->DictatorId, r->Field1, r->Field2, r->Field3, r->Field4, r->Field5,
                                 r->Field6, r->TranscriptionistId, r->ProxyDictatorId, r->ProxyTranscriptionistId};
}

char* UserField(_AudioFixedRecord* r, int n)
{
    // n runs from 0 to 5 and is not checked; the order must match LZField, so that each text meets
    // its own count.
    char* fields[6] = {r->Field1, r->Field2, r->Field3, r->Field4, r->Field5, r->Field6};
    return fields[n];
}

int8_t* LZField(_AudioFixedRecord* r, int n)
{
    int8_t* counts[6] = {&r->LZField1, &r->LZField2, &r->LZField3, &r->LZField4, &r->LZField5, &r->LZField6};
    return counts[n];
}

const char* SkipSpace(const char* text)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    return text;
}

// The text of a 26-byte field, read within its bytes.
CString FieldText(const char* field) { return CString(field, static_cast<int>(strnlen(field, kIdWidth))); }

}  // namespace

void PadJob(_AudioFixedRecord* record)
{
    if (!record) return;
    for (char* f : PaddedFields(record)) {
        f[kIdWidth] = '\0';
        PadString(f, kIdWidth);
    }
}

void UnpadJob(_AudioFixedRecord* record)
{
    if (!record) return;
    for (char* f : PaddedFields(record)) {
        f[kIdWidth] = '\0';
        UnpadString(f, kIdWidth);
    }
}

void CorrectPaddingForSQLServer(_AudioFixedRecord* record)
{
    if (!record) return;
    for (char* f : PaddedFields(record)) {
        bool blanks = true;
        for (int i = 0; i < kIdWidth && blanks; ++i) blanks = f[i] == ' ';
        // Only a field of 25 blanks and a terminator is cleared, to 26 zero bytes; one with any
        // other character keeps its padding.
        if (blanks && f[kIdWidth] == '\0') std::memset(f, 0, kIdWidth + 1);
    }
}

int ComparePaddedFields(const _AudioFixedRecord* a, const _AudioFixedRecord* b)
{
    // Two null records compare equal, a single null as different.
    if (!a || !b) return a != b;
    const auto fa = PaddedFields(a);
    const auto fb = PaddedFields(b);
    for (std::size_t i = 0; i < fa.size(); ++i)
        if (std::strncmp(fa[i], fb[i], kIdWidth + 1) != 0) return 1;
    return 0;
}

void DropLeadingZeros(const char* text, CString& out)
{
    if (!text) {
        out.Empty();
        return;
    }
    while (*text == '0') ++text;
    out = text;
}

void DropLeadingZeros(CString& text)
{
    // A separate string is needed because the source pointer refers to text's own contents.
    CString out;
    DropLeadingZeros(static_cast<const char*>(text), out);
    text = out;
}

void DropLeadingZeros(char* text)
{
    if (!text) return;
    const char* p = text;
    while (*p == '0') ++p;
    // Source and target overlap, hence memmove; the extra byte carries the terminator. "007"
    // becomes "7" and "000" becomes empty.
    std::memmove(text, p, std::strlen(p) + 1);
}

void DumpLeadingZeros(_AudioFixedRecord* record)
{
    if (!record) return;
    char* fields[7] = {record->DictatorId, record->Field1, record->Field2, record->Field3,
                       record->Field4, record->Field5, record->Field6};
    for (char* f : fields) {
        f[kIdWidth] = '\0';
        // Zeros are dropped only at the very start, so blanks in front, as in "  007", would keep
        // them; the padding therefore comes second.
        DropLeadingZeros(f);
        PadString(f, kIdWidth);
    }
    record->TranscriptionistId[kIdWidth] = '\0';
    PadString(record->TranscriptionistId, kIdWidth);
}

int CountLeadingZeros(const char* text)
{
    if (!text) return 0;
    // Blanks are skipped first, so a padded "   0042" counts 2.
    const char* p = SkipSpace(text);
    int n = 0;
    while (p[n] == '0') ++n;
    return n;
}

void ConstructStringWithLeadingZeros(CString& out, const char* text, int n)
{
    out.Empty();
    for (int i = 0; i < n; ++i) out += '0';
    // With n 2, "   42" becomes "0042"; a negative n adds no zeros.
    if (text) out += SkipSpace(text);
}

void ConstructRecordWithLeadingZeros(_AudioFixedRecord* record)
{
    if (!record) return;
    for (int n = 0; n < 6; ++n) {
        char* f = UserField(record, n);
        CString built;
        // The count is not reset, so a second call would add the zeros again: "42" with count 2
        // gives "0042", then "000042". The result is no longer right-aligned.
        ConstructStringWithLeadingZeros(built, FieldText(f), *LZField(record, n));
        Safestrncpy(f, built, kIdWidth);
    }
}

void UpdateTableChangeAudioRecord(_AudioFixedRecord* record, int index)
{
    if (record) record->CurrentAudioTableIndex = static_cast<uint8_t>(index);
}

int RecordIsFromWhatTable(const _AudioFixedRecord* record) { return record ? record->CurrentAudioTableIndex : -1; }

int CountInvolvedTables(const _JobSearchBlock* block)
{
    if (!block) return 0;
    // Only the two lowest bits count: a mask of 3 gives 2, a mask of 4 gives 0.
    return ((block->TableMask & 0x1) ? 1 : 0) + ((block->TableMask & 0x2) ? 1 : 0);
}

void ConvertVORNChunkToAudioFixedRecord(CString& /*chunk*/, _AudioFixedRecord* /*record*/) {}
