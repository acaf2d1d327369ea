// Search-string validators: values, ranges and comparisons joined by
// commas; the channel mapping and the express re-record fields.
#include "ui/validators.h"

#include "ui/validator_feedback.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Checks search strings, channel mappings and re-record fields, and rewrites accepted text in
// place. ValidateSearchString runs two passes: the first drops blanks and leading zeros, the
// second has CheckTerms cut the text at its commas and hand each term to a callback. The callback
// picks the range, comparison or single-number check, and the first two pass their operands on to
// ValidateSingleNumber, which holds the limits of the numeric kinds. A refusal returns 0 up the
// whole chain, so one bad term ends the check.
constexpr const char* kSearchOperators = ",<>-=";
constexpr const char* kChannelCharacters = "1234567890,<>-=";

// The test for '\0' is needed because strchr also finds the terminator of the set. A null set
// contains nothing.
bool InSet(const char* set, char c) { return set && c != '\0' && std::strchr(set, c) != nullptr; }

CString WithoutBlanks(const CString& text)
{
    CString copy(text);
    copy.Remove(' ');
    return copy;
}

using TermCheck = int (*)(CString* term, IEditControl* edit, const char* allowed, int numericKind);

// The comma-separated terms of a statement, each checked and rewritten; the
// accepted terms replace the text.
int CheckTerms(CString* text, const CString& copy, IEditControl* edit, const char* allowed, int numericKind,
               TermCheck check)
{
    // Terms are collected apart from the caller's text, so a refusal at a later term leaves that
    // text untouched.
    std::vector<CString> terms;
    CString rest = copy;
    while (!rest.IsEmpty()) {
        // Catches a comma at the start or straight after another one: "5,,7" leaves ",7" once the
        // 5 is cut off, and the message shows that rest. A trailing comma leaves nothing behind,
        // so "5," is stored as "5".
        if (rest[0] == ',')
            return RefuseWithId(edit, IDS_VAL_SYNTAX_AT_OR_BEFORE, {rest});
        const int comma = rest.Find(',');
        CString term = comma < 0 ? rest : rest.Left(comma);
        rest = comma < 0 ? CString() : rest.Mid(comma + 1);
        // The check may rewrite the term, so what is stored is the normalised form, "7" for "007".
        if (!check(&term, edit, allowed, numericKind))
            return 0;
        terms.push_back(term);
    }
    CString joined;
    for (size_t i = 0; i < terms.size(); ++i) {
        if (i)
            joined += ',';
        joined += terms[i];
    }
    *text = joined;
    return 1;
}

int MappingTerm(CString* term, IEditControl* edit, const char* allowed, int) { return ValidateMappingPart(term, edit, allowed); }

bool IsExpressToken(char c) { return c != '\0' && std::strchr("AWSDJawsdj", c) != nullptr; }

// "!" and one token letter; the letter is stored in upper case.
int CheckExpressToken(CString& text, IEditControl* edit)
{
    // The callers come here once they find a '!' at any position, so a single character can be
    // nothing but the mark itself. The reads of text[1] below depend on this length test.
    if (text.GetLength() == 1)
        return RefuseWithId(edit, IDS_VAL_EXPRESS_MISSING_TOKEN);
    if (text.GetLength() > 2)
        return RefuseWithId(edit, IDS_VAL_EXPRESS_TOO_MANY);
    // Reached by a text such as "A!", where the mark is in second place; the message then names
    // the 'A'.
    if (text[0] != '!')
        return RefuseWithId(edit, IDS_VAL_EXPRESS_NEAR, {CString(text[0])});
    if (!IsExpressToken(text[1]))
        return RefuseWithId(edit, IDS_VAL_EXPRESS_BAD_TOKEN, {CString(text[1])});
    text.MakeUpper();
    return 1;
}
} // namespace

