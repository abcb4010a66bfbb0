// The receiver's calendar and clock against Python's datetime.
#include "simfixture.h"

#include "mjd.inc"

using ClockTest = SimTest;

TEST_F(ClockTest, MakeMjdMatchesDatetimeForEveryDay)
{
	// ASSERT rather than EXPECT: the first wrong day ends the test instead of repeating the
	// failure for thousands of rows.
	for (const MjdDay &d : kMjdDays) {
		ASSERT_EQ(TAP_MakeMjd(word(d.year), byte(d.month), byte(d.day)), d.mjd)
		        << d.year << "-" << d.month << "-" << d.day;
	}
}

// A 16-bit MJD names days up to 2038-04-22; from there it wraps, so only the
// days below that can be taken apart again.
TEST_F(ClockTest, ExtractMjdMatchesDatetimeWhileTheWordHoldsTheDate)
{
	int checked = 0;
	for (const MjdDay &d : kMjdDays) {
		// The table has to be in date order for this break to work: this day is MJD 65536, which
		// as a word is 0 and would come back as 17 Nov 1858.
		if (d.year == 2038 && d.month == 4 && d.day == 23)
			break;
		word y = 0;
		byte m = 0, day = 0, wd = 9;
		TAP_ExtractMjd(word(d.mjd), &y, &m, &day, &wd);
		ASSERT_EQ(y, d.year) << d.mjd;
		ASSERT_EQ(m, d.month) << d.mjd;
		ASSERT_EQ(day, d.day) << d.mjd;
		ASSERT_EQ(wd, d.weekday) << d.mjd;
		checked++;
	}
	// Without this floor, an empty table or an early break would pass with nothing compared.
	EXPECT_GT(checked, 50000);
}

TEST_F(ClockTest, DatesThatDoNotExistGiveZero)
{
	// 1900 is no leap year, being divisible by 100 but not by 400; 16 Nov 1858 is the day before
	// MJD 0.
	struct {
		int y, m, d;
	} bad[] = {{2023, 2, 29}, {1900, 2, 29}, {2025, 0, 1},  {2025, 13, 1},
	           {2025, 4, 31}, {2025, 1, 0},  {2025, 1, 32}, {1858, 11, 16}};
	for (auto &b : bad)
		EXPECT_EQ(TAP_MakeMjd(word(b.y), byte(b.m), byte(b.d)), 0)
		        << b.y << "-" << b.m << "-" << b.d;
	EXPECT_NE(TAP_MakeMjd(2000, 2, 29), 0);
}

TEST_F(ClockTest, ExtractMjdToleratesMissingOutputs)
{
	byte wd = 9;
	EXPECT_EQ(TAP_ExtractMjd(0, nullptr, nullptr, nullptr, &wd), 0);
	EXPECT_EQ(wd, 2); // 17 Nov 1858 was a Wednesday
}

TEST_F(ClockTest, DelayMovesTheClockInsteadOfSleeping)
{
	// Summed over all cases, since setNow moves the clock but leaves the simulator's tick count
	// running.
	long ticks = 0;
	for (const DelayCase &c : kDelayCases) {
		sim::setNow(c.y, c.mo, c.d, c.h, c.mi, c.s);
		TAP_Delay(c.ticks);
		ticks += long(c.ticks);
		word mjd = 0;
		// No valid time holds 99, so an output left unwritten shows.
		byte h = 99, mi = 99, s = 99;
		EXPECT_EQ(TAP_GetTime(&mjd, &h, &mi, &s), 0);
		EXPECT_EQ(mjd, c.mjd) << c.y << "-" << c.mo << "-" << c.d << " +" << c.ticks;
		EXPECT_EQ(h, c.hour);
		EXPECT_EQ(mi, c.minute);
		EXPECT_EQ(s, c.second);
	}
	EXPECT_EQ(sim::delayedTicks(), ticks);
}

TEST_F(ClockTest, ResetStartsTheClockAtTheConfiguredMoment)
{
	cfg.year = 2024;
	cfg.month = 3;
	cfg.day = 31;
	cfg.hour = 2;
	cfg.minute = 0;
	cfg.second = 5;
	restart();
	// Gives the second restart a nonzero tick count to clear.
	TAP_Delay(7);
	restart();
	word mjd;
	byte h, m, s;
	TAP_GetTime(&mjd, &h, &m, &s);
	EXPECT_EQ(mjd, TAP_MakeMjd(2024, 3, 31));
	EXPECT_EQ(h, 2);
	EXPECT_EQ(m, 0);
	EXPECT_EQ(s, 5);
	EXPECT_EQ(sim::delayedTicks(), 0);
}
