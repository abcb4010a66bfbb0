// Transition arithmetic, packed local time and its texts against the tz
// database and Python's calendar (tests/oracles/dst.py).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sim.h"
#include "wyvex_private.h"

#include "dst.inc"

namespace
{

class TimeTest : public ::testing::Test
{
      protected:
	void SetUp() override
	{
		sim::reset(sim::Config());
	}

	// All three keys must match. A missing case fails the test without stopping it, and the first
	// case is returned because the reference has to refer to something.
	static const ZoneCase &zoneCase(const char *zone, int year, const char *kind)
	{
		for (const ZoneCase &c : kZoneCases)
			if (!std::strcmp(c.zone, zone) && c.year == year &&
			    !std::strcmp(c.kind, kind))
				return c;
		ADD_FAILURE() << "no oracle case " << zone << " " << year << " " << kind;
		return kZoneCases[0];
	}
};

TEST_F(TimeTest, RulesGiveTheDatesOfTheTzDatabase)
{
	for (const ZoneCase &c : kZoneCases) {
		// The packed value holds the MJD in the upper 16 bits, the hour in bits 8 to 15 and the
		// minute below, so got >> 16 in the message is the day alone.
		dword got = DST_GetNextTransition(c.ordinal, c.weekday, c.month, c.hour, c.minute,
		                                  c.year);
		EXPECT_EQ(got, c.packed) << c.zone << " " << c.kind << " " << c.localYear << "-"
		                         << c.localMonth << "-" << c.localDay << ": got MJD "
		                         << (got >> 16) << ", expected " << (c.packed >> 16);
	}
}

TEST_F(TimeTest, NextTransitionFromNow)
{
	for (const CalcCase &c : kCalcCases) {
		// DST_CalcTransition takes no date, so the simulated clock must be set before each call.
		sim::setNow(c.year, c.month, c.day, c.hour, c.minute, c.second);
		dword got = DST_CalcTransition(c.ordinal, c.weekday, c.ruleMonth, c.ruleHour,
		                               c.ruleMinute);
		EXPECT_EQ(got, c.packed)
		        << "now " << c.year << "-" << c.month << "-" << c.day << " " << c.hour
		        << ":" << c.minute << ":" << c.second << ", rule " << c.ordinal << ","
		        << c.weekday << "," << c.ruleMonth << " " << c.ruleHour << ":"
		        << c.ruleMinute << ": expected " << c.expectYear << "-" << c.expectMonth
		        << "-" << c.expectDay << ", got MJD " << (got >> 16);
	}
}

TEST_F(TimeTest, NowPacksTheClockAndGivesTheSecond)
{
	const ZoneCase &c = zoneCase("Europe/Berlin", 2024, "start"); // 2024-03-31 02:00
	// Seconds have no place in the packed value: 02:00:05 and 02:00:59 give the same one, and the
	// second comes back only through the pointer.
	sim::setNow(2024, 3, 31, 2, 0, 5);
	byte seconds = 99;
	EXPECT_EQ(Now(&seconds), c.packed);
	EXPECT_EQ(seconds, 5);
	sim::setNow(2024, 3, 31, 2, 0, 59);
	EXPECT_EQ(Now(nullptr), c.packed);
}

TEST_F(TimeTest, TimeFormatTexts)
{
	// 2007-03-11, at 13:04 and 9 seconds: every field differs from the others.
	dword day = zoneCase("America/New_York", 2007, "start").packed & 0xFFFF0000u;
	// The mask removes the transition's own time; 13:04 then goes in as 0x0D04.
	dword t = day | 13 << 8 | 4;
	struct {
		int format;
		const char *text;
	} cases[] = {
	        {1, "13:04"},
	        {2, "13:04:09"},
	        {3, "2007-03-11"},
	        {4, "2007-03-11 13:04"},
	        {5, "2007-03-11 13:04:09"},
	        {6, "20070311_1304"},
	        {0, ""},
	        {7, ""},
	        {-1, ""},
	        {1000, ""},
	};
	// Every call gives the same buffer and overwrites it, so each text is compared before the next
	// call. Unknown formats give an empty text, not null.
	char *buffer = TimeFormat(t, 9, 1);
	for (const auto &c : cases) {
		EXPECT_EQ(TimeFormat(t, 9, c.format), buffer) << "format " << c.format;
		EXPECT_STREQ(buffer, c.text) << "format " << c.format;
	}
}

TEST_F(TimeTest, TimeFormatWithoutDate)
{
	// With an MJD of 0 the date is written as zeros. Format 3 then has a two-digit year, unlike
	// formats 4 and 5.
	dword t = 12 << 8 | 30;
	EXPECT_STREQ(TimeFormat(t, 7, 4), "0000-00-00 12:30");
	EXPECT_STREQ(TimeFormat(t, 7, 5), "0000-00-00 12:30:07");
	EXPECT_STREQ(TimeFormat(t, 7, 3), "00-00-00");
	EXPECT_STREQ(TimeFormat(t, 7, 6), "00000000_1230");
}

} // namespace
