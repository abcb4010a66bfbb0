// Cursor movement: the search helpers, the four scroll operations, the
// visible window, and which keys OSDMenuEvent takes from the application.
#include "fixture.h"

namespace
{

using Navigation = MenuTest;

// In a pattern each character is one item, 'S' selectable and '-' not. Fourteen items against ten
// visible rows let the window start anywhere from 0 to 4.
const std::string All14(14, 'S');
// The application's menu: lines 1, 2 and 8 are information rows.
const std::string App14 = "S--SSSSS-SSSSS";

TEST_F(Navigation, SearchHelpersSkipUnselectableItems)
{
	struct Case {
		std::string pattern;
		bool wrap;
		// The two searches fail differently. Without wrapping, next gives back its start, as 13
		// from 13, while previous gives -1. A list that has items but none selectable gives -1 for
		// both. With wrapping a lone selectable item finds itself.
		int start, next, previous;
	} cases[] = {
	        {All14, false, 13, 13, 12},
	        {All14, false, 0, 1, -1},
	        {All14, true, 13, 0, 12},
	        {All14, true, 0, 1, 13},
	        {App14, true, 0, 3, 13},
	        {App14, true, 7, 9, 6},
	        {App14, true, 13, 0, 12},
	        {App14, true, 3, 4, 0},
	        {App14, false, 0, 3, -1},
	        {App14, false, 9, 10, 7},
	        {"S", true, 0, 0, 0},
	        {"--S--", false, 0, 2, -1},
	        {"--S--", false, 4, 4, 2},
	        {"--S--", true, 2, 2, 2},
	        {"-----", true, 0, -1, -1},
	        {"-----", false, 1, -1, -1},
	        {"", false, 0, 0, -1},
	        {"", true, 0, -1, -1},
	        {All14, false, -1, 0, -1},
	        {All14, true, -1, 0, 13},
	        // Starts outside the list search from its nearer end and read no
	        // item that does not exist.
	        {All14, false, 20, 20, 13},
	        {All14, true, 20, 0, 13},
	        {All14, true, -5, 0, 13},
	        {All14, false, -5, 0, -1},
	        {All14, false, 100000, 100000, 13},
	        {All14, true, 100000, 0, 13},
	        {All14, true, -100000, 0, 13},
	};
	for (const Case &c : cases) {
		// The menu is built anew for each row because the pattern and the wrapping are fixed when
		// it is made.
		build(c.pattern, c.wrap);
		EXPECT_EQ(OSDMenuFindNextSelectableEntry(c.start), c.next)
		        << c.pattern << (c.wrap ? " wrap" : "") << " from " << c.start;
		EXPECT_EQ(OSDMenuFindPreviousSelectableEntry(c.start), c.previous)
		        << c.pattern << (c.wrap ? " wrap" : "") << " from " << c.start;
		OSDMenuDestroy();
	}
}

// The cursor and window to start from, then the value the operation returns and the cursor it
// leaves. The last two differ when a move fails: the result is -1 and the cursor stays.
struct Move {
	std::string pattern;
	bool wrap;
	int current, first;
	int result, after;
};

// The operations take no arguments and work on the current menu level, so the start position is
// written straight into the record. That must happen after build, which sets up a new record. It
// also allows positions that a few keys would not reach.
void checkMoves(const char *what, int (*op)(void), std::initializer_list<Move> moves)
{
	for (const Move &m : moves) {
		MenuTest::build(m.pattern, m.wrap);
		Menu[CurrentMenuLevel].currentItem = m.current;
		Menu[CurrentMenuLevel].firstVisibleItem = m.first;
		EXPECT_EQ(op(), m.result)
		        << what << " " << m.pattern.size() << " items" << (m.wrap ? " wrap" : "")
		        << " c " << m.current << " f " << m.first;
		EXPECT_EQ(Menu[CurrentMenuLevel].currentItem, m.after)
		        << what << " c " << m.current << " f " << m.first;
		OSDMenuDestroy();
	}
}

TEST_F(Navigation, PageDownGoesToTheBottomRowThenAPageFurther)
{
	// The second list has 19 items with only the last unselectable. A page down from row 9 aims at
	// 19, is held at 18 and stays there although that item cannot be selected.
	const std::string all30(30, 'S'), lastHidden = std::string(18, 'S') + "-";
	// Inside the window the cursor goes to its bottom row, first + 9: from 15 with first 10 to 19.
	// Already there, it moves ten further, 19 to 29, or to the last item if that is nearer. From
	// the last item it wraps to 0 or stays.
	checkMoves("page down", OSDMenuScrollPageDown,
	           {
	                   {All14, true, 3, 0, 9, 9},
	                   {All14, true, 9, 0, 13, 13},
	                   {All14, true, 13, 4, 0, 0},
	                   {All14, false, 13, 4, 13, 13},
	                   {all30, false, 9, 0, 19, 19},
	                   {all30, false, 19, 10, 29, 29},
	                   {all30, false, 15, 10, 19, 19},
	                   {App14, true, 0, 0, 9, 9},
	                   {App14, true, 13, 4, 0, 0},
	                   // The last item is taken as it is from the bottom row.
	                   {lastHidden, false, 9, 0, 18, 18},
	                   {lastHidden, true, 9, 0, 18, 18},
	                   {std::string(14, '-'), true, 0, 0, -1, 0},
	                   {"", true, 0, 0, -1, 0},
	           });
}

TEST_F(Navigation, PageUpGoesToTheTopRowThenAPageHigher)
{
	const std::string all30(30, 'S');
	// The mirror of page down: the cursor goes to the top row first, 25 to 20 with first 20, and
	// from there ten higher, 20 to 10, but not below 0. At item 0 it wraps to 13, or stays and
	// returns 0.
	checkMoves("page up", OSDMenuScrollPageUp,
	           {
	                   {All14, true, 0, 0, 13, 13},
	                   {All14, false, 0, 0, 0, 0},
	                   {All14, true, 13, 4, 4, 4},
	                   {All14, true, 4, 4, 0, 0},
	                   {all30, false, 20, 20, 10, 10},
	                   {all30, false, 25, 20, 20, 20},
	                   {App14, true, 9, 0, 0, 0},
	                   {App14, true, 9, 9, 0, 0},
	                   {App14, false, 13, 4, 4, 4},
	                   {std::string(14, '-'), true, 0, 0, -1, 0},
	           });
}

TEST_F(Navigation, ArrowMovesWrapOnlyWhenAskedTo)
{
	// Down at the end without wrapping returns the unchanged cursor, 13.
	checkMoves("down", OSDMenuScrollDown,
	           {{All14, true, 13, 4, 0, 0},
	            {All14, false, 13, 4, 13, 13},
	            {App14, true, 0, 0, 3, 3},
	            {App14, true, 7, 0, 9, 9},
	            {std::string(5, '-'), true, 0, 0, -1, 0}});
	// Up at the top without wrapping returns -1 and leaves the cursor at 0, whereas page up
	// returns 0 there. A result of -1 therefore does not prove that nothing is selectable.
	checkMoves("up", OSDMenuScrollUp,
	           {{All14, true, 0, 0, 13, 13},
	            {All14, false, 0, 0, -1, 0},
	            {App14, true, 3, 0, 0, 0},
	            {App14, true, 9, 0, 7, 7},
	            {std::string(5, '-'), true, 0, 0, -1, 0}});
}

TEST_F(Navigation, TheWindowFollowsTheCursorJustFarEnough)
{
	// A cursor above the window becomes its first row, so 3 with first 4 gives 3. One below it
	// becomes the tenth row, so 10 with first 0 gives 10 - 9 = 1. Inside the window nothing moves:
	// 12 with first 3 is still on the last row.
	struct Case {
		int current, first, expected;
	} cases[] = {{0, 0, 0}, {9, 0, 0},  {10, 0, 1}, {13, 0, 4},
	             {3, 4, 3}, {12, 3, 3}, {13, 3, 4}, {0, 13, 0}};
	build(All14, true);
	for (const Case &c : cases) {
		menu().currentItem = c.current;
		menu().firstVisibleItem = c.first;
		OSDCalcIndices();
		EXPECT_EQ(menu().firstVisibleItem, c.expected) << c.current << " " << c.first;
	}
}

// Sends one key through OSDMenuEvent; gives the result, the key as left.
struct Sent {
	int result;
	dword key;
};

// The event and the key are passed on as copies, so a caller sees in the returned struct whether
// the key was cleared and can reuse its own value.
Sent send(dword key, word event = EVT_KEY)
{
	dword p2 = 0;
	Sent s{0, key};
	s.result = OSDMenuEvent(&event, &s.key, &p2);
	return s;
}

TEST_F(Navigation, TheMenuTakesCursorAndPageKeysOnly)
{
	struct Case {
		dword key;
		// Whether the items have value arrows. If they do, Left and Right are left for the
		// application; if not, they act as page up and page down, from item 3 to 0 and to 9.
		bool arrows;
		int used;
		int after; // cursor after the key, from item 3 of 14 (window 0..9)
	} cases[] = {
	        {RKEY_Up, false, 1, 2},           {RKEY_Down, false, 1, 4},
	        {RKEY_Left, false, 1, 0},         {RKEY_Right, false, 1, 9},
	        {RKEY_Left, true, 0, 3},          {RKEY_Right, true, 0, 3},
	        {RKEY_PageUp, true, 1, 0},        {RKEY_VolUp, true, 1, 0},
	        {RKEY_PageDown, true, 1, 9},      {RKEY_VolDown, true, 1, 9},
	        {RKEY_Ok, false, 0, 3},           {RKEY_Exit, false, 0, 3},
	        {RKEY_Recall, false, 0, 3},       {RKEY_Record, true, 0, 3},
	        {RKEY_Up | 0x20000, false, 0, 3},
	};
	for (const Case &c : cases) {
		build(All14, true, c.arrows);
		menu().currentItem = 3;
		// Keys are taken only once the menu is on screen, so it has to be drawn before the first
		// one is sent.
		OSDMenuUpdate(0);
		int syncs = sim::syncCount();
		Sent s = send(c.key);
		EXPECT_EQ(s.result, c.used) << std::hex << c.key << (c.arrows ? " arrows" : "");
		// A used key is set to 0 so that the application does not act on it again; any other key
		// must come back unchanged, including its high bits, as the last row with 0x20000 shows.
		EXPECT_EQ(s.key, c.used ? 0 : c.key) << std::hex << c.key;
		EXPECT_EQ(menu().currentItem, c.after) << std::hex << c.key;
		// Every key used redraws once, whether or not the cursor moved.
		EXPECT_EQ(sim::syncCount(), syncs + c.used) << std::hex << c.key;
		OSDMenuDestroy();
	}
}

TEST_F(Navigation, KeysWalkAroundFourteenItems)
{
	struct Step {
		dword key;
		int after, first;
	};
	// One menu serves the whole walk, so each step starts from the cursor and window the step
	// before left behind.
	auto walk = [](bool wrap, std::initializer_list<Step> steps) {
		build(All14, wrap);
		OSDMenuUpdate(0);
		for (const Step &s : steps) {
			Sent sent = send(s.key);
			EXPECT_EQ(sent.result, 1);
			EXPECT_EQ(menu().currentItem, s.after) << std::hex << s.key;
			EXPECT_EQ(menu().firstVisibleItem, s.first) << std::hex << s.key;
		}
		OSDMenuDestroy();
	};
	// The second page down aims at 9 + 10 = 19, stops at 13 and pulls the window to 13 - 9 = 4. Up
	// to 12 stays inside rows 4 to 13, so the window does not move, and the next page up finds its
	// top row at 4.
	walk(true, {{RKEY_Up, 13, 4},
	            {RKEY_Down, 0, 0},
	            {RKEY_Left, 13, 4},
	            {RKEY_Right, 0, 0},
	            {RKEY_PageDown, 9, 0},
	            {RKEY_PageDown, 13, 4},
	            {RKEY_Up, 12, 4},
	            {RKEY_PageUp, 4, 4},
	            {RKEY_PageUp, 0, 0}});
	// Without wrapping the keys at either end still count as used, although cursor and window stay
	// where they are.
	walk(false, {{RKEY_Up, 0, 0},
	             {RKEY_PageUp, 0, 0},
	             {RKEY_PageDown, 9, 0},
	             {RKEY_PageDown, 13, 4},
	             {RKEY_Down, 13, 4},
	             {RKEY_PageDown, 13, 4}});
}

TEST_F(Navigation, EventsWithoutAKeyOrAScreenAreLeftAlone)
{
	word event = EVT_KEY;
	dword key = RKEY_Down;
	// Both null checks come before any menu exists, so they must not depend on one.
	EXPECT_EQ(OSDMenuEvent(nullptr, &key, nullptr), 0);
	EXPECT_EQ(OSDMenuEvent(&event, nullptr, nullptr), 0);
	build(All14, true);
	Sent s = send(RKEY_Down); // built but not shown yet
	EXPECT_EQ(s.result, 0);
	EXPECT_EQ(s.key, (dword)RKEY_Down);
	OSDMenuUpdate(0);
	// The key value is a valid one, but the event is not a key event, so neither key nor cursor
	// may change.
	s = send(RKEY_Down, EVT_IDLE);
	EXPECT_EQ(s.result, 0);
	EXPECT_EQ(s.key, (dword)RKEY_Down);
	EXPECT_EQ(menu().currentItem, 0);
	OSDMenuDestroy();
}

TEST_F(Navigation, TheMessageBoxTakesEveryKeyWhileShown)
{
	build(All14, true);
	OSDMenuUpdate(0);
	OSDMenuMessageBoxInitialize("Chronavel", "Question?");
	OSDMenuMessageBoxButtonAdd("Yes");
	OSDMenuMessageBoxButtonAdd("No");
	OSDMenuMessageBoxButtonSelect(0);
	OSDMenuMessageBoxShow();

	// Only key events are swallowed by the box; an idle event passes through with result 0.
	Sent idle = send(0, EVT_IDLE);
	EXPECT_EQ(idle.result, 0);
	// The button selection stops at both ends and does not wrap: Left at 0 and Right at 1 change
	// nothing. Keys without a meaning for the box are swallowed all the same, so they cannot reach
	// the menu below.
	struct Step {
		dword key;
		int button;
	} steps[] = {{RKEY_Left, 0}, {RKEY_Right, 1},  {RKEY_Right, 1}, {RKEY_Up, 1},
	             {RKEY_Down, 1}, {RKEY_Record, 1}, {RKEY_Left, 0},  {RKEY_Right, 1}};
	for (const Step &st : steps) {
		Sent s = send(st.key);
		EXPECT_EQ(s.result, 1) << std::hex << st.key;
		EXPECT_EQ(s.key, 0u) << std::hex << st.key;
		EXPECT_EQ(MessageBox.currentButton, st.button) << std::hex << st.key;
		EXPECT_TRUE(OSDMenuMessageBoxIsVisible());
	}
	EXPECT_EQ(menu().currentItem, 0) << "the menu under the box did not move";
	Sent ok = send(RKEY_Ok);
	EXPECT_EQ(ok.result, 1);
	EXPECT_FALSE(OSDMenuMessageBoxIsVisible());
	// Ok closes the box and leaves the index of the selected button, here 1 for "No".
	EXPECT_EQ(OSDMenuMessageBoxLastButton(), 1);
	// The menu owns the keys again.
	EXPECT_EQ(send(RKEY_Down).result, 1);
	EXPECT_EQ(menu().currentItem, 1);

	OSDMenuMessageBoxInitialize("Chronavel", "Again?");
	// A new box starts with 0 here, so the answer to the previous question cannot be taken for the
	// answer to this one.
	EXPECT_EQ(OSDMenuMessageBoxLastButton(), 0);
	OSDMenuMessageBoxButtonAdd("Yes");
	OSDMenuMessageBoxButtonAdd("No");
	OSDMenuMessageBoxShow();
	Sent exit = send(RKEY_Exit);
	EXPECT_EQ(exit.result, 1);
	EXPECT_EQ(exit.key, 0u);
	EXPECT_FALSE(OSDMenuMessageBoxIsVisible());
	// Exit closes the box without a choice and reports -1, which differs from each button index.
	EXPECT_EQ(OSDMenuMessageBoxLastButton(), -1);
	OSDMenuDestroy();
}

} // namespace
