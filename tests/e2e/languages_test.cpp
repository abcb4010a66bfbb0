// The menu and both questions on a receiver of each of the 20 OSD languages:
// every text comes from the language file (English where the file has no
// block for the language, as for Arabic, Persian and Thai, whose scripts the
// fonts do not hold), fits its place on the screen without being cut, finds
// all of its glyphs, and the date lines and the Month field write the months
// and the date's marks as the language does. Fit is measured in the ink of
// the drawn screens, against the room the screen gives each text.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lng_texts.inc"
#include "menu_session.h"

namespace
{

using namespace menutest;

constexpr int kLanguages = 20;
constexpr int kTexts = kLngCount;
constexpr const char *kCodes[kLanguages] = {"en", "fr", "de", "it", "es", "ar", "el",
                                            "tr", "da", "sv", "no", "nl", "ru", "pl",
                                            "fa", "fi", "sk", "th", "cs", "bg"};
// The languages whose scripts the fonts lack: the file has no texts for them.
bool fallsBackToEnglish(int language)
{
	return language == 5 || language == 14 || language == 17;
}

const char *fileText(int language, int id)
{
	for (const LngText &t : kLngTexts)
		if (t.language == language && t.id == id)
			return t.text;
	return "";
}

// The menu's lines and the text ids of their labels, top to bottom.
constexpr int kLabelIds[14] = {28, 31, 29, 42, 43, 44, 45, 46, 30, 42, 43, 44, 45, 46};
constexpr int kStartOrdinal = 3, kStartWeekday = 4, kStartMonth = 5, kStartLine = 2, kEndLine = 8;

class Languages : public Session, public ::testing::WithParamInterface<int>
{
      protected:
	using PutFn = void (*)(word, dword, dword, dword, const char *, dword, FontRecord *, byte,
	                       byte);
	PutFn put = nullptr;
	int language = 0;
	std::set<std::string> reported;
	std::map<std::pair<FontRecord *, std::string>, int> wholeWidths;

	// Room a text keeps from the edge it is drawn up to.
	static constexpr int kMargin = 4;
	static constexpr uint32_t kListFill = 0xFF1E1E1E, kBackground = 0xFF101010;

	void SetUp() override
	{
		Session::SetUp();
		language = GetParam();
		cfg.language = language;
	}

	// Opens the menu and finds the layer's renderer in the plug-in.
	void openMenu()
	{
		ASSERT_NO_FATAL_FAILURE(open());
		put = (PutFn)sim::pluginSymbol("FMUC_PutStringAA");
		ASSERT_NE(put, nullptr);
	}

	// The pixels inside the search box that differ from what lies under the
	// text: its ink.
	static Box ink(const sim::Region *r, int x0, int y0, int x1, int y1, const Under &under)
	{
		return boundingBox(r, x0, y0, x1, y1,
		                   [&](int x, int y) { return r->at(x, y) != under(x, y); });
	}

	// The width of the text's ink drawn alone, with the whole screen's
	// width to spare: what the text shows when nothing of it is cut.
	int wholeWidth(const std::string &text, FontRecord *font)
	{
		auto key = std::make_pair(font, text);
		auto found = wholeWidths.find(key);
		if (found != wholeWidths.end())
			return found->second;
		int rgn = TAP_Osd_Create(0, 0, 720, 60, 0, OSD_FLAG_HIDDEN);
		TAP_Osd_FillBox(rgn, 0, 0, 720, 60, kListFill);
		put(rgn, 10, 10, 719, text.c_str(), 0xFFFFFFFF, font, 0, 0);
		int w = ink(sim::region(rgn), 0, 0, 720, 60, [](int, int) { return kListFill; }).w;
		TAP_Osd_Delete(rgn);
		return wholeWidths[key] = w;
	}

	// A text drawn on the screen fits when all of its ink is there (nothing
	// cut, no ellipsis) and stays between left and right.
	void expectDrawn(const char *what, const std::string &text, FontRecord *font,
	                 const Box &drawn, int left, int right)
	{
		ASSERT_NE(font, nullptr) << what;
		ASSERT_NE(font->fileHandle, nullptr) << what << ": font not loaded";
		int whole = wholeWidth(text, font);
		bool fits = whole > 0 && drawn.w == whole && drawn.x >= left &&
		            drawn.x + drawn.w <= right;
		// The menu is checked after every step: name each fault once.
		if (fits || !reported.insert(std::string(what) + text).second)
			return;
		ADD_FAILURE() << what << " \"" << text << "\" shows " << drawn.w << " of its "
		              << whole << " pixels of ink at x " << drawn.x << " to "
		              << drawn.x + drawn.w << "; its room is x " << left << " to " << right;
	}

