// CVORNData: the job-data text, the readable form of a job record that the
// job's wave file carries in its "VORN" chunk and that the server's job
// procedures take: 84 lines of a key, its value and CR LF.  The object holds
// the 84 values, parses a text into them with a check per key, writes them
// back, and converts dates between the text's local form with a zone and the
// record's GMT form with a bias.
#pragma once

#include "platform/cstring.h"
#include "platform/cstringarray.h"
#include "platform/export.h"

#include <cstddef>

// The check that a parsed value goes through.
enum class VornCheck : int {
    None,
    ImportedJobId,
    UserField,
    DateDict,
    DateTrans,
    DatePurged,
    DateSourceClosed,
    PriorityWord,
    RecordingMethod,
    Digits,
    RelatedDocument,
    RelatedDocumentType,
    OneOrZero,
    DigitsOrEmpty,
    ReplaceFlag,
};

struct VornKeyEntry {
    const char* key; // "=" included
    VornCheck check;
};

constexpr int VORN_KEY_COUNT = 84;
// The key table; a key's index is the index of its value.
extern "C++" ZAV_API const VornKeyEntry VornKeyNames[VORN_KEY_COUNT];
extern ZAV_API const std::size_t VornKeyNames_count;

// Indexes of the keys that the code names.
enum VORN_KEY_INDEX : int {
    VORN_JOBID = 0,
    VORN_FIELD1 = 1, // to VORN_FIELD1 + 5
    VORN_DATEDICTCREATED = 7,
    VORN_DATEDICTCLOSED = 8,
    VORN_AUDIOFILEPATH = 9,
    VORN_DICTATEDMACHINE = 10,
    VORN_PRIORITY = 11,
    VORN_RECORDINGMETHOD = 12,
    VORN_DICTATIONCONNECTIONTIME = 13,
    VORN_VERSIONNUMBER = 14,
    VORN_IMPORTACCOUNT = 15,
    VORN_IMPORTPASSWORD = 16,
    VORN_LENGTH = 17,
    VORN_RELATEDDOCUMENT = 18,
    VORN_RELATEDDOCUMENTTYPE = 19,
    VORN_DICTATORSITE = 20,
    VORN_CHECKFORDUPLICATES = 21,
    VORN_ACCESSION1 = 22, // to VORN_ACCESSION1 + 17
    VORN_AUTONORMAL = 40,
    VORN_BYPASSTRANS = 41,
    VORN_REPLACEORIGINALJOB = 42,
    VORN_CUSTOMERID = 43,
    VORN_DATETRANSBEGIN = 44,
    VORN_DATETRANSCOMPLETED = 45,
    VORN_DATEAUDIOPURGED = 46,
    VORN_TRANSCRIPTIONISTID = 47,
    VORN_RUNNINGTAT = 48,
    VORN_TRANSCRIBEDMACHINE = 49,
    VORN_CURRENTAUDIOTABLEINDEX = 50,
    VORN_CHANNEL = 51,
    VORN_PLAYTAT = 52,
    VORN_DATEAGECRITICALDUE = 53,
    VORN_BACKREFJOBID = 54,
    VORN_FLAGS = 55,
    VORN_TRANSCRIPTIONISTSITE = 56,
    VORN_TOTALTAT = 57,
    VORN_DATESOURCECLOSED = 58,
    VORN_PROFILEPOINTER = 59,
    VORN_ORIGINALJOBID = 60,
    VORN_PROXYDICTATORSITE = 61,
    VORN_PROXYDICTATORID = 62,
    VORN_PROXYTRANSCRIPTIONISTSITE = 63,
    VORN_PROXYTRANSCRIPTIONISTID = 64,
    VORN_DICTATORID = 65,
    VORN_DICTATORTRUETZ = 66,
    VORN_DICTATEDAUDIOBEGINS = 67,
    VORN_DICTATEDAUDIOENDS = 68,
    VORN_IN_XMITREPLACEAUDIO = 69,
    VORN_IN_XMITFROMVR = 70,
    VORN_IN_XMITFROMBRIDGE = 71,
    VORN_PARLOWEMEMORY = 72,
    VORN_PARLOWEFOLDER = 73,
    VORN_BOOKMARKS = 74,
    VORN_VOICEARCHIVEDVERSION = 75,
    VORN_ZASCURRENTSTATE = 76,
    VORN_ZASCORRECTEDTEXTLEN = 77,
    VORN_ZASRECOGNITIONMACHINE = 78,
    VORN_FLAGS2 = 79,
    VORN_INPUTTYPE = 80,
    VORN_DICTATORFIRSTNAME = 81,
    VORN_DICTATORLASTNAME = 82,
    VORN_ISSPECIALASSIGNED = 83,
};

class ZAV_API CVORNData : public CStringArray {
public:
    CVORNData();
    explicit CVORNData(const char* text);
    CVORNData(const CVORNData& other);
    CVORNData& operator=(const CVORNData& other);
    ~CVORNData() override;

