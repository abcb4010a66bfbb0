// The rule menu as a user drives it: the first event builds it, Left and
// Right step the field under the cursor with wrap-around, and Exit, Save and
// Reload do what their questions promise.
#include <algorithm>
#include <filesystem>

#include "menu_dates.inc"
#include "menu_session.h"

namespace
{

using namespace menutest;

// Drives the plug-in with simulated keys and checks its state number, its variables, the menu
// record, the on-screen regions and the rule file. The state is 0 before the menu is built, 1
// while it is edited, 2 in the exit question, 3 in the save question, and 4 after a Yes, until the
// next event ends the program. A consumed key returns 0, a key handed on returns its own code.
// Dates on screen are checked against kMenuDates, looked up by the five fields of Rule.
struct Rule {
	int ordinal, weekday, month, hour, minute;
};

std::string expectedDate(Rule r)
{
	for (const MenuDate &d : kMenuDates)
		if (d.ordinal == r.ordinal && d.weekday == r.weekday && d.month == r.month &&
		    d.hour == r.hour && d.minute == r.minute)
			return d.text;
	// ADD_FAILURE records the failure and goes on; the fatal ASSERT and FAIL macros need a void
	// function and would not compile here.
	ADD_FAILURE() << "no oracle date for " << r.ordinal << "," << r.weekday << "," << r.month
	              << "," << r.hour << ":" << r.minute;
	return "";
}

class Flow : public Session
{
      protected:
	static Rule startRule()
	{
		return {field("currentStartOrd"), field("currentStartDay"),
		        field("currentStartMonth"), field("currentStartHour"),
		        field("currentStartMin")};
	}
	static Rule endRule()
	{
		return {field("currentEndOrd"), field("currentEndDay"), field("currentEndMonth"),
		        field("currentEndHour"), field("currentEndMin")};
	}
	// Both date lines show the next moments of the rule as it stands.
	static void expectDateLines()
	{
		EXPECT_EQ(value(2), expectedDate(startRule()));
		EXPECT_EQ(value(8), expectedDate(endRule()));
		EXPECT_EQ(value(2), text("dstStartString"));
		EXPECT_EQ(value(8), text("dstEndString"));
	}
};

TEST_F(Flow, TheFirstEventOnlyBuildsTheMenu)
{
	start();
	EXPECT_EQ(state(), 0);
	EXPECT_EQ(osdRgn(), 0);
	// Taken before the key, so the check below proves that building the menu syncs the screen
	// exactly once.
	int syncs = sim::syncCount();
	EXPECT_EQ(sim::sendKey(kRight), (uint32_t)kRight) << "handed back, not consumed";
	EXPECT_EQ(state(), 1);
	EXPECT_EQ(field("currentMode"), 0) << "the key edited nothing";
	EXPECT_EQ(sim::syncCount(), syncs + 1);
	// Fatal, because the checks that follow read a menu that must exist.
	ASSERT_NE(osdRgn(), 0);
	EXPECT_FALSE(sim::normalMode());

	// A null value stands for the text the plug-in holds in fwDSTZone. The ids carry the raw field
	// values: ordinals and months count from 1, weekdays from Monday as 0, so Sunday is 6. Rule
	// 1,6,10 at 02:00 is thus the first Sunday of October, 5 Oct 2025.
	struct Line {
		const char *name, *value;
		int selectable, id;
	} lines[] = {
	        {"DST Rule", "Firmware", 1, 0},
	        {"Current Time Zone", nullptr, 0, 0},
	        {"Next DST Start", "5 Oct 2025 02:00", 0, 0},
	        {"Ordinal", "First", 1, 1},
	        {"Weekday", "Sun", 1, 6},
	        {"Month", "Oct", 1, 10},
	        {"Hour", "02", 1, 2},
	        {"Minute", "00", 1, 0},
	        {"Next DST End", "5 Apr 2026 03:00", 0, 0},
	        {"Ordinal", "First", 1, 1},
	        {"Weekday", "Sun", 1, 6},
	        {"Month", "Apr", 1, 4},
	        {"Hour", "03", 1, 3},
	        {"Minute", "00", 1, 0},
	};
	const MenuRecord &m = menu();
	ASSERT_EQ(m.itemCount, 14);
	EXPECT_STREQ(m.title, "Chronavel");
	EXPECT_STREQ(m.subtitle, "Configure DST.INI");
	EXPECT_EQ(m.hasValueColumn, 1);
	EXPECT_EQ(m.numberedItems, 1);
	EXPECT_EQ(m.wrapAround, 1);
	for (int i = 0; i < 14; i++) {
		const MenuItem &item = m.items[i];
		EXPECT_STREQ(item.name, lines[i].name) << i;
		EXPECT_EQ(std::string(item.value),
		          lines[i].value ? lines[i].value : text("fwDSTZone"))
		        << i;
		EXPECT_EQ(item.selectable, lines[i].selectable) << i;
		EXPECT_EQ(item.valueArrows, lines[i].selectable) << i;
		EXPECT_EQ(item.id, lines[i].id) << i;
	}
	struct Button {
		const char *icon, *text;
	} buttons[] = {{"_Button_exit_Gd", "Exit"},
	               {"_Button_green_Gd", " /"},
	               {"_Button_record_Gd", "Save"},
	               {"_Button_recall_Gd", "Reload"}};
	ASSERT_EQ(m.buttonCount, 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(m.buttons[i].icon, image(buttons[i].icon)) << i;
		EXPECT_STREQ(m.buttons[i].text, buttons[i].text) << i;
		EXPECT_EQ(m.buttons[i].y, 511) << i;
	}
	EXPECT_EQ(m.buttons[0].x, 55);
}

TEST_F(Flow, TheFirstEventAfterReloadOnlyRebuildsTheMenu)
{
	open();
	sim::sendKey(kDown);
	ASSERT_EQ(cursor(), 3);
	EXPECT_EQ(sim::sendKey(kRecall), 0u);
	EXPECT_EQ(state(), 0);
	EXPECT_EQ(osdRgn(), 0) << "the menu is dropped";
	EXPECT_EQ(sim::sendKey(kDown), (uint32_t)kDown);
	EXPECT_EQ(state(), 1);
	ASSERT_NE(osdRgn(), 0);
	EXPECT_EQ(cursor(), 0) << "the rebuilt menu starts at the top; the key did not move it";
}

TEST_F(Flow, EveryFieldWrapsAroundAtBothEnds)
{
	// The file puts the rule fields at the ends of their ranges, so one step wraps each: minute 59
	// goes Right to 0, month 1 goes Left to 12.
	ASSERT_TRUE(writeDstIni("DefaultRule=Firmware\r\nDSTStartRule=5,0,1,00:59\r\n"
	                        "DSTEndRule=1,6,12,23:00\r\n"));
	open();
	expectDateLines();
	// The steps run in order on one menu, and each expected value builds on the steps before it:
	// the mode goes 0, 2, 0, 2, 1, 2.
	struct Step {
		int line;
		dword key;
		const char *field;
		int value;
		const char *shown;
	} steps[] = {
	        {0, kLeft, "currentMode", 2, "User Defined"},
	        {0, kRight, "currentMode", 0, "Firmware"},
	        {0, kLeft, "currentMode", 2, "User Defined"},
	        {0, kLeft, "currentMode", 1, "Europe"},
	        {0, kRight, "currentMode", 2, "User Defined"},
	        {3, kRight, "currentStartOrd", 1, "First"},
	        {4, kLeft, "currentStartDay", 6, "Sun"},
	        {5, kLeft, "currentStartMonth", 12, "Dec"},
	        {6, kLeft, "currentStartHour", 23, "23"},
	        {7, kRight, "currentStartMin", 0, "00"},
	        {9, kLeft, "currentEndOrd", 5, "Fifth/Last"},
	        {10, kRight, "currentEndDay", 0, "Mon"},
	        {11, kRight, "currentEndMonth", 1, "Jan"},
	        {12, kRight, "currentEndHour", 0, "00"},
	        {13, kLeft, "currentEndMin", 59, "59"},
	        // Steps inside the range, up to the top end.
	        {13, kLeft, "currentEndMin", 58, "58"},
	        {13, kRight, "currentEndMin", 59, "59"},
	};
	for (const Step &s : steps) {
		ASSERT_TRUE(moveTo(s.line)) << s.line;
		// Counted after moveTo, so that redraws caused by moving the cursor are not charged to the
		// step.
		int syncs = sim::syncCount();
		EXPECT_EQ(sim::sendKey(s.key), 0u) << "consumed";
		EXPECT_EQ(field(s.field), s.value) << s.field;
		EXPECT_EQ(value(s.line), s.shown) << s.field;
		EXPECT_EQ(menu().items[s.line].id, s.value) << s.field;
		EXPECT_EQ(sim::syncCount(), syncs + 1) << "redrawn once";
		expectDateLines();
	}
	// The two-digit texts of the hour and minute lines are the plug-in's own.
	EXPECT_EQ(text("dstStartHourString"), "23");
	EXPECT_EQ(text("dstEndMinString"), "59");
}

TEST_F(Flow, MonthStepsMoveTheDateLine)
{
	open();
	ASSERT_TRUE(moveTo(5));
	sim::sendKey(kRight);
	// The first Sunday moves with the month: 2 November, then two steps back to 7 September. The
	// end date must stay as it was.
	EXPECT_EQ(value(2), "2 Nov 2025 02:00");
	sim::sendKey(kLeft);
	sim::sendKey(kLeft);
	EXPECT_EQ(value(2), "7 Sep 2025 02:00");
	EXPECT_EQ(value(5), "Sep");
	EXPECT_EQ(value(8), "5 Apr 2026 03:00");
}

TEST_F(Flow, TheRuleLineRewritesBothDateLines)
{
	open();
	MenuRecord &m = menu();
	// Planted text shows whether the lines are really rewritten. A mode step leaves the rule
	// itself alone, so without this an untouched line would still hold the right date.
	strcpy(m.items[2].value, "stale");
	strcpy(m.items[8].value, "stale");
	EXPECT_EQ(sim::sendKey(kLeft), 0u);
	EXPECT_EQ(value(0), "User Defined");
	expectDateLines();
}

TEST_F(Flow, NoAndExitInAQuestionKeepTheEdits)
{
	open();
	sim::sendKey(kRight); // Europe
	ASSERT_TRUE(moveTo(3));
	sim::sendKey(kRight); // second
	const std::string file = dstIni();
	// No is reached with Right and confirmed with OK; Exit closes a question whichever button is
	// selected. Record and Green both open the save question, state 3.
	struct Question {
		dword open;
		int questionState;
		std::vector<dword> answer;
	} questions[] = {
	        {kExit, 2, {kRight, kOk}},   {kExit, 2, {kExit}},
	        {kRecord, 3, {kRight, kOk}}, {kRecord, 3, {kExit}},
	        {kGreen, 3, {kRight, kOk}},  {kGreen, 3, {kRight, kLeft, kRight, kExit}},
	};
	for (const Question &q : questions) {
		EXPECT_EQ(sim::sendKey(q.open), 0u);
		EXPECT_EQ(state(), q.questionState) << std::hex << q.open;
		EXPECT_NE(boxRgn(), 0);
		for (dword key : q.answer)
			EXPECT_EQ(sim::sendKey(key), 0u);
		EXPECT_EQ(state(), 1) << std::hex << q.open;
		EXPECT_EQ(boxRgn(), 0);
		ASSERT_NE(osdRgn(), 0);
		EXPECT_EQ(field("currentMode"), 1);
		EXPECT_EQ(field("currentStartOrd"), 2);
		EXPECT_EQ(value(0), "Europe");
		EXPECT_EQ(value(3), "Second");
		EXPECT_EQ(cursor(), 3);
		EXPECT_EQ(dstIni(), file) << "nothing written";
	}
	// The menu goes on editing.
	sim::sendKey(kRight);
	EXPECT_EQ(field("currentStartOrd"), 3);
}

// A question whose box cannot be made is no answer: no event after it saves
// or ends anything, the menu goes on, and one log line tells why.
TEST_F(Flow, AQuestionThatCannotBeShownIsNoAnswer)
{
	const struct {
		dword key;
		const char *question;
	} cases[] = {{kExit, "Exit Chronavel?"},
	             {kRecord, "Save DST Configuration?"},
	             {kGreen, "Save DST Configuration?"}};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.key);
		// Removed for each case, so that the count of log lines below covers this case alone.
		std::filesystem::remove(disk.settings() / "Wyvex.log");
		open();
		sim::sendKey(kRight); // Europe
		const std::string file = dstIni();
		// Taken with the menu already open; a box that fails must leave the number of live blocks
		// unchanged.
		const long blocks = sim::mem().liveBlocks;
		sim::failOsdCreate(1);
		EXPECT_EQ(sim::sendKey(c.key), 0u);
		EXPECT_EQ(state(), 1);
		EXPECT_EQ(boxRgn(), 0);
		// If a question were still pending, OK would answer its preselected Yes and an idle event
		// would carry it out. Neither may have an effect here.
		sim::idle();
		sim::sendKey(kOk);
		sim::idle();
		EXPECT_FALSE(sim::exited());
		EXPECT_EQ(dstIni(), file);
		EXPECT_EQ(sim::mem().liveBlocks, blocks);
		std::string log = readFile(disk.settings() / "Wyvex.log");
		EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
		EXPECT_NE(log.find(c.question), std::string::npos) << log;
		sim::sendKey(kRight); // User Defined: the menu still edits
		EXPECT_EQ(value(0), "User Defined");
		// Asked again, the question shows.
		sim::sendKey(c.key);
		EXPECT_NE(boxRgn(), 0);
		// Each case needs a freshly loaded plug-in: open() must start again from Firmware for the
		// first Right to give Europe.
		sim::unloadPlugin();
	}
}

