// Expansion of date search statements into explicit points and ranges with
// second precision, and their validation.
#include "ui/date_entry.h"

#include "platform/ctime.h"
#include "ui/validator_feedback.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
// strchr also finds the terminator of `allowed`, so an embedded zero character has to be refused
// by its own test. An empty text passes, which ExpandTime relies on for a missing time.
bool OnlyOf(const CString& text, const char* allowed)
{
    for (char c : text.view())
        if (c == '\0' || !std::strchr(allowed, c))
            return false;
    return true;
}

int FirstDigit(const CString& text)
{
    // Answers an index, or -1 when there is no digit. The cast keeps characters above 127 from
    // reaching isdigit as negative values, which is undefined.
    for (int i = 0; i < text.GetLength(); ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            return i;
    return -1;
}

// These two compare with the first second of a period; the other operators take the last one. For
// the day 5/6/2024, "<" means before 00:00:00 and ">" means after 23:59:59.
bool IsStartOperator(const CString& op) { return op == "<" || op == ">="; }
} // namespace

void GetNextDateTimeStatement(CString* rest, CString* statement)
{
    // Takes the text before the first comma and leaves the remainder in `rest`. "a,,b" gives "a",
    // then an empty statement, then "b"; "a," gives just "a", because the remainder is then empty
    // and the caller's loop ends.
    const int comma = rest->Find(',');
    if (comma < 0) {
        *statement = *rest;
        rest->Empty();
        return;
    }
    *statement = rest->Left(comma);
    *rest = rest->Mid(comma + 1);
}

void MakeTwoDigits(CString* text)
{
    // An empty part stays empty instead of becoming "00", so "10::30" keeps its gap and is refused
    // later for its length. Longer numbers are not cut: "5" becomes "05" but "123" stays "123".
    if (text->IsEmpty())
        return;
    text->Format("%02d", std::atoi(*text));
}

void RemoveLeadingAndTrailingWhiteSpace(CString* text) { text->Trim(); }

int ExpandDate(CString* date)
{
    // The character check also turns away operators and dashes that ended up in the date part.
    if (!OnlyOf(*date, "0123456789:/ "))
        return 0;
    const int slash = date->Find('/');
    // There must be something on both sides of the first slash: "/5" and "5/" are refused.
    if (slash <= 0 || slash + 1 >= date->GetLength())
        return 0;
    const CString month = date->Left(slash);
    const CString rest = date->Mid(slash + 1);
    const int second = rest.Find('/');
    CString day, year;
    if (second < 0) {
        day = rest;
        // A date without a year belongs to the current one, so "5/6" expands differently from year
        // to year.
        year = CTime::GetCurrentTime().Format("%Y");
    } else {
        day = rest.Left(second);
        year = rest.Mid(second + 1);
        // A typed year needs exactly four characters; "5/6/24" and "5/6/" are refused. Whether the
        // day exists in the month is left to ValidateDate.
        if (year.GetLength() != 4)
            return 0;
    }
    date->Format("%s/%s/%s", month.GetString(), day.GetString(), year.GetString());
    return 1;
}

