// The menu and both questions on a receiver of each of the 20 OSD languages:
// every text comes from the language file (English where the file has no
// block for the language, as for Arabic, Persian and Thai, whose scripts the
// fonts do not hold), fits its place on the screen without being cut, finds
// all of its glyphs, and the date lines use the language's month names.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lng_texts.inc"
#include "menu_session.h"

namespace
{

using namespace menutest;

constexpr int kLanguages = 20;
constexpr int kTexts = 48;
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
	using WidthFn = dword (*)(const char *, FontRecord *);
	WidthFn width = nullptr;
	int language = 0;
	std::set<std::string> reported;

	void SetUp() override
	{
		Session::SetUp();
		language = GetParam();
		cfg.language = language;
	}

	// Opens the menu and finds the layer's own width function in the plug-in.
	void openMenu()
	{
		ASSERT_NO_FATAL_FAILURE(open());
		width = (WidthFn)sim::pluginSymbol("FMUC_GetStringWidth");
		ASSERT_NE(width, nullptr);
	}

	// A text drawn from x up to the limit in a region w pixels wide fits
	// when its right edge stays within the limit the renderer applies.
	void expectFits(const char *what, const std::string &text, FontRecord *font, int x,
	                int limit, int regionWidth)
	{
		if (limit >= regionWidth)
			limit = regionWidth - 1;
		ASSERT_NE(font, nullptr) << what;
		ASSERT_NE(font->fileHandle, nullptr) << what << ": font not loaded";
		int w = int(width(text.c_str(), font));
		// The menu is checked after every step: name each fault once.
		if ((w > 0 && x + w <= limit) || !reported.insert(std::string(what) + text).second)
			return;
		ADD_FAILURE() << what << " \"" << text << "\" is " << w << " pixels wide from x "
		              << x << ": cut at " << limit;
	}

	// Every text of the menu: the title and subtitle, the names and values
	// of all lines (the list scrolls to each of them) and the button labels.
	void expectMenuFits()
	{
		MenuRecord &m = menu();
		int rw = sim::region(osdRgn())->w;
		expectFits("title", m.title, m.titleFont, 53, 658, rw);
		int sub = 58 + int(width(m.title, m.titleFont));
		expectFits("subtitle", m.subtitle, m.subtitleFont, sub, 658, rw);
		ASSERT_EQ(m.itemCount, 14);
		for (int i = 0; i < m.itemCount; i++) {
			SCOPED_TRACE(testing::Message() << "line " << i);
			expectFits("name", m.items[i].name, m.nameFont, 101, m.valueColumnX, rw);
			expectFits("value", m.items[i].value, m.valueFont, m.valueColumnX + 45, 645,
			           rw);
		}
		for (int i = 0; i < m.buttonCount; i++) {
			const MenuButton &b = m.buttons[i];
			expectFits("button", b.text, m.buttonFont, b.x + b.icon->width + 2, 670,
			           rw);
		}
	}

	// The question's title, each of its lines and both button labels in
	// the box's region, in the 14 slot the box draws with.
	void expectQuestionFits(int textId)
	{
		ASSERT_NE(boxRgn(), 0);
		MessageBoxRecord &box = *sym<MessageBoxRecord>("MessageBox");
		FontRecord *font = sym<FontRecord>("OSDMenuFont_14");
		int rw = sim::region(boxRgn())->w;
		EXPECT_STREQ(box.text, fileText(language, textId));
		expectFits("box title", box.title, font, 0, 380, rw);
		std::string text = box.text;
		size_t at = 0;
		while (at < text.size()) {
			size_t end = text.find_first_of("\r\n", at);
			std::string line =
			        text.substr(at, end == std::string::npos ? end : end - at);
			if (!line.empty())
				expectFits("question", line, font, 0, 380, rw);
			if (end == std::string::npos)
				break;
			at = end + 1;
		}
		ASSERT_EQ(box.buttonCount, 2u);
		const TapImage *highlight = image("_MessageBoxSelectedButtonBackground_Gd");
		int spacing = int(image("_InfoBox_Gd")->width) / 3;
		for (int k = 0; k < 2; k++) {
			EXPECT_STREQ(box.buttonText[k], fileText(language, 35 + k));
			int left = spacing * (k + 1) - highlight->width / 2;
			expectFits("box button", box.buttonText[k], font, left,
			           left + highlight->width, rw);
		}
	}

	// Steps the field of a line once around its range with Right, checking
	// the screen's texts after every step.
	void walk(int line, int steps)
	{
		ASSERT_TRUE(moveTo(line));
		for (int i = 0; i < steps; i++) {
			sim::sendKey(kRight);
			SCOPED_TRACE(testing::Message() << "line " << line << " step " << i + 1);
			ASSERT_NO_FATAL_FAILURE(expectMenuFits());
			if (line == kStartMonth) {
				int month = field("currentStartMonth");
				EXPECT_EQ(value(kStartLine), kLngDates[language].start[month]);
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
	ASSERT_NO_FATAL_FAILURE(walk(kStartMonth, 12));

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

	std::string text = log();
	size_t missing = text.find("Glyph ");
	EXPECT_EQ(missing, std::string::npos)
	        << text.substr(missing, text.find('\n', missing) - missing);
}

// Seventeen languages have every text of their own in the file; receivers in
// Arabic, Persian and Thai get the English texts.
TEST(LanguageFile, SeventeenLanguagesHaveAllTheirTexts)
{
	for (int language = 0; language < kLanguages; language++)
		EXPECT_EQ(kLngOwnTexts[language], fallsBackToEnglish(language) ? 0 : kTexts)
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
