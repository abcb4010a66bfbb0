// The checks of the receiver's settings as a user types them: tapsim's
// --now, --model and --language, and the web page's ?now=, ?model= and
// ?language=, so that both accept and refuse the same texts with the same
// words. Plain functions, no state, nothing but the standard library.
//
//   sim::Check c = sim::checkNow("2025-06-01 12:00", &time);
//   if (!c.ok) show("--now: " + c.message);
//
// Each check takes the text as given and gives ok with the value written to
// its out parameter, or not ok with a message and the out parameter left as
// it was. The message quotes the text but not the option: the caller puts
// its own name in front (tapsim writes "--now: " + message).
//   checkNow       "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (a blank
//                  between date and time), a date that exists, within the
//                  receiver's calendar (kFirstDay to kLastDay)
//   checkModel     the system id, decimal or 0x hex, 0 to kModelMax
//   checkLanguage  the OSD language index, decimal, 0 to kLanguageMax (the
//                  layer has codes for 0 to kLanguagesWithCode - 1; a
//                  higher index is a language it does not know)
//   checkNumber    a decimal (or, with hex, 0x hex) number from min to max,
//                  for the other options that take one
#pragma once

#include <string>

namespace sim
{

struct Check {
	bool ok = false;
	std::string message; // when not ok: what is wrong with the text
};

// A local time of the receiver's clock.
struct LocalTime {
	int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The form --now takes, and the first and last day of the receiver's
// calendar: its clock counts days as a 16-bit MJD, and 1900 is where the
// host's calendar arithmetic starts.
extern const char kNowForm[];  // "YYYY-MM-DD HH:MM[:SS]"
extern const char kFirstDay[]; // "1900-01-01"
extern const char kLastDay[];  // "2038-04-22"
constexpr long kModelMax = 0x7FFFFFFF;
constexpr long kLanguageMax = 0x7FFFFFFF;
constexpr int kLanguagesWithCode = 20;

Check checkNow(const std::string &text, LocalTime *time);
Check checkModel(const std::string &text, int *model);
Check checkLanguage(const std::string &text, int *language);
Check checkNumber(const std::string &text, bool hex, long min, long max, long *value);

} // namespace sim