// Answers 1 for a period with both ends, 2 for a full time with `end` empty, and 0 when
// unreadable. Ranges of the numbers are not checked here: "25" expands to 25:00:00 and 25:59:59,
// and ValidateTimeSearchStatement refuses the hour.
int ExpandTime(const CString& time, CString* start, CString* end)
{
    if (!OnlyOf(time, "0123456789: -"))
        return 0;
    // This test must stand before the look at the last character, which an empty text does not
    // have.
    if (time.IsEmpty()) {
        *start = "00:00:00";
        *end = "23:59:59";
        return 1;
    }
    if (time[time.GetLength() - 1] == ':')
        return 0;
    const int first = time.Find(':');
    // An hour alone covers the whole hour: "9" gives 09:00:00 to 09:59:59.
    if (first < 0) {
        CString hour = time;
        MakeTwoDigits(&hour);
        start->Format("%s:00:00", hour.GetString());
        end->Format("%s:59:59", hour.GetString());
        return 1;
    }
    CString hour = time.Left(first);
    const CString rest = time.Mid(first + 1);
    const int second = rest.Find(':');
    CString minute = second < 0 ? rest : rest.Left(second);
    MakeTwoDigits(&hour);
    MakeTwoDigits(&minute);
    // Hour and minute cover that minute: "9:5" gives 09:05:00 to 09:05:59.
    if (second < 0) {
        start->Format("%s:%s:00", hour.GetString(), minute.GetString());
        end->Format("%s:%s:59", hour.GetString(), minute.GetString());
        return 1;
    }
    CString seconds = rest.Mid(second + 1);
    MakeTwoDigits(&seconds);
    start->Format("%s:%s:%s", hour.GetString(), minute.GetString(), seconds.GetString());
    end->Empty();
    return 2;
}

int ExpandSingleDate(const CString& date, CString* start, CString* end)
{
    // ExpandDate writes into its argument, so it works on a copy and the caller's date stays as
    // typed.
    CString expanded(date);
    if (!ExpandDate(&expanded))
        return 0;
    start->Format("%s 00:00:00", expanded.GetString());
    end->Format("%s 23:59:59", expanded.GetString());
    return 1;
}

int ExpandSingleDateTime(const CString& dateTime, CString* start, CString* end)
{
    // The first blank separates date and time. Without one the time is empty, which ExpandTime
    // turns into the whole day.
    const int blank = dateTime.Find(' ');
    CString date = blank < 0 ? dateTime : dateTime.Left(blank);
    const CString time = blank < 0 ? CString() : dateTime.Mid(blank + 1);
    if (!ExpandDate(&date))
        return 0;
    CString from, to;
    const int kind = ExpandTime(time, &from, &to);
    if (kind == 0)
        return 0;
    start->Format("%s %s", date.GetString(), from.GetString());
    if (kind == 1)
        end->Format("%s %s", date.GetString(), to.GetString());
    else
        end->Empty();
    // Passes on ExpandTime's kind, so callers must look at it before using `end`: with kind 2 it
    // is empty.
    return kind;
}

int ExpandDateTimeRange(CString* statement)
{
    const int dash = statement->Find('-');
    if (dash < 0)
        return DATE_STATEMENT_UNREADABLE;
    // Blanks around the dash are dropped first; otherwise the blank in "5/6/2024 - 5/8/2024" would
    // be taken as the one before a time.
    CString left = statement->Left(dash);
    CString right = statement->Mid(dash + 1);
    left.Trim();
    right.Trim();
    if (left.IsEmpty() || right.IsEmpty())
        return DATE_STATEMENT_UNREADABLE;
    CString leftStart, leftEnd, rightStart, rightEnd;
    const int leftKind = ExpandSingleDateTime(left, &leftStart, &leftEnd);
    const int rightKind = ExpandSingleDateTime(right, &rightStart, &rightEnd);
    // Both sides must be readable before the statement is rewritten. "5/6/2024-5/8/2024 14"
    // becomes "5/6/2024 00:00:00-5/8/2024 14:59:59"; a right side with seconds has no end, and its
    // start is used instead.
    if (leftKind == 0 || rightKind == 0)
        return DATE_STATEMENT_UNREADABLE;
    // The start of the left period to the end of the right one.
    statement->Format("%s-%s", leftStart.GetString(), (rightKind == 1 ? rightEnd : rightStart).GetString());
    return DATE_STATEMENT_RANGE;
}

int GetTokenAndDateTime(const CString& statement, CString* op, CString* dateTime)
{
    const int digit = FirstDigit(statement);
    // Without a digit the whole text counts as the operator, so "<" alone gives an empty date,
    // which ExpandDate then refuses.
    const int length = digit < 0 ? statement.GetLength() : digit;
    if (length > 2)
        return 0;
    *op = statement.Left(length);
    *dateTime = statement.Mid(length);
    return 1;
}