// One pass drops the blanks and the leading zeros of each number. A leading zero is held back in
// pendingZero until the next character decides: with the digits allowed, "007, 010" becomes
// "7,10", while "0,5" is refused because no other digit came before the comma. The caller's text
// changes only on success.
int ValidateSearchStringAndDumpSpaces(CString* text, IEditControl* edit, const char* allowed)
{
    CString result;
    bool atNumberStart = true;
    bool pendingZero = false;
    for (char c : text->view()) {
        if (c == ' ')
            continue;
        const bool inAllowed = InSet(allowed, c);
        const bool isOperator = InSet(kSearchOperators, c);
        if (!inAllowed && !isOperator)
            return RefuseWithId(edit, IDS_VAL_INVALID_CHARACTER, {CString(c)});
        // An operator that is also in the allowed set counts as part of the value and does not
        // start a new number. If the set holds '-', "5-007" keeps its zeros here and loses them
        // later in ValidateRange.
        if (isOperator && !inAllowed) {
            if (pendingZero)
                return RefuseWithId(edit, IDS_VAL_ZERO_INVALID);
            result += c;
            atNumberStart = true;
            pendingZero = false;
            continue;
        }
        if (atNumberStart && c == '0') {
            pendingZero = true;
            continue;
        }
        atNumberStart = false;
        pendingZero = false;
        result += c;
    }
    // The loop refuses a zero when an operator follows it; this covers the zero at the end of the
    // text, as in "5,0".
    if (pendingZero)
        return RefuseWithId(edit, IDS_VAL_ZERO_INVALID);
    *text = result;
    return 1;
}

int ValidateFormatOfSearchString(CString* text, IEditControl* edit, const char* allowed, int numericKind)
{
    const CString copy = WithoutBlanks(*text);
    // An empty or all-blank text is accepted and left as it is, blanks included.
    if (copy.IsEmpty())
        return 1;
    const CString combined = CString(allowed ? allowed : "") + kSearchOperators;
    for (char c : copy.view())
        if (!InSet(combined, c))
            return RefuseWithId(edit, IDS_VAL_INVALID_CHARACTERS, {combined});
    // Without this test "<>5" would go on as the comparison '<' with the operand ">5" and be
    // refused with a less fitting message.
    if (copy.Find("<>") >= 0)
        return RefuseWithId(edit, IDS_VAL_NOT_EQUAL_UNSUPPORTED);
    return CheckTerms(text, copy, edit, allowed, numericKind, &ValidateSearchStringPart);
}

int ValidateFormatOfSearchString(CString* text, IEditControl* edit, const char* allowed)
{
    return ValidateFormatOfSearchString(text, edit, allowed, NUMERIC_KIND_NONE);
}

int ValidateSearchString(CString* text, IEditControl* edit, const char* allowed, int numericKind)
{
    // This pass has already rewritten the text when the format check runs, so a refusal from the
    // second pass leaves it without blanks and leading zeros.
    if (!ValidateSearchStringAndDumpSpaces(text, edit, allowed))
        return 0;
    return ValidateFormatOfSearchString(text, edit, allowed, numericKind);
}

int ValidateSearchString(CString* text, IEditControl* edit, const char* allowed)
{
    return ValidateSearchString(text, edit, allowed, NUMERIC_KIND_NONE);
}

int ValidateSearchStringPart(CString* term, IEditControl* edit, const char* allowed, int numericKind)
{
    // The dash decides first. "<5-7" is therefore treated as a range whose lower end "<5" then has
    // to pass the character check, and a term with a dash is a range even when the allowed set
    // contains '-'.
    if (term->Find('-') >= 0)
        return ValidateRange(term, edit, allowed, numericKind);
    if (term->FindOneOf("<>") >= 0)
        return ValidateGreaterThanLessThan(term, edit, allowed, numericKind);
    return ValidateSingleNumber(term, edit, 1, allowed, numericKind);
}

int ValidateSearchStringPart(CString* term, IEditControl* edit, const char* allowed)
{
    return ValidateSearchStringPart(term, edit, allowed, NUMERIC_KIND_NONE);
}

