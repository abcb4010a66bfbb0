// Glyphs whose ink reaches left of their origin: a font file's table of them
// (behind the bitmaps) draws them that many columns left of the pen, and a
// file without it, or with a table its builder did not write, draws every
// glyph from the pen.
#include <cstring>

#include "fontfixture.h"

namespace
{

using fonttest::Glyph;
using fonttest::Overhang;

constexpr uint32_t kBackground = 0xFF102030, kInk = 0xFFFFFFFF;
constexpr int kW = 120, kH = 12, kX = 20, kY = 3, kLimit = 100;

// The box font with a j whose hook is one column left of its origin and a g
// two columns, both moved right into their bitmaps as the builder stores
// them.
std::vector<Glyph> glyphs()
{
	std::vector<Glyph> g = fonttest::boxGlyphs();
	g.push_back(fonttest::glyph('g', {".##", ".##", ".##", ".##", "##."}));
	g.push_back(fonttest::glyph('j', {"..##", "..##", "..##", "..##", "###."}));
	return g;
}

const std::vector<Overhang> kOverhangs = {{'g', 2}, {'j', 1}};

class OverhangTest : public fonttest::FontTest
{
      protected:
	FontRecord plain{};
	word rgn = 0;

	void SetUp() override
	{
		FontTest::SetUp();
		rgn = word(TAP_Osd_Create(0, 0, kW, kH, 0, 0));
		ASSERT_NE(sim::region(rgn), nullptr);
		install("plain.ufnt", fonttest::ufnt(glyphs()));
		ASSERT_EQ(FMUC_LoadFontFile("plain.ufnt", &plain), 1);
	}
	void TearDown() override
	{
		FMUC_FreeFontFile(&plain);
		FontTest::TearDown();
	}
	void loadWith(const std::string &table)
	{
		FMUC_FreeFontFile(&font);
		install("test.ufnt", fonttest::ufnt(glyphs()) + table);
		ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &font), 1);
	}
	std::vector<uint32_t> draw(FontRecord *f, const char *text, byte align = ALIGN_LEFT)
	{
		TAP_Osd_FillBox(rgn, 0, 0, kW, kH, kBackground);
		FMUC_PutStringAA(rgn, kX, kY, kLimit, text, kInk, f, FIT_CUT, align);
		return sim::region(rgn)->px;
	}
	// What text looks like drawn one character at a time in the font
	// without a table (a character with the marks after it), each
	// where the pen puts it less its overhang, never left of the text.
	std::vector<uint32_t> byCharacters(const std::string &text,
	                                   const std::vector<Overhang> &table,
	                                   byte align = ALIGN_LEFT, FontRecord *from = nullptr)
	{
		from = from ? from : &plain;
		dword width = FMUC_GetStringWidth(text.c_str(), &plain);
		dword x = align == ALIGN_RIGHT ? kLimit - width : kX, pen = x;
		TAP_Osd_FillBox(rgn, 0, 0, kW, kH, kBackground);
		for (size_t i = 0; i < text.size();) {
			size_t n = 1;
			while (i + n < text.size() && byte(text[i + n]) >= 0x80)
				n++; // a mark (two bytes) after the character
			std::string one = text.substr(i, n);
			int left = 0;
			for (const Overhang &o : table)
				if (o.codePoint == byte(text[i]))
					left = o.left;
			dword at = pen - left < x ? x : pen - left;
			FMUC_PutStringAA(rgn, at, kY, kW, one.c_str(), kInk, from, FIT_CUT,
			                 ALIGN_LEFT);
			pen += FMUC_GetStringWidth(text.substr(i, 1).c_str(), &plain);
			i += n;
		}
		return sim::region(rgn)->px;
	}
	std::string logText() const
	{
		std::string all;
		for (const std::string &m : logMessages())
			all += m + "\n";
		return all;
	}
};

// The text's rows of a picture: '#' ink, '.' the background, '+' between.
std::string picture(const std::vector<uint32_t> &px)
{
	std::string s = "\n";
	for (int y = kY; y < kY + 5; y++, s += '\n')
		for (int x = 0; x < kW; x++) {
			uint32_t p = px[size_t(y) * kW + x];
			s += p == kInk ? '#' : p == kBackground ? '.' : '+';
		}
	return s;
}

struct Line {
	const char *text;
	byte align;
};

const Line kLines[] = {
        {"A j", ALIGN_LEFT},        {"Aj", ALIGN_LEFT},   {"A jj", ALIGN_LEFT},
        {"A g", ALIGN_LEFT},        {"jA", ALIGN_LEFT},   {" g", ALIGN_LEFT},
        {"Aj\xCC\x81", ALIGN_LEFT}, {"A j", ALIGN_RIGHT}, {"AB ex", ALIGN_LEFT},
};

