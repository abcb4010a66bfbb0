// The checks of the receiver's settings as tapsim and the web page take
// them from a user (see checks.h).
#include "checks.h"

#include <cstdlib>

#include "calendar.h"

namespace sim
{

// Checks the text given for a setting and converts it, returning ok or a refusal whose message
// quotes the text. Plain numbers go through checkNumber, to which checkModel and checkLanguage
// give their own ranges. A date passes three stages in checkNow: its form, then whether such a day
// and time exist, then whether the receiver's calendar reaches it. The caller's value is written
// only when the check passes.
const char kNowForm[] = "YYYY-MM-DD HH:MM[:SS]";
const char kFirstDay[] = "1900-01-01";
const char kLastDay[] = "2038-04-22";

namespace
{

const int64_t kFirstMjd = mjdFromCivil(1900, 1, 1);
// The largest day number 16 bits can hold; kLastDay names the same day in the message, so the two
// must change together.
const int64_t kLastMjd = 65535;

bool digit(char c)
{
	return c >= '0' && c <= '9';
}

bool hexDigit(char c)
{
	return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// n digits at text[at]; their value.
bool digits(const std::string &text, size_t at, size_t n, int *value)
{
	if (at + n > text.size())
		return false;
	int v = 0;
	for (size_t i = at; i < at + n; i++) {
		if (!digit(text[i]))
			return false;
		v = v * 10 + (text[i] - '0');
	}
	*value = v;
	return true;
}

Check refused(const std::string &message)
{
	return Check{false, message};
}

} // namespace

Check checkNumber(const std::string &text, bool hex, long min, long max, long *value)
{
	// Decimal: an optional sign and 1 to 10 digits; hex: 0x and 1 to 8 digits.
	bool isHex = hex && text.size() > 2 && text.size() <= 10 && text[0] == '0' &&
	             (text[1] == 'x' || text[1] == 'X');
	// A sign counts as one character to skip, so "-5" has its digits checked from index 1.
	size_t from = isHex ? 2 : text.size() > 0 && (text[0] == '-' || text[0] == '+');
	bool good = text.size() > from && text.size() - from <= (isHex ? 8 : 10);
	for (size_t i = from; good && i < text.size(); i++)
		good = isHex ? hexDigit(text[i]) : digit(text[i]);
	// Ten digits always fit a long long, so the range is tested on the true value before it is
	// narrowed to long.
	long long v = good ? std::strtoll(text.c_str(), nullptr, isHex ? 16 : 10) : 0;
	if (!good || v < min || v > max)
		return refused("\"" + text + "\" is not " + (hex ? "a decimal or 0x hex" : "a") +
		               " number from " + std::to_string(min) + " to " +
		               std::to_string(max));
	*value = long(v);
	return Check{true, ""};
}

Check checkNow(const std::string &text, LocalTime *time)
{
	LocalTime t;
	bool form = text.size() == 16 || text.size() == 19;
	// The length test comes first, so the fixed positions read here lie inside the text.
	form = form && digits(text, 0, 4, &t.year) && text[4] == '-' &&
	       digits(text, 5, 2, &t.month) && text[7] == '-' && digits(text, 8, 2, &t.day) &&
	       text[10] == ' ' && digits(text, 11, 2, &t.hour) && text[13] == ':' &&
	       digits(text, 14, 2, &t.minute);
	if (form && text.size() == 19)
		form = text[16] == ':' && digits(text, 17, 2, &t.second);
	if (!form)
		return refused("\"" + text + "\" is not a date and time \"" + kNowForm + "\"");
	if (!validDate(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59)
		return refused("\"" + text + "\" is not a valid date and time");
	// The day number is worked out only for a date that exists; 2023-02-29 has already been
	// refused.
	int64_t mjd = mjdFromCivil(t.year, unsigned(t.month), unsigned(t.day));
	if (mjd < kFirstMjd || mjd > kLastMjd)
		return refused("\"" + text + "\" is outside the receiver's calendar (" + kFirstDay +
		               " to " + kLastDay + ")");
	*time = t;
	return Check{true, ""};
}

Check checkModel(const std::string &text, int *model)
{
	long v = 0;
	Check c = checkNumber(text, true, 0, kModelMax, &v);
	if (c.ok)
		*model = int(v);
	return c;
}

Check checkLanguage(const std::string &text, int *language)
{
	long v = 0;
	Check c = checkNumber(text, false, 0, kLanguageMax, &v);
	if (c.ok)
		*language = int(v);
	return c;
}

} // namespace sim
