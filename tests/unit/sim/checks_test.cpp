// The checks tapsim and the web page make of --now, --model and --language:
// the edges of the receiver's calendar and of the numbers, and the messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checks.h"
#include "sim.h"

namespace
{

// The calendar's last day is the last the 16-bit MJD holds, as the
// receiver's own ExtractMjd gives it.
TEST(ChecksTest, TheCalendarEndsWhereTheMjdWordEnds)
{
	sim::Config cfg;
	// The date functions belong to the simulated receiver, so it is put into a fresh default state
	// before they are called.
	sim::reset(cfg);
	word y = 0;
	byte m = 0, d = 0, wd = 0;
	// 0xFFFF is 65535, the largest day number a word can hold, and converts to 2038-04-22.
	// Deriving the day here means kLastDay cannot drift from the receiver's own conversion.
	TAP_ExtractMjd(0xFFFF, &y, &m, &d, &wd);
	char last[16];
	std::snprintf(last, sizeof last, "%04d-%02d-%02d", y, m, d);
	EXPECT_EQ(last, std::string(sim::kLastDay));
	// The other end of the calendar: day number 15020 is 1900-01-01, the earliest date the cases
	// below accept.
	EXPECT_EQ(TAP_MakeMjd(1900, 1, 1), 15020);
}

TEST(ChecksTest, NowTakesTheFormAndTheDaysThatExistWithinTheCalendar)
{
	struct Case {
		const char *text;
		// For a refusal, a part of the message is enough, so one row can spell out the full range
		// and its neighbours just the start.
		const char *says; // "" when accepted
		sim::LocalTime t;
	} cases[] = {
	        {"2025-06-01 12:00", "", {2025, 6, 1, 12, 0, 0}},
	        {"2024-02-29 23:59:59", "", {2024, 2, 29, 23, 59, 59}},
	        {"2000-02-29 00:00", "", {2000, 2, 29, 0, 0, 0}},
	        {"1900-01-01 00:00:00", "", {1900, 1, 1, 0, 0, 0}},
	        {"2038-04-22 23:59:59", "", {2038, 4, 22, 23, 59, 59}},
	        {"1900-02-29 12:00", "is not a valid date and time", {}},
	        {"2025-02-29 10:00", "is not a valid date and time", {}},
	        {"2025-04-31 10:00", "is not a valid date and time", {}},
	        {"2025-13-01 10:00", "is not a valid date and time", {}},
	        {"2025-00-10 10:00", "is not a valid date and time", {}},
	        {"2025-06-00 10:00", "is not a valid date and time", {}},
	        {"2025-06-01 24:00", "is not a valid date and time", {}},
	        {"2025-06-01 12:60", "is not a valid date and time", {}},
	        {"2025-06-01 12:00:60", "is not a valid date and time", {}},
	        {"1899-12-31 23:59",
	         "is outside the receiver's calendar (1900-01-01 to 2038-04-22)",
	         {}},
	        {"2038-04-23 00:00", "is outside the receiver's calendar", {}},
	        {"2099-06-01 12:00", "is outside the receiver's calendar", {}},
	        {"2025-06-01", "is not a date and time \"YYYY-MM-DD HH:MM[:SS]\"", {}},
	        {"2025-06-01T12:00", "is not a date and time", {}},
	        {"2025-6-01 12:00", "is not a date and time", {}},
	        {"2025-06-01 12:00:", "is not a date and time", {}},
	        {"2025-06-01 12:00:5", "is not a date and time", {}},
	        {"2025-06-01 12:00 ", "is not a date and time", {}},
	        {"+025-06-01 12:00", "is not a date and time", {}},
	        {"garbage", "\"garbage\" is not a date and time", {}},
	        {"", "\"\" is not a date and time", {}},
	};
	for (const Case &c : cases) {
		// Six values that no row expects serve as a marker: a refused text must leave the caller's
		// time exactly as it was, with no field half filled in.
		sim::LocalTime t{1, 2, 3, 4, 5, 6};
		sim::Check r = sim::checkNow(c.text, &t);
		EXPECT_EQ(r.ok, !*c.says) << c.text << ": " << r.message;
		// An empty string is found at position 0 of any message, so this line tests the refused
		// rows and passes for accepted ones.
		EXPECT_NE(r.message.find(c.says), std::string::npos) << c.text << ": " << r.message;
		sim::LocalTime want = *c.says ? sim::LocalTime{1, 2, 3, 4, 5, 6} : c.t;
		EXPECT_EQ(t.year, want.year) << c.text;
		EXPECT_EQ(t.month, want.month) << c.text;
		EXPECT_EQ(t.day, want.day) << c.text;
		EXPECT_EQ(t.hour, want.hour) << c.text;
		EXPECT_EQ(t.minute, want.minute) << c.text;
		EXPECT_EQ(t.second, want.second) << c.text;
	}
}

// A model may be decimal or hex, so "23041" and "0x5A01" give the same number, while a language
// given as "0x2" is refused. Both stop at 2147483647, the largest 32-bit int; one more is refused,
// not wrapped to a negative value.
TEST(ChecksTest, ModelAndLanguageTakeTheirNumbers)
{
	struct Case {
		bool model;
		const char *text;
		// Since no negative number is accepted, -1 cannot be mistaken for an expected result.
		long value; // -1: refused
	} cases[] = {
	        {true, "0x5A01", 0x5A01},
	        {true, "0X5a04", 0x5A04},
	        {true, "23041", 23041},
	        {true, "0", 0},
	        {true, "0x7FFFFFFF", 0x7FFFFFFF},
	        {true, "2147483647", 0x7FFFFFFF},
	        {true, "0x80000000", -1},
	        {true, "2147483648", -1},
	        {true, "-1", -1},
	        {true, "12x", -1},
	        {true, "0x", -1},
	        {true, "0x123456789", -1},
	        {true, "", -1},
	        {true, " 1", -1},
	        {false, "0", 0},
	        {false, "19", 19},
	        {false, "20", 20},
	        {false, "+2", 2},
	        {false, "999", 999},
	        {false, "0x2", -1},
	        {false, "-1", -1},
	        {false, "2147483648", -1},
	        {false, "12345678901", -1},
	        {false, "two", -1},
	};
	for (const Case &c : cases) {
		// No row expects 77, so finding it afterwards shows that a refusal did not write to the
		// output.
		int v = 77;
		sim::Check r =
		        c.model ? sim::checkModel(c.text, &v) : sim::checkLanguage(c.text, &v);
		EXPECT_EQ(r.ok, c.value >= 0) << c.text;
		EXPECT_EQ(v, c.value >= 0 ? c.value : 77) << c.text;
		// The whole message is compared here: "two" as a language must give "two" in quotes, then:
		// is not a number from 0 to 2147483647.
		if (c.value < 0)
			EXPECT_EQ(r.message, std::string("\"") + c.text + "\" is not " +
			                             (c.model ? "a decimal or 0x hex" : "a") +
			                             " number from 0 to 2147483647");
	}
}

} // namespace