int ExpandTokenString(CString* statement)
{
    CString op, dateTime;
    if (!GetTokenAndDateTime(*statement, &op, &dateTime))
        return DATE_STATEMENT_UNREADABLE;
    // Equality is not a readable operator here; a day or a time is searched for by typing it
    // without one.
    if (op == "=" || op == "==")
        return DATE_STATEMENT_UNREADABLE;
    CString start, end;
    const int kind = ExpandSingleDateTime(dateTime, &start, &end);
    if (kind == 0)
        return DATE_STATEMENT_UNREADABLE;
    // A full time has only its start. For a period the operator decides: ">=5/6/2024" becomes
    // ">=5/6/2024 00:00:00", and "<=5/6/2024" becomes "<=5/6/2024 23:59:59".
    const CString& point = kind == 2 || IsStartOperator(op) ? start : end;
    *statement = op + point;
    return DATE_STATEMENT_OPERATOR;
}

// The text is trimmed and then tried as a range, an operator statement, a day and a day with a
// time, in that order. An unreadable statement is left trimmed but not expanded.
int ExpandTheDateTimeStatement(CString* statement)
{
    RemoveLeadingAndTrailingWhiteSpace(statement);
    if (statement->IsEmpty())
        return DATE_STATEMENT_UNREADABLE;
    // A dash decides before an operator does, so "<5/6-5/7" goes to the range, whose left side
    // then fails on the "<".
    if (statement->Find('-') >= 0)
        return ExpandDateTimeRange(statement);
    if (statement->FindOneOf("<>=") >= 0)
        return ExpandTokenString(statement);
    CString start, end;
    if (statement->Find(' ') < 0) {
        if (!ExpandSingleDate(*statement, &start, &end))
            return DATE_STATEMENT_UNREADABLE;
        statement->Format("%s-%s", start.GetString(), end.GetString());
        return DATE_STATEMENT_RANGE;
    }
    const int kind = ExpandSingleDateTime(*statement, &start, &end);
    if (kind == 0)
        return DATE_STATEMENT_UNREADABLE;
    // A partial time is a range as well: "5/6/2024 14" becomes "5/6/2024 14:00:00-5/6/2024
    // 14:59:59". Only a time with seconds gives a single point.
    if (kind == 1) {
        statement->Format("%s-%s", start.GetString(), end.GetString());
        return DATE_STATEMENT_RANGE;
    }
    *statement = start;
    return DATE_STATEMENT_POINT;
}

int ValidateTimeSearchStatement(CString* time, IEditControl* edit)
{
    // The length is settled first, so the fixed positions read below all exist in "HH:MM:SS".
    if (time->GetLength() < 8)
        return RefuseWithId(edit, IDS_TIMES_TOO_FEW);
    if (time->GetLength() > 8)
        return RefuseWithId(edit, IDS_TIMES_TOO_MANY);
    if ((*time)[2] != ':' || (*time)[5] != ':')
        return RefuseWithId(edit, IDS_TIMES_NO_COLON);
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        // The pairs start at 0, 3 and 6, stepping over the colons at 2 and 5.
        const char a = (*time)[i * 3], b = (*time)[i * 3 + 1];
        if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b)))
            return RefuseWithId(edit, IDS_TIMES_BAD_FORMAT);
        parts[i] = (a - '0') * 10 + (b - '0');
    }
    if (parts[0] > 23)
        return RefuseWithId(edit, IDS_TIME_BAD_HOUR);
    if (parts[1] > 59)
        return RefuseWithId(edit, IDS_TIME_BAD_MINUTE);
    if (parts[2] > 59)
        return RefuseWithId(edit, IDS_TIME_BAD_SECOND);
    return 1;
}