TEST_F(Flow, YesOnTheExitQuestionLeavesWithoutWriting)
{
	open();
	sim::sendKey(kRight);
	const std::string file = dstIni();
	sim::sendKey(kExit);
	ASSERT_EQ(state(), 2);
	EXPECT_EQ(menutest::Session::sym<MessageBoxRecord>("MessageBox")->currentButton, 0)
	        << "Yes preselected";
	EXPECT_EQ(sim::sendKey(kOk), 0u);
	// Yes closes the box and the menu at once, but the program lives on until one more event
	// arrives.
	EXPECT_EQ(state(), 4);
	EXPECT_EQ(osdRgn(), 0);
	EXPECT_EQ(boxRgn(), 0);
	EXPECT_TRUE(sim::normalMode());
	EXPECT_FALSE(sim::exited());
	// The event that ends the program goes on to the receiver.
	EXPECT_EQ(sim::sendKey(kDown), kDown);
	EXPECT_TRUE(sim::exited());
	EXPECT_EQ(dstIni(), file);
}

// Runs the same test once for each key that opens the save question.
class SaveKey : public Flow, public ::testing::WithParamInterface<dword>
{
};

TEST_P(SaveKey, YesOnTheSaveQuestionWritesTheRuleAndEnds)
{
	open();
	sim::sendKey(kRight); // Europe
	ASSERT_TRUE(moveTo(3));
	sim::sendKey(kRight); // second
	ASSERT_TRUE(moveTo(6));
	sim::sendKey(kRight); // 03
	ASSERT_TRUE(moveTo(13));
	sim::sendKey(kLeft); // 59
	EXPECT_EQ(sim::sendKey(GetParam()), 0u);
	ASSERT_EQ(state(), 3);
	EXPECT_EQ(dstIni(), kDefaultRule) << "nothing written before the answer";
	EXPECT_EQ(sim::sendKey(kOk), 0u);
	EXPECT_EQ(state(), 4);
	EXPECT_EQ(osdRgn(), 0);
	// Only the edited fields differ from the default: start ordinal 1 to 2, start hour 02 to 03,
	// end minute 00 to 59. The minute wraps without borrowing from the hour, so 03:00 becomes
	// 03:59 and not 02:59.
	EXPECT_EQ(dstIni(), "DefaultRule=Europe\r\nDSTStartRule=2,6,10,03:00\r\n"
	                    "DSTEndRule=1,6,4,03:59\r\n");
	EXPECT_EQ(sim::sendKey(kDown), kDown);
	EXPECT_TRUE(sim::exited());
}

