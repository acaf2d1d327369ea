// The texts of the date and time selector dialogs: the result text of the
// basic selector and the date criterion of a report ("after", "before" or
// "between"), written and read back always in month/day/year order so that
// a criterion reads back as it was written whatever the user's date order.
#pragma once

#include "platform/cstring.h"
#include "platform/export.h"

struct DateTimeParts {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool operator==(const DateTimeParts&) const = default;
};

enum DateRangeSelection { DATE_RANGE_NONE = -1, DATE_RANGE_AFTER = 0, DATE_RANGE_BEFORE = 1,
                          DATE_RANGE_BETWEEN = 2 };

struct DateCriterion {
    DateRangeSelection selection = DATE_RANGE_NONE;
    DateTimeParts first;
    DateTimeParts second;
};

// The local date and time now.
DateTimeParts CurrentDateTime();
// A valid calendar date and time of day.
bool IsValidDateTime(const DateTimeParts& value);
// "month/day/year" with an optional " hour:minute[:second]" (blanks around
// allowed); false for anything else or an impossible date.
bool ParseCriterionDateTime(const CString& text, DateTimeParts& value);
// The criterion as the report holds it; values that cannot be read stay at
// `now`.
DateCriterion ParseDateCriterion(const CString& text, const DateTimeParts& now);
// The criterion text from the dates of the first and the second row and the
// times of the first and the second row.
CString FormatDateCriterion(DateRangeSelection selection, const DateTimeParts& firstDate,
                            const DateTimeParts& firstTime, const DateTimeParts& secondDate,
                            const DateTimeParts& secondTime);
// "%m/%d/%Y %H:%M" from the date of one value and the time of another.
CString FormatSelectorResult(const DateTimeParts& date, const DateTimeParts& time);
