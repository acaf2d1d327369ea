// Length, character, number and id-field validators, and the valid-character
// texts.
#include "ui/validators.h"

#include "common/id_characters.h"
#include "common/tmv_error.h"
#include "ui/validator_feedback.h"

#include <cctype>
#include <climits>
#include <cstring>

// pszValidIdFieldCharacters is common/id_characters.h's (the job record's
// id checks use the same set); pszValidAlphaIdFieldCharacters, exported
// under its own name as an array of its own, is made of the same set.
extern "C" {
// Provides the valid-character sets and the basic checks of length, characters, leading zeros and
// bounds, on which the search validators also build. The checks with a CString work on the
// caller's text, and some of them trim it before they judge it. The overloads that take just a
// control read its text into a local copy and pass that on. Refusals with a message go through the
// feedback functions, which also move the focus.
const char pszValidAlphaIdFieldCharacters[] = ZAV_ID_FIELD_CHARACTERS;
const char pszValidNonAlphaIdFieldCharacters[] = "1234567890";
const char pszValidSiteSearchCharacters[] = "1234567890";
const char pszValidLoginIdCharacters[] = "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ&$-%+.";
const char szCallAlertTokens[8] = {'J', '1', '2', '3', '4', '5', '6', 'S'};
}

// The size counts the terminator, so the set has 70 characters; a change of its length stops the
// build here.
static_assert(sizeof(pszValidAlphaIdFieldCharacters) == 71);
static_assert(sizeof(szCallAlertTokens) == 8);