INSTANTIATE_TEST_SUITE_P(Keys, SaveKey, ::testing::Values(kRecord, kGreen),
                         [](const ::testing::TestParamInfo<dword> &info) {
	                         // The suffix names the test instance; GoogleTest accepts only
	                         // letters, digits and underscores there.
	                         return std::string(info.param == kRecord ? "Record" : "Green");
                         });

TEST_F(Flow, ReloadRestoresTheFileValues)
{
	// No end rule in the file: it reloads as the working default.
	ASSERT_TRUE(writeDstIni("DefaultRule=Manual\r\nDSTStartRule=5,6,3,02:00\r\n"));
	open();
	EXPECT_EQ(value(0), "User Defined");
	// Two steps on each of these lines move every one of them off its file value, even the mode,
	// which has three values: 2 goes to 0 and then 1.
	for (int line : {0, 3, 5, 7, 9, 11, 13}) {
		ASSERT_TRUE(moveTo(line));
		sim::sendKey(kRight);
		sim::sendKey(kRight);
	}
	// Proves that the edits took hold, 4 plus 2, before the reload undoes them.
	ASSERT_EQ(field("currentEndMonth"), 6);
	EXPECT_EQ(sim::sendKey(kRecall), 0u);
	EXPECT_EQ(state(), 0);
	// The variables are restored while the state is still 0, before any menu exists to show them.
	struct Field {
		const char *name;
		int value;
	} fields[] = {
	        {"currentMode", 2},       {"currentStartOrd", 5},  {"currentStartDay", 6},
	        {"currentStartMonth", 3}, {"currentStartHour", 2}, {"currentStartMin", 0},
	        {"currentEndOrd", 1},     {"currentEndDay", 6},    {"currentEndMonth", 4},
	        {"currentEndHour", 3},    {"currentEndMin", 0},
	};
	for (const Field &f : fields)
		EXPECT_EQ(field(f.name), f.value) << f.name;
	// An idle event is enough to rebuild the menu from the restored values.
	sim::idle();
	ASSERT_EQ(state(), 1);
	EXPECT_EQ(value(0), "User Defined");
	EXPECT_EQ(value(3), "Fifth/Last");
	EXPECT_EQ(value(5), "Mar");
	EXPECT_EQ(value(11), "Apr");
	EXPECT_EQ(value(13), "00");
	EXPECT_EQ(menu().items[11].id, 4);
	// The default end rule is used in memory only; reloading does not add it to the file.
	EXPECT_EQ(dstIni(), "DefaultRule=Manual\r\nDSTStartRule=5,6,3,02:00\r\n");
}