    // Hooks for classes that import texts from other systems.
    virtual void MsgOut(const char* text);
    virtual void ReportException(long code, const char* routine, const char* source, unsigned long line);
    virtual void ImportRelatedDocument(CString& line, CString& value);

    // 1, or 0 when fewer than two keys were taken or an exception ended the
    // parse.
    int AssignTokensFromDataString(CString& text);
    // The 84 lines.  A CR or LF inside a value is written as a blank, so that
    // a value can never split its line and bring in another key.
    CString CreateVORNChunkString() const;

    CString GetIndexData(int index) const;
    void SetIndexData(int index, const char* text);
    CString GetVornChunkText(int index) const;
    void UpdateVornItemsWith(const char* text);
    int ContainsAccessionNumbers() const;
    CString GetAccessionNumber(int n) const;

    // Local date with zone -> GMT text and bias; 1, or 0 when the date could
    // not be read (the value then holds the current local time).
    int ConvertToGMTTimeAndBias(CString& date, short* bias);
    // GMT text and bias -> local date with zone; 1, or 0 when the text is no
    // date (the value then holds the current local time and " 0").
    int ConvertFromGMTTimeAndBias(CString& date, short bias) const;

    CString& GetErrorString() { return m_errorString; }
    void AddToErrorString(const CString& text);
    int GetIsBadMessage() const { return m_isBadMessage; }
    void SetIsBadMessage(int value) { m_isBadMessage = value; }
    int GetIsFatalError() const { return m_isFatalError; }
    void SetIsFatalError(int value) { m_isFatalError = value; }
    long GetImportedJobId() const { return m_importedJobId; }
    void SetImportedJobId(long id) { m_importedJobId = static_cast<int32_t>(id); }
    unsigned char GetRelatedDocumentType() const { return m_relatedDocumentType; }
    long GetRelatedDocumentLength() const { return m_relatedDocumentLength; }
    // The "NOTE" chunk of the wave file at path as a new zero-terminated
    // buffer (the caller frees it with delete[]) and its size, which also
    // becomes the related document's length; always 1 (job_file.cpp).
    int ImportRelatedDocumentChunk(CString path, int unused, char** buffer, unsigned long* length);
    int GetReplaceOriginalJob() const { return m_replaceOriginalJob; }
    short GetGMTBiasForDateDict() const { return m_biasDict; }
    short GetGMTBiasForDateTrans() const { return m_biasTrans; }
    short GetGMTBiasForDatePurged() const { return m_biasPurged; }
    short GetGMTBiasForDateSourceClosed() const { return m_biasSourceClosed; }

protected:
    void SetImportMode(int mode) { m_importMode = mode; }
    void SetRelatedDocumentLength(long length) { m_relatedDocumentLength = static_cast<int32_t>(length); }

private:
    void SetGMTBiasForDateDict(short bias) { m_biasDict = bias; }
    void SetGMTBiasForDateTrans(short bias) { m_biasTrans = bias; }
    void SetGMTBiasForDatePurged(short bias) { m_biasPurged = bias; }
    void SetGMTBiasForDateSourceClosed(short bias) { m_biasSourceClosed = bias; }
    void SetRelatedDocumentType(unsigned char type) { m_relatedDocumentType = type; }
    void SetReplaceOriginalJob(int value) { m_replaceOriginalJob = value ? 1 : 0; }
    void ResetContents();
    int GetIndex(const CString& key) const;
    int TestForNumericInput(CString& text) const;
    int ReplaceUnSupportedNonNumerics(CString& text, CString* removed) const;
    int GetImportingRelatedDocumentTypeIndexFromString(CString& text) const;
    int ValidateGenericImportField(int index, CString& line, CString& value);
    int ParseInto(CString& text);

    CString m_sourceText;
    short m_biasDict = 0;
    short m_biasTrans = 0;
    short m_biasPurged = 0;
    short m_biasSourceClosed = 0;
    unsigned char m_relatedDocumentType = 2;
    int32_t m_relatedDocumentLength = 0;
    int m_isBadMessage = 0;
    int m_isFatalError = 0;
    CString m_errorString;
    int32_t m_importedJobId = 0;
    int m_replaceOriginalJob = 0;
    int m_importMode = 0;
    int m_errorEntries = 0; // entries added to the error string
};

// A copy of the value without CR and LF (each becomes a blank): what the
// writer stores, so that one value stays on one line.
ZAV_API CString VornValueOnOneLine(const CString& value);

// The calendar fields of a date-time value moved by a number of minutes
// (plain arithmetic; days, months and years roll over).
struct VornDateFields {
    int year, month, day, hour, minute, second;
};
VornDateFields ShiftDateFields(const VornDateFields& fields, long minutes);
// Reads "M/D/YYYY H:MM:SS" with the checks of typed dates and times; 1 when
// accepted.
int ReadVornDateFields(const CString& text, VornDateFields* fields);
CString FormatVornDateFields(const VornDateFields& fields);
