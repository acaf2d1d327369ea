// CVORNData: parsing and writing the job-data text, and the checks that each
// parsed value goes through.
#include "audio/vorn_data.h"

#include "common/id_characters.h"
#include "common/seh_exception.h"
#include "common/timestamp.h"
#include "common/vocab.h"

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Turns job-data text into 84 values and back. Parsing trims each line, splits it at its first
// '=', looks the key up in the table, runs the check that the table names for it and stores the
// value at the key's index. A failed check adds to the error string and marks the message bad, but
// parsing goes on and the value is still stored, in some cases after being replaced. Checks also
// leave results in members, such as the date biases and the imported job id. Import mode changes
// some checks, so it has to be set before the parse.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

CString TrimWhite(const CString& text)
{
    int first = 0, last = text.GetLength();
    while (first < last && IsWhite(text[first]))
        ++first;
    while (last > first && IsWhite(text[last - 1]))
        --last;
    return text.Mid(first, last - first);
}

// Empty text passes, since the loop finds nothing to reject; the Digits check therefore accepts an
// empty value.
bool AllDigits(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}
} // namespace

// CR and LF are replaced one for one, so "a\r\nb" keeps its length and gets two blanks between a
// and b.
CString VornValueOnOneLine(const CString& value)
{
    CString out(value);
    out.Replace('\r', ' ');
    out.Replace('\n', ' ');
    return out;
}

CVORNData::CVORNData() { ResetContents(); }

// The reset comes first because it also empties m_sourceText. Hooks called during this parse are
// the empty ones of this class: a derived class's overrides are not reached while its base is
// being built.
CVORNData::CVORNData(const char* text)
{
    ResetContents();
    m_sourceText = text ? text : "";
    CString copy(m_sourceText);
    AssignTokensFromDataString(copy);
}

CVORNData::CVORNData(const CVORNData& other) : CStringArray()
{
    ResetContents();
    *this = other;
}

// Copies the source text, the values and the four biases. Error state, import mode, imported job
// id, replace flag and related-document facts stay as the target had them, which after the copy
// constructor means the reset defaults.
CVORNData& CVORNData::operator=(const CVORNData& other)
{
    if (this == &other)
        return *this;
    m_sourceText = other.m_sourceText;
    RemoveAll();
    CStringArray::Copy(other);
    m_biasDict = other.m_biasDict;
    m_biasTrans = other.m_biasTrans;
    m_biasPurged = other.m_biasPurged;
    m_biasSourceClosed = other.m_biasSourceClosed;
    return *this;
}

CVORNData::~CVORNData() = default;

void CVORNData::MsgOut(const char*) {}
void CVORNData::ReportException(long, const char*, const char*, unsigned long) {}
void CVORNData::ImportRelatedDocument(CString&, CString&) {}

// SetSize after RemoveAll leaves 84 empty strings, so every key index is valid before anything is
// parsed. The biases start as the computer's own and hold until a date of their kind is read.
void CVORNData::ResetContents()
{
    RemoveAll();
    SetSize(VORN_KEY_COUNT);
    m_sourceText.Empty();
    const short bias = GetLocalTimeBias();
    m_biasDict = m_biasTrans = m_biasPurged = m_biasSourceClosed = bias;
    m_relatedDocumentType = 2;
    m_relatedDocumentLength = 0;
    m_isBadMessage = 0;
    m_isFatalError = 0;
    m_errorString.Empty();
    m_errorEntries = 0;
    m_importedJobId = 0;
    m_replaceOriginalJob = 0;
    m_importMode = 0;
}

// The not-found result lies above the last valid index, 83; ParseInto takes anything from
// VORN_KEY_COUNT up as an unknown key.
int CVORNData::GetIndex(const CString& key) const
{
    for (int i = 0; i < VORN_KEY_COUNT; ++i)
        if (key == VornKeyNames[i].key)
            return i;
    return 85; // not found
}

CString CVORNData::GetIndexData(int index) const
{
    if (index < 0 || index >= GetSize())
        return CString();
    return GetAt(index);
}

void CVORNData::SetIndexData(int index, const char* text)
{
    if (index < 0 || index >= VORN_KEY_COUNT)
        return;
    if (GetSize() < VORN_KEY_COUNT)
        SetSize(VORN_KEY_COUNT);
    SetAt(index, CString(text));
}