// With its table, a font draws j and g left of the pen, over the glyph
// before them, as far as the text reaches (a glyph at the start stays where
// it is); a mark goes over the middle of the glyph as drawn. The same font
// without the table draws every glyph from the pen, as fonts always did.
TEST_F(OverhangTest, TableDrawsGlyphsLeftOfThePenAFileWithoutItFromThePen)
{
	ASSERT_NO_FATAL_FAILURE(loadWith(fonttest::overhangTable(kOverhangs, glyphs().size())));
	for (const Line &line : kLines) {
		SCOPED_TRACE(line.text);
		EXPECT_EQ(picture(draw(&font, line.text, line.align)),
		          picture(byCharacters(line.text, kOverhangs, line.align)));
		EXPECT_EQ(picture(draw(&plain, line.text, line.align)),
		          picture(byCharacters(line.text, {}, line.align)));
		// The width is the advances, the table or not.
		EXPECT_EQ(FMUC_GetStringWidth(line.text, &font),
		          FMUC_GetStringWidth(line.text, &plain));
	}
	// Texts without those glyphs draw the same pixels either way.
	EXPECT_EQ(picture(draw(&font, "AB ex")), picture(draw(&plain, "AB ex")));
	EXPECT_EQ(logText(), "");
}

// What the end of a file holds is taken as a table only as the builder
// writes one; otherwise the font draws as a file without it, and a trailer
// that names itself one but is not right says so in the log.
TEST_F(OverhangTest, EndOfAFileNotWrittenAsATableIsNone)
{
	const size_t n = glyphs().size();
	std::string good = fonttest::overhangTable(kOverhangs, n);
	std::string reserved = good;
	reserved[6] = 1; // the half after g's columns
	std::string wrongMagic = good;
	wrongMagic.back() = 'X';
	struct Case {
		const char *what;
		std::string table;
		bool logged;
	} cases[] = {
	        {"magic", wrongMagic, false},
	        {"glyph count", fonttest::overhangTable(kOverhangs, n + 1), true},
	        {"a byte before it", std::string(1, '\0') + good, true},
	        {"an entry missing", good.substr(8), true},
	        {"code points falling", fonttest::overhangTable({{'j', 1}, {'g', 2}}, n), true},
	        {"no columns", fonttest::overhangTable({{'j', 0}}, n), true},
	        {"reserved half", reserved, true},
	        {"as wide as the glyph", fonttest::overhangTable({{'j', 4}}, n), false},
	        {"shorter than a trailer", good.substr(good.size() - 15), false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		size_t logged = logText().size();
		ASSERT_NO_FATAL_FAILURE(loadWith(c.table));
		EXPECT_EQ(picture(draw(&font, "A j")), picture(byCharacters("A j", {})));
		std::string log = logText().substr(logged);
		EXPECT_EQ(log.find("has a damaged overhang table") != std::string::npos, c.logged)
		        << log;
	}
}

// A table that a glyph's bitmap covers is that bitmap: the glyph draws from
// it, from the pen.
TEST_F(OverhangTest, BitmapOverATableIsABitmap)
{
	std::vector<Glyph> g = glyphs();
	std::string table = fonttest::overhangTable(kOverhangs, g.size());
	std::string bytes = fonttest::ufnt(g) + table;
	// The last glyph (j, 4 x 5) has the last 20 bytes, the table's end.
	uint32_t offset = uint32_t(bytes.size() - 20);
	std::memcpy(&bytes[8 + 12 * (g.size() - 1) + 4], &offset, 4);
	install("test.ufnt", bytes);
	ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &font), 1);
	GlyphCacheEntry *j = FMUC_GetGlyphData(&font, "j", nullptr);
	ASSERT_NE(j, nullptr);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(j->bitmap), 20), bytes.substr(offset));
	EXPECT_EQ(picture(draw(&font, "A j")), picture(byCharacters("A j", {}, ALIGN_LEFT, &font)));
	EXPECT_EQ(logText(), "");
}

// A row's text changed in a few glyphs is drawn again in those glyphs'
// columns only; a glyph drawn left of its pen takes the one before it along,
// changed or not, so that its hook is neither cut nor left behind.
TEST_F(OverhangTest, ChangedGlyphsDrawAsTheWholeText)
{
	ASSERT_NO_FATAL_FAILURE(loadWith(fonttest::overhangTable(kOverhangs, glyphs().size())));
	const char *const changes[][2] = {
	        {"A A", "A j"},     {"A j", "A A"},   {"AA j", "AB j"},
	        {"AB jA", "AB jB"}, {"A gA", "A jA"}, {"BAj", "BBj"},
	        {"j", "A"},         {"A mj", "A  j"}, {"A  j", "A mj"},
	};
	auto under = [](const PixelBox *box) -> dword * {
		auto *p = static_cast<dword *>(
		        TAP_MemAlloc(dword(box->width * box->height * sizeof(dword))));
		for (int i = 0; p && i < box->width * box->height; i++)
			p[i] = kBackground;
		return p;
	};
	for (const auto &change : changes) {
		SCOPED_TRACE(std::string(change[0]) + " -> " + change[1]);
		draw(&font, change[0]);
		ASSERT_EQ(FMUC_PutChangedGlyphs(rgn, kX, kY, kLimit, change[0], change[1], kInk,
		                                &font, under),
		          1);
		std::string changed = picture(sim::region(rgn)->px);
		EXPECT_EQ(changed, picture(draw(&font, change[1])));
	}
}

} // namespace
