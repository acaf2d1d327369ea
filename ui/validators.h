// The field and search-string validators of the dialogs.  Each answers 1
// when the text is acceptable and 0 when not; a refusal shows its message
// (caption "Error", error icon) and then selects the whole text of the
// given edit control and focuses it.  Accepted text is normalised in place
// (blanks and leading zeros removed, terms rebuilt).  A show flag of 0
// suppresses the message.
//
// Search strings are comma-separated terms: values, ranges "a-b" and the
// comparisons "<", ">", "<=", ">=".
#pragma once

#include "common/id_characters.h"
#include "platform/cstring.h"
#include "platform/export.h"
#include "ui/edit_control.h"

extern "C" {
extern ZAV_API const char pszValidAlphaIdFieldCharacters[];
extern ZAV_API const char pszValidNonAlphaIdFieldCharacters[];
extern ZAV_API const char pszValidSiteSearchCharacters[];
extern ZAV_API const char pszValidLoginIdCharacters[];
// The call-alert tokens of other programs of the family: 8 characters, no
// terminator.
extern ZAV_API const char szCallAlertTokens[8];
}

// Numeric kinds of the search-string and number validators.
constexpr int NUMERIC_KIND_NONE = 0;
constexpr int NUMERIC_KIND_INT32 = 1;
constexpr int NUMERIC_KIND_BYTE = 8;
constexpr int NUMERIC_KIND_SHORT = 9;

// String ids of the messages.
enum ValidatorMessageId : int {
    IDS_VAL_TOO_SHORT = 25645,
    IDS_VAL_INVALID_CHARACTERS = 25647,
    IDS_VAL_ZERO_INVALID = 25671,
    IDS_VAL_INVALID_CHARACTER = 25672,
    IDS_VAL_NOT_EQUAL_UNSUPPORTED = 25673,
    IDS_VAL_SYNTAX_AT_OR_BEFORE = 25674,
    IDS_VAL_OUT_OF_RANGE = 25678,
    IDS_VAL_EXPRESS_NEAR = 25679,
    IDS_VAL_EXPRESS_BAD_TOKEN = 25680,
    IDS_VAL_EXPRESS_MISSING_TOKEN = 25681,
    IDS_VAL_EXPRESS_TOO_MANY = 25682,
    IDS_VAL_EXPRESS_SITE_RANGE = 25683,
    IDS_VAL_RANGE_DASH_FIRST = 25684,
    IDS_VAL_RANGE_SYNTAX = 25685,
    IDS_VAL_COMPARISON_SYNTAX = 25686,
    IDS_VAL_CONTAINS_INVALID = 25687,
    IDS_VAL_ONLY_INTEGERS = 25975,
    IDS_VAL_TOO_LARGE = 26140,
};

// Length and character checks.
ZAV_API int ValidateSQLString(CString* text, int minimumLength, IEditControl* edit, int show);
ZAV_API int ValidateSQLString(IEditControl* edit, int minimumLength, int show);
ZAV_API int ValidateTrimSQLString(CString* text, int minimumLength, IEditControl* edit);
ZAV_API int ValidateString(CString* text, int minimumLength, IEditControl* edit, int show);
ZAV_API int ValidateString(IEditControl* edit, int minimumLength, int show);
ZAV_API int ValidateKPXStringInList(const char* text, const char* allowed);
ZAV_API int ValidateKPXStringInList(CString* text, const char* allowed);
ZAV_API int ValidateKPXStringInList(CString* text, const char* allowed, IEditControl* edit, int show);
ZAV_API int ValidateKPXStringInList(CString* text, int minimumLength, const char* allowed, IEditControl* edit,
                                    int show);
ZAV_API int ValidateAndDropLeadingZeros(CString* text, IEditControl* edit, int show);
ZAV_API void DumpSpaces(CString* text);
ZAV_API int StringAllZeros(CString* text);
ZAV_API int NumberIsZero(CString* text);
ZAV_API int ValidateInRange(CString* text, long low, long high, IEditControl* edit);
ZAV_API int ValidateVoicePath(CString* text, IEditControl* edit);
ZAV_API int ValidateAccessionNumberSearchString(CString* text, IEditControl* edit);
ZAV_API int ValidateRISIIdField(const char* text);
ZAV_API int ValidateIdField(CString* text, IEditControl* edit, int show);
ZAV_API int ValidateCallAlertField(CString* text, IEditControl* edit);
// Units: 0 minutes, 1 hours, 2 days, 3 weeks, 4 months; twenty years at most.
ZAV_API int ValidateTTTime(int unit, long value, int allowNegative, IEditControl* edit);

// Search strings.
ZAV_API int ValidateSearchString(CString* text, IEditControl* edit, const char* allowed, int numericKind);
ZAV_API int ValidateSearchString(CString* text, IEditControl* edit, const char* allowed);
ZAV_API int ValidateSearchStringAndDumpSpaces(CString* text, IEditControl* edit, const char* allowed);
ZAV_API int ValidateFormatOfSearchString(CString* text, IEditControl* edit, const char* allowed, int numericKind);
ZAV_API int ValidateFormatOfSearchString(CString* text, IEditControl* edit, const char* allowed);
ZAV_API int ValidateSearchStringPart(CString* term, IEditControl* edit, const char* allowed, int numericKind);
ZAV_API int ValidateSearchStringPart(CString* term, IEditControl* edit, const char* allowed);
ZAV_API int ValidateRange(CString* term, IEditControl* edit, const char* allowed, int numericKind);
ZAV_API int ValidateRange(CString* term, IEditControl* edit, const char* allowed);
ZAV_API int ValidateGreaterThanLessThan(CString* term, IEditControl* edit, const char* allowed, int numericKind);
ZAV_API int ValidateGreaterThanLessThan(CString* term, IEditControl* edit, const char* allowed);
ZAV_API int ValidateSingleNumber(CString* text, IEditControl* edit, const char* allowed, int numericKind);
ZAV_API int ValidateSingleNumber(CString* text, IEditControl* edit, int show, const char* allowed);
ZAV_API int ValidateSingleNumber(CString* text, IEditControl* edit, int show, const char* allowed, int numericKind);
ZAV_API int ValidateSingleNumber(CString* text, IEditControl* edit, const char* allowed);
ZAV_API int ValidateMaskString(CString* text, IEditControl* edit, const char* allowed);
ZAV_API int ValidateChannelMapping(CString* text, IEditControl* edit);
ZAV_API int ValidateMappingPart(CString* term, IEditControl* edit, const char* allowed);
ZAV_API int ValidateExpressReRecordSite(CString* text, IEditControl* edit);
ZAV_API int ValidateExpressReRecordField(CString* text, IEditControl* edit, int numericField);

// Mask matching, without messages.  `destination` must hold the source's
// length and a terminator.
ZAV_API void strip_strcpy(char* destination, const char* source);
ZAV_API int IdentifyTokenType(const char* term);
ZAV_API int ValidateSingleMask(const char* value, const char* mask);

// The leading decimal number of a text, as atol reads it, in 64 bits
// (saturated), so that 32-bit limits can be checked on any platform.
ZAV_API long long ReadLeadingNumber(const char* text);