CString CVORNData::GetVornChunkText(int index) const
{
    if (index < 0 || index >= VORN_KEY_COUNT)
        return CString();
    return CString(VornKeyNames[index].key);
}

CString CVORNData::CreateVORNChunkString() const
{
    CString text;
    for (int i = 0; i < VORN_KEY_COUNT; ++i)
        text.AppendFormat("%s%s\r\n", VornKeyNames[i].key, VornValueOnOneLine(GetIndexData(i)).GetString());
    return text;
}

// The entry count, not the text, decides whether a separator is due: an empty first entry counts
// too, so "" followed by "X" gives ", X".
void CVORNData::AddToErrorString(const CString& text)
{
    m_isBadMessage = 1;
    if (m_errorEntries++ == 0) {
        m_errorString = text;
        return;
    }
    m_errorString += ", ";
    m_errorString += text;
}

// Values stored before the exception stay in the object, although the result is 0.
int CVORNData::AssignTokensFromDataString(CString& text)
{
    try {
        return ParseInto(text);
    } catch (const CSEHException& e) {
        ReportException(static_cast<long>(e._exception_code()), "CVORNData::AssignTokensFromDataString", __FILE__,
                        __LINE__);
    } catch (const std::exception&) {
        ReportException(0, "CVORNData::AssignTokensFromDataString", __FILE__, __LINE__);
    }
    return 0;
}

// Works on top of what the object already holds: keys absent from the text keep their values, and
// for a repeated key the last line wins.
int CVORNData::ParseInto(CString& text)
{
    if (GetSize() < VORN_KEY_COUNT)
        SetSize(VORN_KEY_COUNT);
    const CString work(text);
    int taken = 0;
    int start = 0;
    const int length = work.GetLength();
    while (start < length) {
        int end = work.Find('\n', start);
        if (end < 0)
            end = length;
        // Lines are cut at LF, so the trim also removes the CR before it. Blanks at the end of a
        // value are lost with it.
        CString line = TrimWhite(work.Mid(start, end - start));
        start = end + 1;
        if (line.IsEmpty())
            continue;
        const int equals = line.Find('=');
        // The '=' stays in the key because the table's keys include it. For "K=a=b" the value is
        // "a=b"; a line without '=' gets an empty key and is reported as a bad token.
        const CString key = equals >= 0 ? line.Left(equals + 1) : CString();
        CString value = equals >= 0 ? line.Mid(equals + 1) : CString();
        const int index = GetIndex(key);
        if (index >= VORN_KEY_COUNT) {
            MsgOut(CString("Error String ") + line);
            AddToErrorString(CString("Bad Token:[") + line + "]");
            continue;
        }
        // The check may rewrite value, so it has to run before SetAt. Its result is not used here:
        // a rejected value is stored and counted as taken.
        ValidateGenericImportField(index, line, value);
        SetAt(index, value);
        ++taken;
    }
    return taken < 2 ? 0 : 1;
}

// Parses into a separate object and copies the non-empty values, so a value can be replaced this
// way but not blanked. Errors and biases from that parse go away with the object.
void CVORNData::UpdateVornItemsWith(const char* text)
{
    CVORNData update(text);
    for (int i = 0; i < VORN_KEY_COUNT; ++i)
        if (!update.GetIndexData(i).IsEmpty())
            SetIndexData(i, update.GetIndexData(i));
}

int CVORNData::ContainsAccessionNumbers() const { return GetIndexData(VORN_ACCESSION1).IsEmpty() ? 0 : 1; }

// n runs from 0 to 17 and maps to indexes 22 to 39, just below VORN_AUTONORMAL.
CString CVORNData::GetAccessionNumber(int n) const
{
    if (n < 0 || n >= 18)
        return CString();
    return GetIndexData(VORN_ACCESSION1 + n);
}

int CVORNData::TestForNumericInput(CString& text) const
{
    text.Trim();
    return AllDigits(text) ? 1 : 0;
}