int ValidateRange(CString* term, IEditControl* edit, const char* allowed, int numericKind)
{
    // There are no negative numbers in a range: "-5" is refused here, which also means that the
    // lower end is not empty at the cut below.
    if (!term->IsEmpty() && (*term)[0] == '-')
        return RefuseWithId(edit, IDS_VAL_RANGE_DASH_FIRST);
    // The cut is at the first dash, so "1-2-3" gives "1" and "2-3". A term without a dash gets an
    // empty upper end and is refused as bad syntax.
    const int dash = term->Find('-');
    CString low = dash < 0 ? *term : term->Left(dash);
    CString high = dash < 0 ? CString() : term->Mid(dash + 1);
    if (high.IsEmpty())
        return RefuseWithId(edit, IDS_VAL_RANGE_SYNTAX, {low});
    if (!ValidateSingleNumber(&low, edit, 1, allowed, numericKind))
        return 0;
    if (!ValidateSingleNumber(&high, edit, 1, allowed, numericKind))
        return 0;
    // The ends were normalised by their checks, so "007-010" is put back as "7-10".
    term->Format("%s-%s", low.GetString(), high.GetString());
    return 1;
}

int ValidateRange(CString* term, IEditControl* edit, const char* allowed)
{
    return ValidateRange(term, edit, allowed, NUMERIC_KIND_NONE);
}

int ValidateGreaterThanLessThan(CString* term, IEditControl* edit, const char* allowed, int numericKind)
{
    // This drops zeros in front of the operator; those behind it go with the operand, so "<007"
    // ends as "<7".
    if (!ValidateAndDropLeadingZeros(term, edit, 1))
        return 0;
    if (term->GetLength() < 2 || ((*term)[0] != '<' && (*term)[0] != '>'))
        return RefuseWithId(edit, IDS_VAL_COMPARISON_SYNTAX, {*term});
    // Reading the second character relies on the length test above. "<=5" splits into "<=" and
    // "5"; a bare "<=" leaves an empty operand, which is refused next.
    const int operatorLength = (*term)[1] == '=' ? 2 : 1;
    const CString op = term->Left(operatorLength);
    CString number = term->Mid(operatorLength);
    if (number.IsEmpty())
        return RefuseWithId(edit, IDS_VAL_COMPARISON_SYNTAX, {number});
    if (!ValidateSingleNumber(&number, edit, 1, allowed, numericKind))
        return 0;
    *term = op + number;
    return 1;
}

int ValidateGreaterThanLessThan(CString* term, IEditControl* edit, const char* allowed)
{
    return ValidateGreaterThanLessThan(term, edit, allowed, NUMERIC_KIND_NONE);
}

int ValidateSingleNumber(CString* text, IEditControl* edit, int show, const char* allowed, int numericKind)
{
    // A lone "0" is let through as a value, but "00" is trimmed to nothing and refused, as is an
    // empty text; "007" becomes "7".
    if (*text != "0" && !ValidateAndDropLeadingZeros(text, edit, show))
        return 0;
    for (char c : text->view()) {
        if (!InSet(allowed, c)) {
            if (!show)
                return 0;
            return RefuseWithId(edit, IDS_VAL_CONTAINS_INVALID, {*text});
        }
    }
    // The bounds are checked on a 64-bit reading, so that a value past the
    // 32-bit limits is refused on every platform.
    const long long value = ReadLeadingNumber(*text);
    // Serves as the verdict as well as the message text: null means that the value fits.
    // NUMERIC_KIND_NONE sets no limit, so ids with letters pass.
    const char* largest = nullptr;
    if (numericKind == NUMERIC_KIND_INT32) {
        // As before: an integer reading that differs from the floating-point
        // reading (a fraction, an exponent, too many digits) does not fit.
        const double floating = std::strtod(*text, nullptr);
        // 2147483647 passes and 2147483648 does not. If the allowed set has a point, "1.5" reads
        // as 1 here and as 1.5 in floating point, so it is refused too.
        if (value > INT_MAX || value < INT_MIN || floating != static_cast<double>(value))
            largest = "2,147,483,647";
    } else if (numericKind == NUMERIC_KIND_BYTE) {
        if (value > 255)
            largest = "255";
    } else if (numericKind == NUMERIC_KIND_SHORT) {
        if (value > 32767)
            largest = "32,767";
    }
    if (largest) {
        // These refusals leave the focus where it is.
        ShowValidatorBox(ValidatorMessage(IDS_VAL_TOO_LARGE, {CString(largest)}));
        return 0;
    }
    return 1;
}

int ValidateSingleNumber(CString* text, IEditControl* edit, const char* allowed, int numericKind)
{
    return ValidateSingleNumber(text, edit, 1, allowed, numericKind);
}