	// The rows on the screen, name and value in each, measured in the menu's
	// region: over the list's fill, or the cursor bar on the cursor's row
	// (the lines between the rows left out).
	void expectRowsFit()
	{
		MenuRecord &m = menu();
		const sim::Region *r = sim::region(osdRgn());
		static const std::vector<uint32_t> bar =
		        picture(image("_SelectionBar_Blue_100x34_Gd"));
		for (int row = 0; row < MENU_ROWS; row++) {
			int item = m.firstVisibleItem + row, top = 95 + 37 * row;
			if (item >= m.itemCount)
				break;
			const Under under = [&](int x, int y) {
				return item == m.currentItem
				               ? bar[size_t(y - top) * 100 + (x - 60) % 100]
				               : kListFill;
			};
			SCOPED_TRACE(testing::Message() << "line " << item);
			int valueX = m.valueColumnX + 45;
			expectDrawn("name", m.items[item].name, m.nameFont,
			            ink(r, 101, top + 2, m.valueColumnX, top + 32, under), 101,
			            m.valueColumnX - kMargin);
			// The right arrow of the cursor's row starts at 640.
			expectDrawn("value", m.items[item].value, m.valueFont,
			            ink(r, valueX, top + 2, 640, top + 32, under), valueX,
			            645 - kMargin);
		}
	}

	// Every text of the menu: the title and subtitle, the rows on the screen
	// and the button labels, each over the menu's plain background but the
	// rows. The subtitle is set flush right against its edge: its margin is
	// kept from the title.
	void expectMenuFits()
	{
		MenuRecord &m = menu();
		const sim::Region *r = sim::region(osdRgn());
		const Under plain = [](int, int) { return kBackground; };
		int title = wholeWidth(m.title, m.titleFont);
		expectDrawn("title", m.title, m.titleFont, ink(r, 0, 20, 54 + title, 92, plain), 53,
		            658 - kMargin);
		expectDrawn("subtitle", m.subtitle, m.subtitleFont,
		            ink(r, 54 + title, 20, 720, 92, plain), 58 + title + kMargin, 658);
		ASSERT_EQ(m.itemCount, 14);
		ASSERT_NO_FATAL_FAILURE(expectRowsFit());
		for (int i = 0; i < m.buttonCount; i++) {
			const MenuButton &b = m.buttons[i];
			int x = b.x + b.icon->width + 2;
			int next = i + 1 < m.buttonCount ? m.buttons[i + 1].x : 720;
			expectDrawn("button", b.text, m.buttonFont,
			            ink(r, x, b.y - 4, next, b.y + 30, plain), x,
			            std::min(next, 670 - kMargin));
		}
	}