long long ReadLeadingNumber(const char* text)
{
    // A null text and one without a leading number both read as 0; "12ab" reads as 12.
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int digit = *p - '0';
        // Tested before the multiplication, because signed overflow is undefined. With
        // 922337203685477580 read so far, a next digit 7 still fits and an 8 saturates.
        if (value > (LLONG_MAX - digit) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int ValidateSQLString(CString* text, int minimumLength, IEditControl* edit, int show)
{
    // Trimmed before the length is measured, so blanks at the ends do not count towards the
    // minimum.
    text->Trim();
    if (text->GetLength() >= minimumLength)
        return 1;
    if (!show)
        return 0;
    // Shows the trimmed text in the control, so that the length named in the message fits what the
    // user sees.
    if (!text->IsEmpty() && edit)
        edit->SetText(*text);
    return RefuseWithId(edit, IDS_VAL_TOO_SHORT, {IntText(minimumLength), IntText(text->GetLength())});
}

int ValidateSQLString(IEditControl* edit, int minimumLength, int show)
{
    if (!edit)
        return 0;
    // A local copy: when the text is accepted, the control keeps its blanks.
    CString text = edit->GetText();
    return ValidateSQLString(&text, minimumLength, edit, show);
}

int ValidateTrimSQLString(CString* text, int minimumLength, IEditControl* edit)
{
    text->TrimLeft();
    if (text->GetLength() >= minimumLength)
        return 1;
    // Refuses without a box; the focus is the only sign for the user.
    FocusEdit(edit);
    return 0;
}

int ValidateString(CString* text, int minimumLength, IEditControl* edit, int show)
{
    if (text->GetLength() >= minimumLength)
        return 1;
    if (!show)
        return 0;
    return RefuseWithId(edit, IDS_VAL_TOO_SHORT, {IntText(minimumLength), IntText(text->GetLength())});
}

int ValidateString(IEditControl* edit, int minimumLength, int show)
{
    if (!edit)
        return 0;
    CString text = edit->GetText();
    return ValidateString(&text, minimumLength, edit, show);
}

int ValidateKPXStringInList(const char* text, const char* allowed)
{
    // Null and empty texts are accepted; a null set refuses every other text.
    if (!text)
        return 1;
    for (const char* p = text; *p; ++p)
        if (!allowed || !std::strchr(allowed, *p))
            return 0;
    return 1;
}

int ValidateKPXStringInList(CString* text, const char* allowed) { return ValidateKPXStringInList(text->GetString(), allowed); }

int ValidateKPXStringInList(CString* text, const char* allowed, IEditControl* edit, int show)
{
    if (ValidateKPXStringInList(text->GetString(), allowed))
        return 1;
    if (!show)
        return 0;
    // Compares the characters and not the pointer, so each set with this same content gets the
    // integer message.
    if (allowed && std::strcmp(allowed, "1234567890") == 0)
        return RefuseWithId(edit, IDS_VAL_ONLY_INTEGERS);
    return RefuseWithId(edit, IDS_VAL_INVALID_CHARACTERS, {CString(allowed)});
}

int ValidateKPXStringInList(CString* text, int minimumLength, const char* allowed, IEditControl* edit, int show)
{
    // The length comes first and ends the check, so the user sees one message at most.
    if (!ValidateString(text, minimumLength, edit, show))
        return 0;
    return ValidateKPXStringInList(text, allowed, edit, show);
}

int ValidateAndDropLeadingZeros(CString* text, IEditControl* edit, int show)
{
    // "0010" becomes "10". A text of zeros, or an empty one, is refused and left empty; the focus
    // moves even when `show` is 0.
    text->TrimLeft('0');
    if (!text->IsEmpty())
        return 1;
    if (show)
        ShowValidatorBox(ValidatorMessage(IDS_VAL_ZERO_INVALID));
    FocusEdit(edit);
    return 0;
}

void DumpSpaces(CString* text) { text->Remove(' '); }

int StringAllZeros(CString* text)
{
    // An empty text has no other character and so answers 1, unlike in NumberIsZero.
    for (char c : text->view())
        if (c != '0')
            return 0;
    return 1;
}

int NumberIsZero(CString* text)
{
    if (text->IsEmpty())
        return 0;
    // Just the leading run of blanks and digits is judged: "00A5" answers 1, because the run ends
    // before the 'A'.
    const CString run = text->SpanIncluding(" 0123456789");
    if (run.IsEmpty())
        return 0;
    for (char c : run.view())
        if (c >= '1' && c <= '9')
            return 0;
    return 1;
}

int ValidateInRange(CString* text, long low, long high, IEditControl* edit)
{
    // Read in 64 bits: a text beyond the 32-bit range is out of range, never
    // wrapped into it.
    const long long value = ReadLeadingNumber(*text);
    // Both bounds are included. A text without a number reads as 0 and passes if the range
    // contains 0.
    if (value >= low && value <= high)
        return 1;
    return RefuseWithId(edit, IDS_VAL_OUT_OF_RANGE, {IntText(low), IntText(high)});
}

int ValidateVoicePath(CString* text, IEditControl* edit)
{
    // The literal is two backslashes, and at least one more character has to follow them.
    if (text->GetLength() > 2 && text->Left(2) == "\\\\")
        return 1;
    CTMVError::KVErrorBox(-218, -1, nullptr, nullptr);
    FocusEdit(edit);
    return 0;
}

int ValidateAccessionNumberSearchString(CString* text, IEditControl*)
{
    DumpSpaces(text);
    return 1;
}

int ValidateRISIIdField(const char* text) { return ValidateKPXStringInList(text, pszValidIdFieldCharacters); }

int ValidateIdField(CString* text, IEditControl* edit, int show)
{
    if (text->IsEmpty())
        return 1;
    if (!ValidateSingleNumber(text, edit, show, pszValidIdFieldCharacters, NUMERIC_KIND_NONE))
        return 0;
    // ValidateSingleNumber lets a lone "0" through; dropping the zeros once more refuses it as an
    // id.
    return ValidateAndDropLeadingZeros(text, edit, 1);
}

int ValidateCallAlertField(CString* text, IEditControl* edit)
{
    // The cast is needed because isdigit is undefined for negative values, which bytes above 127
    // have where char is signed.
    if (text->IsEmpty() || std::isdigit(static_cast<unsigned char>((*text)[0]))) {
        // "0012" becomes "12", and "000" becomes empty and is refused below as too short.
        const int first = text->FindOneOf("123456789");
        *text = first < 0 ? CString() : text->Mid(first);
    }
    if (text->IsEmpty())
        return RefuseWithId(edit, IDS_VAL_TOO_SHORT, {IntText(1), IntText(0)});
    for (char c : text->view())
        if (c < '0' || c > '9')
            return RefuseWithId(edit, IDS_VAL_CONTAINS_INVALID, {*text});
    return 1;
}

int ValidateTTTime(int unit, long value, int allowNegative, IEditControl* edit)
{
    // Indexed by `unit`; each bound is twenty years of 365 days or 52 weeks, for example 20 * 365
    // * 24 = 175200 hours.
    static const long kBounds[] = {10512000, 175200, 7300, 1040, 240};
    static const char* const kNames[] = {"Minute", "Hour", "Day", "Week", "Month"};
    // Has to come before the tables are read, since `unit` is their index.
    if (unit < 0 || unit > 4) {
        CString text;
        text.Format("Undefined Type %d.", unit);
        return RefuseWith(edit, text);
    }
    const long high = kBounds[unit];
    // Months run from -240 to 240 with allowNegative set, and from 0 to 240 without it.
    const long low = allowNegative ? -high : 0;
    if (value >= low && value <= high)
        return 1;
    CString text;
    text.Format("Invalid %s.  The %s value must be in the %ld to %ld range.", kNames[unit], kNames[unit], low, high);
    return RefuseWith(edit, text);
}