int ValidateSearchDateTime(CString* point, IEditControl* edit)
{
    // An expanded point has exactly one form, date, blank, time, so a missing blank is refused
    // before anything is split.
    const int blank = point->Find(' ');
    if (blank < 0)
        return RefuseWithId(edit, IDS_DATE_STATEMENT_INVALID, {*point});
    CString date = point->Left(blank);
    CString time = point->Mid(blank + 1);
    if (!ValidateDate(&date, edit))
        return 0;
    return ValidateTimeSearchStatement(&time, edit);
}

int ValidateTheExpandedDateTimeString(int kind, const CString& typed, const CString& expanded, IEditControl* edit)
{
    switch (kind) {
    case DATE_STATEMENT_UNREADABLE: return RefuseWithId(edit, IDS_DATE_STATEMENT_INVALID, {typed});
    case DATE_STATEMENT_RANGE: {
        const int dash = expanded.Find('-');
        CString start = dash < 0 ? expanded : expanded.Left(dash);
        CString end = dash < 0 ? CString() : expanded.Mid(dash + 1);
        // The second point is checked only when the first one passed, so one statement gives no
        // more than one message.
        return ValidateSearchDateTime(&start, edit) && ValidateSearchDateTime(&end, edit) ? 1 : 0;
    }
    case DATE_STATEMENT_POINT: {
        CString point(expanded);
        return ValidateSearchDateTime(&point, edit);
    }
    case DATE_STATEMENT_OPERATOR: {
        CString op, point;
        GetTokenAndDateTime(expanded, &op, &point);
        // The statement may have an operator character in second place only: "!<5/6/2024" gets
        // this far and is refused here, with "!<" in the message. The test for empty text protects
        // the look at the first character.
        if (expanded.IsEmpty() || !std::strchr("<>=", expanded[0]))
            return RefuseWithId(edit, IDS_DATE_STATEMENT_OPERATOR, {op});
        return ValidateSearchDateTime(&point, edit);
    }
    default: return 1;
    }
}

// Expands and checks one statement after the other and joins the results with commas. An empty
// input answers 1 with an empty output. After a refusal `output` still holds the statements
// accepted before it, so use it only when the answer is 1.
int ValidateAndExpandDateTimeRange(CString* input, IEditControl* edit, CString* output)
{
    // `output` is emptied before `input` is read, so the two must be different strings.
    output->Empty();
    CString rest(*input);
    while (!rest.IsEmpty()) {
        CString statement;
        GetNextDateTimeStatement(&rest, &statement);
        if (statement.IsEmpty())
            return RefuseWithId(edit, IDS_DATE_STATEMENT_INVALID, {statement});
        // The typed statement is kept beside the expanded one, because the message for an
        // unreadable statement quotes it.
        CString expanded(statement);
        const int kind = ExpandTheDateTimeStatement(&expanded);
        if (!ValidateTheExpandedDateTimeString(kind, statement, expanded, edit))
            return 0;
        if (!output->IsEmpty())
            *output += ',';
        *output += expanded;
    }
    return 1;
}

int ValidateAndGetExpandDateTime(CString* text, IEditControl* edit, short* year, short* month, short* day,
                                 short* hour, short* minute, short* second)
{
    // The expansion overwrites `text`, so the typed form is saved for the message.
    const CString typed(*text);
    const int kind = ExpandTheDateTimeStatement(text);
    if (kind == DATE_STATEMENT_UNREADABLE)
        return RefuseWithId(edit, IDS_DATE_STATEMENT_INVALID, {typed});
    const int dash = text->Find('-');
    // A range is cut down to its start: "5/6/2024 14" leaves "5/6/2024 14:00:00" in `text`, and
    // those are the parts that get loaded.
    if (dash >= 0)
        *text = text->Left(dash);
    return ValidateAndLoadDateTime(text, edit, year, month, day, hour, minute, second, 0);
}