	// The question's title, each of its lines and both button labels, as
	// drawn in the box's region: the lines within the box's inner width,
	// which the line under the title spans, the labels within their buttons.
	void expectQuestionFits(int textId)
	{
		ASSERT_NE(boxRgn(), 0);
		MessageBoxRecord &box = *sym<MessageBoxRecord>("MessageBox");
		FontRecord *font = sym<FontRecord>("OSDMenuFont_14");
		const sim::Region *r = sim::region(boxRgn());
		const TapImage *frame = image("_InfoBox_Gd");
		const std::vector<uint32_t> background = picture(frame);
		const std::vector<uint32_t> highlight =
		        picture(image("_MessageBoxSelectedButtonBackground_Gd"));
		int w = frame->width, spacing = w / 3, hw = highlight.size() / 25;
		auto buttonLeft = [&](int k) { return spacing * (k + 1) - hw / 2; };
		const Under under = [&](int x, int y) {
			for (int k = 0; k < 2; k++)
				if (x >= buttonLeft(k) && x < buttonLeft(k) + hw && y >= 120 &&
				    y < 145)
					return k == box.currentButton ? highlight[(y - 120) * hw +
					                                          x - buttonLeft(k)]
					                              : 0xFF242424u;
			return background[y * w + x];
		};
		int innerLeft = w, innerRight = 0;
		for (int x = 0; x < w; x++)
			if (background[33 * w + x] == background[33 * w + w / 2]) {
				innerLeft = std::min(innerLeft, x);
				innerRight = x + 1;
			}
		ASSERT_LT(innerLeft, innerRight);

		EXPECT_STREQ(box.text, fileText(language, textId));
		expectDrawn("box title", box.title, font, ink(r, 0, 0, w, 32, under), innerLeft,
		            innerRight);
		std::vector<std::string> lines;
		std::string text = box.text;
		for (size_t at = 0; at <= text.size();) {
			size_t end = std::min(text.find_first_of("\r\n", at), text.size());
			lines.push_back(text.substr(at, end - at));
			at = end + 1;
		}
		if (lines.back().empty())
			lines.pop_back();
		int n = int(lines.size());
		for (int j = 0; j < n; j++) {
			int y = 77 - 10 * n + 20 * j - 3;
			if (!lines[j].empty())
				expectDrawn("question", lines[j], font,
				            ink(r, 0, y, w, y + 20, under), innerLeft, innerRight);
		}
		ASSERT_EQ(box.buttonCount, 2u);
		for (int k = 0; k < 2; k++) {
			EXPECT_STREQ(box.buttonText[k], fileText(language, 35 + k));
			int left = buttonLeft(k);
			expectDrawn("box button", box.buttonText[k], font,
			            ink(r, left, 120, left + hw, 145, under), left + kMargin,
			            left + hw - kMargin);
		}
	}

	// Steps the field of a line once around its range with Right, checking
	// the screen's texts after every step. Stepping the month, the start
	// date must be that of dates[month].
	void walk(int line, int steps, const char *const *dates = nullptr)
	{
		ASSERT_TRUE(moveTo(line));
		for (int i = 0; i < steps; i++) {
			sim::sendKey(kRight);
			SCOPED_TRACE(testing::Message() << "line " << line << " step " << i + 1);
			ASSERT_NO_FATAL_FAILURE(expectMenuFits());
			if (line == kStartMonth) {
				int month = field("currentStartMonth");
				EXPECT_EQ(value(kStartLine), dates[month]);
				EXPECT_EQ(value(kStartMonth), kLngFieldMonths[language][month]);
			}
		}
	}

