// The dates of the job-data text: the local form with a zone
// ("01/15/2004 10:00:00 -500") turned into the record's GMT form with a bias
// and back.  The shift by the zone is plain calendar arithmetic, so the
// computer's own daylight-saving rules never enter it.
#include "audio/vorn_data.h"

#include "common/time_entry.h"
#include "common/timestamp.h"
#include "platform/oledatetime.h"

#include <cstdlib>

namespace {
// Converts job dates between local text with a zone and GMT text with a bias. Both directions read
// the text into calendar fields, shift those by a number of minutes and format them again; when
// the text cannot be read, the current local time takes its place and the result is 0. A zone is
// written as hours times 100 plus minutes, while a bias is in plain minutes with the opposite
// sign, so zone -500 goes with bias 300.
CString CurrentLocalTimeText()
{
    _qdTIMESTAMP_STRUCT now{};
    GetLocalBiasedTime(&now);
    return FormatVornDateFields({now.year, now.month, now.day, now.hour, now.minute, now.second});
}

int CountBlanks(const CString& text)
{
    int count = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] == ' ')
            ++count;
    return count;
}
} // namespace

VornDateFields ShiftDateFields(const VornDateFields& f, long minutes)
{
    const long long seconds = DaysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) *
                                  86400LL +
                              f.hour * 3600LL + f.minute * 60LL + f.second + minutes * 60LL;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds toward zero, so a moment before day 0 leaves a negative rest. For -3600
    // seconds, days 0 and rest -3600 become day -1 and 82800, which is 23:00.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    VornDateFields out{};
    CivilFromDays(days, out.year, out.month, out.day);
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest / 60 % 60);
    out.second = static_cast<int>(rest % 60);
    return out;
}

// fields is written only when the text is accepted, and may be null when just the check is wanted.
int ReadVornDateFields(const CString& text, VornDateFields* fields)
{
    short y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (CheckDateTimeText(text, &y, &mo, &d, &h, &mi, &s) != 0)
        return 0;
    if (fields)
        *fields = {y, mo, d, h, mi, s};
    return 1;
}

CString FormatVornDateFields(const VornDateFields& f)
{
    CString text;
    text.Format("%02d/%02d/%04d %02d:%02d:%02d", f.month, f.day, f.year, f.hour, f.minute, f.second);
    return text;
}

int CVORNData::ConvertToGMTTimeAndBias(CString& date, short* bias)
{
    const CString given(date);
    // The blanks tell the forms apart: one separates date and time, a second one sets off the
    // zone.
    const int blanks = CountBlanks(given);
    CString datePart;
    CString zoneText;
    bool withZone = true;
    if (blanks == 1) {
        datePart = given;
        withZone = false;
    } else if (blanks >= 2) {
        // "01/15/2004 10:00:00 -500" splits at its last blank; a text that ends in that blank has
        // an empty zone, read as 0.
        const int last = given.ReverseFind(' ');
        datePart = given.Left(last);
        zoneText = given.Mid(last + 1);
    } else {
        // No date and time at all: reported as unreadable rather than
        // replaced by the current time and passed as read.
        AddToErrorString(given);
        date = CurrentLocalTimeText();
        return 0;
    }
    VornDateFields fields{};
    if (!ReadVornDateFields(datePart, &fields)) {
        date = CurrentLocalTimeText();
        return 0;
    }
    if (!withZone) {
        if (bias)
            *bias = GetLocalTimeBias();
        date = FormatVornDateFields(fields);
        return 1;
    }
    zoneText.Trim();
    const short zone = static_cast<short>(zoneText.IsEmpty() ? 0 : std::atoi(zoneText));
    // Quotient and remainder both take the sign of zone, so -530 gives -5 and -30. The shift is
    // then +330 minutes, and the bias below is also 330.
    const int zoneHours = zone / 100;
    const int zoneMinutes = zone % 100;
    const VornDateFields gmt = ShiftDateFields(fields, -(zoneHours * 60L + zoneMinutes));
    if (bias)
        *bias = static_cast<short>((-zone) / 100 * 60 + (-zone) % 100);
    date = FormatVornDateFields(gmt);
    return 1;
}

int CVORNData::ConvertFromGMTTimeAndBias(CString& date, short bias) const
{
    VornDateFields fields{};
    if (!ReadVornDateFields(date, &fields)) {
        date = CurrentLocalTimeText() + " 0";
        return 0;
    }
    // Bias 300 gives zone -500 and a shift of -300 minutes, so 15:00 GMT becomes 10:00; bias -330
    // gives zone 530.
    const int zone = -(bias / 60 * 100 + bias % 60);
    const VornDateFields local = ShiftDateFields(fields, zone / 100 * 60L + zone % 100);
    CString zoneText;
    // The width of four counts the minus sign: -500 stays "-500", while 530 becomes "0530".
    zoneText.Format("%04d", zone);
    date = FormatVornDateFields(local) + " " + zoneText;
    return 1;
}