int CVORNData::ReplaceUnSupportedNonNumerics(CString& text, CString* removed) const
{
    CString kept;
    int count = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        // strchr also finds the terminating zero of its string, so without the first test a zero
        // byte would pass as a valid character.
        if (c != '\0' && std::strchr(pszValidIdFieldCharacters, c)) {
            kept += c;
        } else {
            if (removed)
                *removed += c;
            ++count;
        }
    }
    text = kept;
    return count;
}

int CVORNData::GetImportingRelatedDocumentTypeIndexFromString(CString& text) const
{
    for (int i = 0; i < 3; ++i) {
        const char* name = GetRelatedDocumentTypeString(i);
        if (name && text == name)
            return i;
    }
    return -1;
}

int CVORNData::ValidateGenericImportField(int index, CString& line, CString& value)
{
    if (index < 0 || index >= VORN_KEY_COUNT)
        return 0;
    switch (VornKeyNames[index].check) {
    case VornCheck::ImportedJobId:
        m_importedJobId = std::atoi(value);
        return 1;
    case VornCheck::UserField: {
        int result = 1;
        if (m_importMode) {
            CString removed;
            if (ReplaceUnSupportedNonNumerics(value, &removed) > 0) {
                CString message;
                message.Format("Field %d <%s> unsupported characters removed", index, removed.GetString());
                AddToErrorString(message);
            }
        }
        // The length is taken after any removal above. A value of 25 characters passes; from 26 on
        // it is replaced by nines.
        if (value.GetLength() > 25) {
            CString message;
            message.Format("Field %d <%s> too long (%d) characters", index, value.GetString(), value.GetLength());
            AddToErrorString(message);
            value = "9999999999999999999999999";
            result = 0;
        }
        return result;
    }
    case VornCheck::DateDict:
    case VornCheck::DateTrans:
    case VornCheck::DatePurged:
    case VornCheck::DateSourceClosed: {
        // The conversion works on a copy: the value keeps its local form with the zone, and only
        // the bias is taken from the result.
        CString copy(value);
        short bias = 0;
        if (!ConvertToGMTTimeAndBias(copy, &bias)) {
            AddToErrorString(line);
            return 0;
        }
        if (!value.IsEmpty()) {
            switch (VornKeyNames[index].check) {
            case VornCheck::DateDict: SetGMTBiasForDateDict(bias); break;
            case VornCheck::DateTrans: SetGMTBiasForDateTrans(bias); break;
            case VornCheck::DatePurged: SetGMTBiasForDatePurged(bias); break;
            default: SetGMTBiasForDateSourceClosed(bias); break;
            }
        }
        return 1;
    }
    case VornCheck::PriorityWord:
        if (value != "HIGH" && value != "NORMAL") {
            AddToErrorString(line);
            return 0;
        }
        return 1;
    case VornCheck::RecordingMethod:
        if (!m_importMode)
            value.Trim(' ');
        return 1;
    case VornCheck::Digits:
        // The test trims value in place, so " 12" is stored as "12", while "1a" is reported and
        // stored as "0".
        if (!TestForNumericInput(value)) {
            AddToErrorString(line);
            value = "0";
            return 0;
        }
        return 1;
    case VornCheck::RelatedDocument:
        // The hook gets value by reference, so an override can change what ParseInto then stores.
        ImportRelatedDocument(line, value);
        return 1;
    case VornCheck::RelatedDocumentType: {
        if (value.IsEmpty())
            return 1;
        const int type = GetImportingRelatedDocumentTypeIndexFromString(value);
        // An unknown type is the one failure here that also marks the message fatal; an empty
        // value leaves the type unchanged.
        if (type < 0) {
            AddToErrorString(line);
            AddToErrorString(CString("(Unsupported Type)"));
            m_isFatalError = 1;
            return 0;
        }
        SetRelatedDocumentType(static_cast<unsigned char>(type));
        return 1;
    }
    case VornCheck::OneOrZero:
        if (value != "1" && value != "0") {
            AddToErrorString(line);
            return 0;
        }
        return 1;
    case VornCheck::DigitsOrEmpty:
        if (!value.IsEmpty() && !AllDigits(value)) {
            AddToErrorString(line);
            return 0;
        }
        return 1;
    case VornCheck::ReplaceFlag:
        SetReplaceOriginalJob(std::atoi(value));
        return 1;
    case VornCheck::None:
        break;
    }
    return 1;
}