	std::string log() const
	{
		return readFile(disk.settings() / "Wyvex.log");
	}
};

TEST_P(Languages, MenuAndQuestionsFitAndUseTheLanguagesTexts)
{
	ASSERT_NO_FATAL_FAILURE(openMenu());
	MenuRecord &m = menu();
	EXPECT_EQ(std::string(m.subtitle), fileText(language, 0));
	for (int i = 0; i < 14; i++)
		EXPECT_EQ(value(i).empty(), false) << "line " << i;
	for (int i = 0; i < m.itemCount; i++)
		EXPECT_STREQ(m.items[i].name, fileText(language, kLabelIds[i])) << "line " << i;
	ASSERT_EQ(m.buttonCount, 4);
	EXPECT_STREQ(m.buttons[0].text, fileText(language, 32));
	EXPECT_STREQ(m.buttons[2].text, fileText(language, 33));
	EXPECT_STREQ(m.buttons[3].text, fileText(language, 34));
	EXPECT_EQ(value(kStartLine), kLngDates[language].start[10]);
	EXPECT_EQ(value(kEndLine), kLngDates[language].end);
	ASSERT_NO_FATAL_FAILURE(expectMenuFits());

	// Every ordinal, weekday and month the start fields can show.
	ASSERT_NO_FATAL_FAILURE(walk(kStartOrdinal, 5));
	ASSERT_NO_FATAL_FAILURE(walk(kStartWeekday, 7));
	ASSERT_NO_FATAL_FAILURE(walk(kStartMonth, 12, kLngDates[language].start));
	// The last Sunday of every month: the two-digit days of the longest
	// dates.
	ASSERT_TRUE(moveTo(kStartOrdinal));
	sim::sendKey(kLeft);
	ASSERT_EQ(field("currentStartOrd"), 5);
	ASSERT_NO_FATAL_FAILURE(walk(kStartMonth, 12, kLngDates[language].lastStart));
	// The end fields, on the list's second page.
	ASSERT_TRUE(moveTo(13));
	ASSERT_NO_FATAL_FAILURE(expectMenuFits());

	sim::sendKey(kExit);
	ASSERT_EQ(state(), 2);
	ASSERT_NO_FATAL_FAILURE(expectQuestionFits(37));
	sim::sendKey(kExit);
	sim::idle();
	ASSERT_EQ(state(), 1);
	sim::sendKey(kRecord);
	ASSERT_EQ(state(), 3);
	ASSERT_NO_FATAL_FAILURE(expectQuestionFits(38));
	// A save that fails (its first write refused) asks again.
	sim::failFileOp(sim::FileOp::Write, 1);
	sim::sendKey(kOk);
	sim::failFileOp(sim::FileOp::Write, 0);
	ASSERT_EQ(state(), 3);
	ASSERT_NO_FATAL_FAILURE(expectQuestionFits(47));
	sim::sendKey(kExit);
	// A DST.ini that cannot be read (a folder of that name) at Reload: the
	// menu asks whether to read it again.
	std::filesystem::remove(disk.settings() / "DST.ini");
	std::filesystem::create_directories(disk.settings() / "DST.ini" / "inside");
	sim::sendKey(kRecall);
	sim::idle();
	ASSERT_EQ(state(), 5);
	ASSERT_NO_FATAL_FAILURE(expectQuestionFits(63));
	sim::sendKey(kExit);

	std::string text = log();
	size_t missing = text.find("Glyph ");
	EXPECT_EQ(missing, std::string::npos)
	        << text.substr(missing, text.find('\n', missing) - missing);
}

// The zone line in the receiver's language: the offset, then the file's
// word for DST on or off, or its word for a zone that cannot be read (a
// model not in the receiver's model table), drawn whole in its row.
TEST_P(Languages, ZoneLineInTheLanguage)
{
	struct Case {
		const char *name;
		bool dst;
		int model, textId;
	};
	const Case cases[] = {{"DST off", false, sim::kDefaultModel, 39},
	                      {"DST on", true, sim::kDefaultModel, 40},
	                      {"zone unknown", false, 0x7777, 41}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		cfg.dst = c.dst;
		cfg.model = c.model;
		ASSERT_NO_FATAL_FAILURE(openMenu());
		std::string expected = fileText(language, c.textId);
		if (c.textId != 41)
			expected = "UTC + 01:00, DST=" + expected;
		EXPECT_EQ(value(1), expected);
		ASSERT_NO_FATAL_FAILURE(expectMenuFits());
		sim::unloadPlugin();
	}
}

// Seventeen languages have every text of their own in the file; receivers in
// Arabic, Persian and Thai get the English texts.
TEST(LanguageFile, SeventeenLanguagesHaveAllTheirTexts)
{
	for (int language = 0; language < kLanguages; language++)
		EXPECT_EQ(kLngOwnTexts[language],
		          fallsBackToEnglish(language) ? 0 : kLngRequiredTexts)
		        << kCodes[language];
}

class EnglishFallback : public Languages
{
};

TEST_P(EnglishFallback, MenuIsInEnglish)
{
	for (int id = 0; id < kTexts; id++)
		EXPECT_STREQ(fileText(language, id), fileText(0, id)) << id;
	ASSERT_NO_FATAL_FAILURE(openMenu());
	EXPECT_STREQ(menu().subtitle, "Configure DST.INI");
	EXPECT_STREQ(menu().items[0].name, "DST Rule");
	EXPECT_EQ(value(kStartLine), "5 Oct 2025 02:00");
}

INSTANTIATE_TEST_SUITE_P(Receiver, Languages, ::testing::Range(0, kLanguages),
                         [](const ::testing::TestParamInfo<int> &info) {
	                         return std::string(kCodes[info.param]);
                         });
INSTANTIATE_TEST_SUITE_P(Receiver, EnglishFallback, ::testing::Values(5, 14, 17),
                         [](const ::testing::TestParamInfo<int> &info) {
	                         return std::string(kCodes[info.param]);
                         });

} // namespace