TEST_F(Flow, TheCursorNeverRestsOnTheInformationLines)
{
	open();
	const std::vector<int> down = {3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 0};
	for (int i = 0; i < 33; i++) {
		EXPECT_EQ(sim::sendKey(kDown), 0u);
		EXPECT_EQ(cursor(), down[i % down.size()]) << "down " << i;
	}
	const std::vector<int> up = {13, 12, 11, 10, 9, 7, 6, 5, 4, 3, 0};
	for (int i = 0; i < 33; i++) {
		EXPECT_EQ(sim::sendKey(kUp), 0u);
		EXPECT_EQ(cursor(), up[i % up.size()]) << "up " << i;
	}
	for (dword key : {0x10045u, 0x10046u, 0x10047u, 0x10048u})
		for (int i = 0; i < 12; i++) {
			EXPECT_EQ(sim::sendKey(key), 0u);
			int c = cursor();
			EXPECT_TRUE(c != 1 && c != 2 && c != 8) << std::hex << key << " gave " << c;
		}
}

TEST_F(Flow, EveryOtherKeyIsConsumedAndOtherEventsPassThrough)
{
	open();
	// With no question open, OK is swallowed like the unassigned codes and changes nothing.
	for (dword key : {(dword)kOk, 0x10001u, 0x10030u, 0x1003Eu, 0x10025u, 0x12345u})
		EXPECT_EQ(sim::sendKey(key), 0u) << std::hex << key;
	// An event that is not a key comes back with its first parameter unchanged.
	EXPECT_EQ(sim::sendEvent(0x0200, 0x1234, 5), 0x1234u);
	EXPECT_EQ(sim::sendEvent(EVT_IDLE, 0), 0u);
	EXPECT_EQ(state(), 1);
	EXPECT_EQ(field("currentMode"), 0);
	EXPECT_EQ(cursor(), 0);
}

} // namespace