int ValidateSingleNumber(CString* text, IEditControl* edit, int show, const char* allowed)
{
    return ValidateSingleNumber(text, edit, show, allowed, NUMERIC_KIND_NONE);
}

int ValidateSingleNumber(CString* text, IEditControl* edit, const char* allowed)
{
    return ValidateSingleNumber(text, edit, 1, allowed, NUMERIC_KIND_NONE);
}

int ValidateMaskString(CString* text, IEditControl* edit, const char* allowed)
{
    // A lone star is accepted before the search-string check, which would refuse it as a character
    // unless `allowed` contains it; ValidateSingleMask lets such a term match every value.
    if (*text == "*")
        return 1;
    return ValidateSearchString(text, edit, allowed, NUMERIC_KIND_NONE);
}

int ValidateChannelMapping(CString* text, IEditControl* edit)
{
    // The zero-dropping pass of ValidateSearchString is not run here, so a lone zero stays valid:
    // "0,5" is accepted, although a search string refuses it.
    const CString copy = WithoutBlanks(*text);
    if (copy.IsEmpty())
        return 1;
    for (char c : copy.view())
        if (!InSet(kChannelCharacters, c))
            return RefuseWithId(edit, IDS_VAL_INVALID_CHARACTERS, {CString(kChannelCharacters)});
    if (copy.Find("<>") >= 0)
        return RefuseWithId(edit, IDS_VAL_NOT_EQUAL_UNSUPPORTED);
    // The terms are checked against the digits alone. "=5" passes the character test above and is
    // refused here, as '=' is not part of a comparison without '<' or '>'.
    return CheckTerms(text, copy, edit, "1234567890", NUMERIC_KIND_NONE, &MappingTerm);
}

int ValidateMappingPart(CString* term, IEditControl* edit, const char* allowed)
{
    // The dash is tested before the comparison signs, in the same order as in
    // ValidateSearchStringPart, but with no numeric limit.
    if (term->Find('-') >= 0)
        return ValidateRange(term, edit, allowed, NUMERIC_KIND_NONE);
    if (term->FindOneOf("<>") >= 0)
        return ValidateGreaterThanLessThan(term, edit, allowed, NUMERIC_KIND_NONE);
    return ValidateSingleNumber(term, edit, allowed, NUMERIC_KIND_NONE);
}

int ValidateExpressReRecordSite(CString* text, IEditControl* edit)
{
    CString site = WithoutBlanks(*text);
    if (site.IsEmpty()) {
        *text = site;
        return 1;
    }
    // A '!' anywhere makes this a token and not a number; "!a" is stored as "!A".
    if (site.Find('!') >= 0) {
        if (!CheckExpressToken(site, edit))
            return 0;
        *text = site;
        return 1;
    }
    // Zero is no valid site: "0" is trimmed to nothing and refused, while "0012" goes on as "12".
    if (!ValidateAndDropLeadingZeros(&site, edit, 1))
        return 0;
    for (char c : site.view())
        if (c < '0' || c > '9')
            return RefuseWithId(edit, IDS_VAL_ONLY_INTEGERS);
    // 65536 itself is accepted. A digit string too long for 64 bits is saturated by
    // ReadLeadingNumber and so is refused as well.
    if (ReadLeadingNumber(site) > 65536)
        return RefuseWithId(edit, IDS_VAL_EXPRESS_SITE_RANGE);
    *text = site;
    return 1;
}

int ValidateExpressReRecordField(CString* text, IEditControl* edit, int numericField)
{
    CString field = WithoutBlanks(*text);
    if (field.IsEmpty()) {
        *text = field;
        return 1;
    }
    if (field.Find('!') >= 0) {
        if (!CheckExpressToken(field, edit))
            return 0;
    } else if (!numericField) {
        // ValidateIdField works on the local copy, so the caller's text changes only after
        // acceptance.
        if (!ValidateIdField(&field, edit, 1))
            return 0;
    } else if (StringAllZeros(&field)) {
        // Blanks are already gone, so "0 0" is refused as zero too. An empty field has returned
        // earlier; StringAllZeros would answer 1 for it.
        return RefuseWithId(edit, IDS_VAL_ZERO_INVALID);
    }
    *text = field;
    return 1;
}
