// A paint draws only what changed since the last one, yet the region holds
// at every paint, and the screen at every sync, exactly what a paint of every
// part draws: random keys and edits are played twice, the second time with
// OSDMenuInvalidate before every step, and the two runs must agree pixel for
// pixel. A text left out by a failing allocation or file read is drawn by the
// next paint.
#include <cstring>
#include <functional>
#include <random>
#include <string_view>

#include "fixture.h"

namespace
{

using Repaint = MenuRealFontTest;

// What the host drew: pixels written by the drawing calls, and the paints of
// every part (each starts with the background over the whole region).
struct Drawn {
	long pixels = 0, wholePaints = 0;
};
Drawn drawn;

int (*realFill)(word, dword, dword, dword, dword, dword);
int (*realBox)(word, dword, dword, dword, dword, dword, dword, dword);
int (*realRect)(word, dword, dword, dword, dword, dword, dword);
int (*realPutGd)(word, int, int, const TapImage *, int);
int (*realCopy)(word, word, dword, dword, dword, dword, dword, dword, int);
void (*realRestore)(word, dword, dword, dword, dword, void *);

// Counts what the host draws while it lives.
struct CountDrawing {
	CountDrawing()
	{
		drawn = Drawn();
		realFill = TAP_Osd_FillBox;
		realBox = TAP_Osd_Draw3dBoxFill;
		realRect = TAP_Osd_DrawRectangle;
		realPutGd = TAP_Osd_PutGd;
		realCopy = TAP_Osd_Copy;
		realRestore = TAP_Osd_RestoreBox;
		TAP_Osd_FillBox = [](word r, dword x, dword y, dword w, dword h, dword c) {
			drawn.pixels += long(w) * h;
			return realFill(r, x, y, w, h, c);
		};
		TAP_Osd_Draw3dBoxFill = [](word r, dword x, dword y, dword w, dword h, dword c1,
		                           dword c2, dword f) {
			drawn.pixels += long(w) * h;
			drawn.wholePaints += w == 720 && h == 576;
			return realBox(r, x, y, w, h, c1, c2, f);
		};
		TAP_Osd_DrawRectangle = [](word r, dword x, dword y, dword w, dword h, dword t,
		                           dword c) {
			drawn.pixels += long(w) * h;
			return realRect(r, x, y, w, h, t, c);
		};
		TAP_Osd_PutGd = [](word r, int x, int y, const TapImage *gd, int sprite) {
			drawn.pixels += gd ? long(gd->width) * gd->height : 0;
			return realPutGd(r, x, y, gd, sprite);
		};
		TAP_Osd_Copy = [](word s, word d, dword x, dword y, dword w, dword h, dword dx,
		                  dword dy, int sprite) {
			drawn.pixels += long(w) * h;
			return realCopy(s, d, x, y, w, h, dx, dy, sprite);
		};
		TAP_Osd_RestoreBox = [](word r, dword x, dword y, dword w, dword h, void *data) {
			drawn.pixels += long(w) * h;
			realRestore(r, x, y, w, h, data);
		};
	}
	~CountDrawing()
	{
		TAP_Osd_FillBox = realFill;
		TAP_Osd_Draw3dBoxFill = realBox;
		TAP_Osd_DrawRectangle = realRect;
		TAP_Osd_PutGd = realPutGd;
		TAP_Osd_Copy = realCopy;
		TAP_Osd_RestoreBox = realRestore;
	}
};

MenuRecord &menu()
{
	return Menu[CurrentMenuLevel];
}

// A UFNT font of the printable ASCII characters, 6 lines high but for W,
// which is tall lines high, with ink at the bottom: on a row it reaches into
// the row below.
std::string tallFont(int tall)
{
	const int first = 0x20, last = 0x7E, n = last - first + 1, w = 5;
	std::string s = "UFNT", bitmaps;
	menutest::put32(s, n);
	for (int cp = first; cp <= last; cp++) {
		int h = cp == 'W' ? tall : 6;
		menutest::put32(s, cp);
		menutest::put32(s, uint32_t(8 + 12 * n + bitmaps.size()));
		menutest::put16(s, w);
		menutest::put16(s, h);
		std::string glyph(size_t(w) * h, '\0');
		for (int i = (h - 4) * w; i < h * w; i++)
			glyph[size_t(i)] = char(cp * 7 + i);
		bitmaps += glyph;
	}
	return s + bitmaps;
}

const char *const kTexts[] = {
        "",
        "v",
        "October",
        "November",
        "Sun 2026-10-25 03:00",
        "Sonntag, 29. März 2026 02:00",
        "\xC3\xA9t\xC3\xA9 e\xCC\x81",
        "Ω≈ç√ ∫µ",
        "a very long value text that runs past the right end of its column into the arrow",
        "W W W W W W W W W W W W W W W W W W W W W W W W W W W W W W W W",
        "\x05Gr\xFC\xDF"
        "e",
        "12",
        "line\nbreak",
};

// One random step of keys and edits of the menu (and of the message box
// over it); every step that paints ends in OSDMenuUpdate or a key.
int step(std::mt19937 &rng, FontRecord *tall)
{
	auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
	auto text = [&]() { return kTexts[pick(int(sizeof kTexts / sizeof *kTexts))]; };
	MenuRecord &m = menu();
	int k = m.itemCount ? pick(m.itemCount) : 0;
	int noSync = pick(6) == 0;
	static const dword keys[] = {RKEY_Up,     RKEY_Down,     RKEY_Left, RKEY_Right,
	                             RKEY_PageUp, RKEY_PageDown, RKEY_Ok};
	word event = EVT_KEY;
	int op = pick(20);
	dword key;

	switch (op) {
	case 0:
	case 1:
	case 2:
	case 3:
	case 4:
		key = keys[pick(int(sizeof keys / sizeof *keys))];
		OSDMenuEvent(&event, &key, 0);
		if (key == RKEY_Left || key == RKEY_Right) {
			// The application steps the value under the cursor.
			OSDMenuItemModifyValue(m.currentItem, text());
			OSDMenuUpdate(noSync);
		}
		return op;
	case 5:
	case 6:
	case 7:
		OSDMenuItemModifyValue(k, text());
		if (pick(2) && m.itemCount)
			OSDMenuItemModifyValue(pick(m.itemCount), text());
		break;
	case 8:
		if (m.itemCount)
			std::strncpy(m.items[k].name, text(), sizeof m.items[k].name - 1);
		break;
	case 9:
		if (m.itemCount) {
			m.items[k].selectable ^= pick(2);
			m.items[k].valueArrows ^= pick(2);
		}
		break;
	case 10:
		m.currentItem = pick(m.itemCount + 2) - 1;
		break;
	case 11:
		OSDMenuItemAdd(text()[0] ? text() : "new", text(), pick(2), pick(2), 0);
		break;
	case 12:
		std::strcpy(pick(2) ? m.title : m.subtitle, pick(2) ? "Chronavel" : text());
		break;
	case 13:
		OSDMenuButtonAdd(2, 17 + pick(30), text());
		break;
	case 14: {
		int option = pick(4);
		if (option == 0)
			m.numberedItems ^= 1;
		else if (option == 1)
			m.hasValueColumn ^= 1;
		else
			m.valueColumnX = pick(4) ? 350 : 20 + pick(700);
		break;
	}
	case 15: {
		// Mostly back to the slot's own font: another one holds for a while.
		FontRecord **slot[] = {&m.titleFont, &m.numberFont, &m.nameFont, &m.valueFont};
		FontRecord *others[] = {tall, &OSDMenuFont_20, &OSDMenuFont_20B};
		int which = pick(4), other = pick(6);
		*slot[which] = other < 3 ? others[other]
		               : which   ? &OSDMenuFont_14
		                         : &OSDMenuFont_20;
		break;
	}
	case 16:
		if (OSDMenuMessageBoxIsVisible()) {
			OSDMenuMessageBoxDestroy();
			return op;
		}
		OSDMenuMessageBoxInitialize("Chronavel", text());
		OSDMenuMessageBoxButtonAdd("Yes");
		OSDMenuMessageBoxButtonAdd("No");
		OSDMenuMessageBoxShow();
		return op;
	case 17:
		// Someone else draws into the menu's region, and says so.
		TAP_Osd_FillBox(OSDRgn, pick(520), pick(476), 1 + pick(200), 1 + pick(100),
		                0xFF000000 | rng());
		OSDMenuInvalidate();
		break;
	default:
		break;
	}
	OSDMenuUpdate(noSync);
	return op;
}

// Pixels kept as a digest: a run has hundreds of steps.
size_t digest(const std::vector<uint32_t> &px)
{
	return std::hash<std::string_view>()(
	        std::string_view(reinterpret_cast<const char *>(px.data()), px.size() * 4));
}

struct Frame {
	int op, syncs;
	size_t screen, region;
};

// The region and screen after every step of a run; with whole, every paint
// paints every part.
std::vector<Frame> play(unsigned seed, int steps, bool whole, FontRecord *tall)
{
	std::mt19937 rng(seed);
	std::vector<Frame> frames;
	int syncs = sim::syncCount();
	OSDMenuInitialize(1, 1, 1, "Chronavel", "Configure DST.INI");
	for (int i = 0; i < 14; i++)
		OSDMenuItemAdd(kTexts[i % 5 + 1], kTexts[(i * 3) % 12], i % 4 != 1, i % 3 != 0, 0);
	OSDMenuButtonAdd(2, 17, "Exit");
	OSDMenuButtonAdd(2, 38, "Save");
	if (whole)
		OSDMenuInvalidate();
	OSDMenuUpdate(0);
	for (int i = 0; i < steps; i++) {
		if (whole)
			OSDMenuInvalidate();
		int op = step(rng, tall);
		const sim::Region *r = sim::region(OSDRgn);
		frames.push_back({op, sim::syncCount() - syncs, digest(sim::screen()),
		                  r ? digest(r->px) : 0});
	}
	OSDMenuMessageBoxDestroy();
	OSDMenuDestroy();
	return frames;
}

TEST_F(Repaint, RandomKeysAndEditsShowWhatAWholePaintShows)
{
	ASSERT_TRUE(menutest::writeFile(disk.fonts() / "Tall.ufnt", tallFont(40)));
	FontRecord tall;
	ASSERT_EQ(FMUC_LoadFontFile("Tall.ufnt", &tall), 1);
	long pixels[2] = {0, 0}, wholePaints = 0, steps = 0;
	for (unsigned seed : {1u, 2u, 3u, 4u}) {
		SCOPED_TRACE(seed);
		std::vector<Frame> runs[2];
		for (int whole = 0; whole < 2; whole++) {
			CountDrawing counting;
			runs[whole] = play(seed, 250, whole, &tall);
			pixels[whole] += drawn.pixels;
			if (!whole)
				wholePaints += drawn.wholePaints;
		}
		ASSERT_EQ(runs[0].size(), runs[1].size());
		steps += long(runs[0].size());
		for (size_t i = 0; i < runs[0].size(); i++) {
			SCOPED_TRACE("step " + std::to_string(i) + ", kind " +
			             std::to_string(runs[0][i].op));
			ASSERT_EQ(runs[0][i].syncs, runs[1][i].syncs);
			ASSERT_EQ(runs[0][i].region, runs[1][i].region) << "the region";
			ASSERT_EQ(runs[0][i].screen, runs[1][i].screen) << "the screen";
		}
	}
	FMUC_FreeFontFile(&tall);
	// The runs must have drawn parts alone for the comparison to hold them.
	EXPECT_LT(wholePaints, steps / 2);
	EXPECT_LT(pixels[0], pixels[1]);
}

TEST_F(Repaint, AnUnchangedMenuDrawsNothingAndAValueItsTextOnly)
{
	build(std::string(14, 'S'), true, true);
	menu().currentItem = 5;
	OSDMenuUpdate(0);
	std::vector<uint32_t> before = menuRegion()->px;
	int syncs = sim::syncCount();
	{
		CountDrawing counting;
		OSDMenuUpdate(0);
		EXPECT_EQ(drawn.pixels, 0);
	}
	EXPECT_EQ(sim::syncCount(), syncs + 1) << "every update still shows the menu";
	EXPECT_EQ(sim::screen(), before);
	{
		CountDrawing counting;
		OSDMenuItemModifyValue(5, "November");
		OSDMenuUpdate(0);
		EXPECT_GT(drawn.pixels, 0);
		EXPECT_LT(drawn.pixels, 4000) << "the old and new value text";
		EXPECT_EQ(drawn.wholePaints, 0);
	}
	std::vector<uint32_t> partial = menuRegion()->px;
	OSDMenuInvalidate();
	OSDMenuUpdate(0);
	EXPECT_TRUE(menuRegion()->px == partial);
}

// A new value whose glyphs reach into the cursor row below it: the bar
// there covers them in a paint of every part.
TEST_F(Repaint, AValueReachingIntoTheNextRow)
{
	ASSERT_TRUE(menutest::writeFile(disk.fonts() / "Tall.ufnt", tallFont(40)));
	FontRecord tall;
	ASSERT_EQ(FMUC_LoadFontFile("Tall.ufnt", &tall), 1);
	build(std::string(14, 'S'), true, true);
	menu().valueFont = &tall;
	menu().currentItem = 3;
	OSDMenuUpdate(0);
	OSDMenuItemModifyValue(2, "vWv");
	OSDMenuUpdate(0);
	std::vector<uint32_t> shown = sim::screen();
	OSDMenuInvalidate();
	OSDMenuUpdate(0);
	EXPECT_TRUE(sim::screen() == shown);
	OSDMenuDestroy();
	FMUC_FreeFontFile(&tall);
}

// The pixels in which the region differs from a paint of every part of the
// same menu (which the region then holds).
long differsFromWhole()
{
	std::vector<uint32_t> shown = sim::region(OSDRgn)->px;
	OSDMenuInvalidate();
	OSDMenuUpdate(0);
	const std::vector<uint32_t> &whole = sim::region(OSDRgn)->px;
	long n = 0;
	for (size_t i = 0; i < shown.size() && i < whole.size(); i++)
		n += shown[i] != whole[i];
	return n;
}

void pressKey(dword key)
{
	word event = EVT_KEY;
	OSDMenuEvent(&event, &key, 0);
}

// Menus at the edges of what a repaint may draw on its own: each paints,
// changes one thing and paints again, and must then show what a paint of
// every part shows. A repaint moved by one pixel or column at the edge gets
// each of them wrong.
TEST_F(Repaint, AtTheEdgesOfTheRowsTheRegionIsAsAWholePaint)
{
	ASSERT_TRUE(menutest::writeFile(disk.fonts() / "Tall32.ufnt", tallFont(32)));
	ASSERT_TRUE(menutest::writeFile(disk.fonts() / "Tall59.ufnt", tallFont(59)));
	FontRecord tall32, tall59;
	ASSERT_EQ(FMUC_LoadFontFile("Tall32.ufnt", &tall32), 1);
	ASSERT_EQ(FMUC_LoadFontFile("Tall59.ufnt", &tall59), 1);
	static FontRecord *t32, *t59;
	t32 = &tall32;
	t59 = &tall59;
	struct Edge {
		const char *what;
		void (*before)();
		void (*change)();
	} edges[] = {
	        // Numbers, arrows and the value column on the list's left edge:
	        // the left arrow and the value lie over the numbers and names.
	        {"value column at the list's left edge, Down at the bottom row",
	         [] {
		         menu().valueColumnX = OSD_LIST_X;
		         menu().currentItem = MENU_ROWS - 1;
	         },
	         [] { pressKey(RKEY_Down); }},
	        // The last line of a 32-pixel glyph lies on the first line of the
	        // cursor bar below, which a paint of every part draws over it.
	        {"a 32-pixel glyph over the cursor row",
	         [] {
		         menu().valueFont = t32;
		         menu().currentItem = 3;
	         },
	         [] { OSDMenuItemModifyValue(2, "vWv"); }},
	        // The title's last line lies on the list's first, which the bar of
	        // row 0 covers and the row without it leaves as it is.
	        {"a 59-pixel title glyph, the cursor leaving row 0",
	         [] {
		         menu().titleFont = t59;
		         std::strcpy(menu().title, "W Chronavel W");
		         menu().currentItem = 0;
	         },
	         [] { pressKey(RKEY_Down); }},
	};
	for (const Edge &e : edges) {
		SCOPED_TRACE(e.what);
		build(std::string(14, 'S'), true, true);
		e.before();
		OSDMenuUpdate(0);
		e.change();
		OSDMenuUpdate(0);
		EXPECT_EQ(differsFromWhole(), 0);
		OSDMenuDestroy();
	}
	FMUC_FreeFontFile(&tall32);
	FMUC_FreeFontFile(&tall59);
}

// A changed value draws only the glyphs that changed: the same glyphs at
// the same places are left as they are. Texts that share a start, an end of
// the same width, or neither; marks, which may reach over the glyph before
// them; values on the cursor bar (whose lines differ in colour) and on the
// list's fill.
TEST_F(Repaint, AChangedValueDrawsTheGlyphsThatChanged)
{
	const char *const pairs[][2] = {
	        {"Sun 2026-10-25 03:00", "Sun 2026-10-26 03:00"},
	        {"5 Oct 2025 02:00", "2 Nov 2025 02:00"},
	        {"October", "Octobers"},
	        {"12", "21"},
	        {"e\xCC\x81te\xCC\x81", "e\xCC\x81ta\xCC\x81"},
	        {"abc", "abc\xCC\x81"},
	        {"W", "\xC3\xA9t\xC3\xA9"},
	        {"\x05Gr\xFC\xDF"
	         "e",
	         "\x05Gr\xFC\xDF"
	         "en"},
	        {"a very long value text that runs past the right end of its column", "short"},
	};
	for (int cursor = 0; cursor < 2; cursor++)
		for (const auto &pair : pairs) {
			SCOPED_TRACE(std::string(pair[0]) + " -> " + pair[1] +
			             (cursor ? " on the bar" : " on the fill"));
			build(std::string(14, 'S'), true, true);
			menu().currentItem = cursor ? 4 : 5;
			OSDMenuItemModifyValue(4, pair[0]);
			OSDMenuUpdate(0);
			long pixels;
			{
				CountDrawing counting;
				OSDMenuItemModifyValue(4, pair[1]);
				OSDMenuUpdate(0);
				pixels = drawn.pixels;
			}
			EXPECT_EQ(differsFromWhole(), 0);
			EXPECT_GT(pixels, 0);
			OSDMenuDestroy();
		}
}

// A font freed and another loaded into the same record gets the same file
// handle and blocks back: the texts that did not change are drawn in it too.
TEST_F(Repaint, AnotherFontLoadedIntoTheSameRecord)
{
	build(std::string(14, 'S'), true, true);
	OSDMenuUpdate(0);
	FMUC_FreeFontFile(&OSDMenuFont_14);
	ASSERT_EQ(FMUC_LoadFontFile("Calibri_16.ufnt", &OSDMenuFont_14), 1);
	FMUC_GetStringWidth("x", &OSDMenuFont_14);
	OSDMenuItemModifyValue(4, "November");
	OSDMenuUpdate(0);
	EXPECT_EQ(differsFromWhole(), 0);
	OSDMenuDestroy();
	// The slot's own font back for the fixture's end.
	FMUC_FreeFontFile(&OSDMenuFont_14);
	ASSERT_EQ(FMUC_LoadFontFile("Calibri_14.ufnt", &OSDMenuFont_14), 1);
}

// Each allocation and each glyph read of a paint that draws new texts fails
// in turn; the text it leaves out is drawn by the next paint.
TEST_F(Repaint, ATextLeftOutByAFailureIsDrawnByTheNextPaint)
{
	struct Failing {
		const char *what;
		void (*arm)(int nth);
		long (*calls)();
	} failing[] = {{"allocation", [](int n) { sim::failAlloc(n); },
	                [] { return sim::mem().allocCalls; }},
	               {"glyph read", [](int n) { sim::failFileOp(sim::FileOp::Read, n); },
	                [] { return long(sim::fileOpCalls(sim::FileOp::Read)); }}};
	for (const Failing &f : failing) {
		for (int nth = 1;; nth++) {
			SCOPED_TRACE(std::string(f.what) + " " + std::to_string(nth));
			build(std::string(14, 'S'), true, true);
			menu().currentItem = 3;
			OSDMenuUpdate(0);
			// Characters no text drew yet: their glyphs are read now.
			OSDMenuItemModifyValue(3, "\xC3\x85ngstr\xC3\xB6m \xC3\x86\xC3\x98");
			OSDMenuItemModifyValue(2, "Zw\xC3\xB6lf Qu\xC3\xA4ler");
			long calls = f.calls();
			f.arm(nth);
			OSDMenuUpdate(0);
			f.arm(0);
			bool failed = f.calls() - calls >= nth;
			OSDMenuUpdate(0);
			std::vector<uint32_t> next = menuRegion()->px;
			OSDMenuInvalidate();
			OSDMenuUpdate(0);
			EXPECT_TRUE(menuRegion()->px == next);
			OSDMenuDestroy();
			if (!failed)
				break;
		}
	}
}

// What the message box puts back when it closes is the menu as it was when
// the box opened; a paint while the box was shown changed the region below.
TEST_F(Repaint, TheMessageBoxClosingOverAChangedMenu)
{
	build(std::string(14, 'S'), true, true);
	OSDMenuUpdate(0);
	OSDMenuMessageBoxInitialize("Chronavel", "Exit?");
	OSDMenuMessageBoxButtonAdd("Yes");
	OSDMenuMessageBoxShow();
	for (int k = 0; k < 14; k++)
		OSDMenuItemModifyValue(k, "changed under the box");
	OSDMenuUpdate(0);
	OSDMenuMessageBoxDestroy();
	OSDMenuUpdate(0);
	std::vector<uint32_t> shown = sim::screen();
	OSDMenuInvalidate();
	OSDMenuUpdate(0);
	EXPECT_TRUE(sim::screen() == shown);
}

} // namespace
