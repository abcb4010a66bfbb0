// gallery: one sheet of everything the utility layer draws, drawn by the
// layer's own code in the simulated receiver: the seven standard fonts with
// accents, Greek and Cyrillic; alignment, fitting, marks and converted 8-bit
// text; every built-in picture; the message window over the plug-in's menu.
//
//   gallery OUT.png [PLUGIN]
//
// Screens of 720 x 576, two side by side. With PLUGIN (the built
// Chronavel.tap) the message window is shown over the plug-in's menu, and two
// more screens show the plug-in driven by keys.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../app/chronavel.h"
#include "sim.h"
#include "wyvex_private.h"

// The layer names the plug-in in its message window: the tool draws it as
// the plug-in of this version does.
extern "C" const char __tap_program_name__[64] = PROGRAM_NAME;

namespace
{

constexpr int kW = sim::kScreenW, kH = sim::kScreenH;
constexpr uint32_t kPage = 0xFF101010, kPanel = 0xFF1E1E1E, kText = 0xFFE6E6FA, kWhite = 0xFFFFFFFF,
                   kGrey = 0xFF808080, kHeading = 0xFFE89211, kGuide = 0xFF3C5A78;

// The font records start empty; main loads all of them before the first page is drawn and frees
// them after the last.
struct Slot {
	const char *file, *label;
	FontRecord font;
};
Slot slots[] = {
        {"Calibri_10.ufnt", "10", {}},   {"Calibri_12.ufnt", "12", {}},
        {"Calibri_14.ufnt", "14", {}},   {"Calibri_16.ufnt", "16", {}},
        {"Calibri_18.ufnt", "18", {}},   {"Calibri_20.ufnt", "20", {}},
        {"Calibri_20B.ufnt", "20B", {}},
};
// These names are bound by position, so reordering the table changes the fonts of every page: 0 is
// the 10 slot, 2 the 14 and 6 the bold 20.
FontRecord &small = slots[0].font, &body = slots[2].font, &heading = slots[6].font;

// limit is the x where the text must end, not a width: x 150 with limit 570 leaves 420 pixels.
void text(word rgn, int x, int y, int limit, const char *s, uint32_t color, FontRecord &font,
          byte fit = FIT_ELLIPSIS, byte align = ALIGN_LEFT)
{
	FMUC_PutStringAA(rgn, dword(x), dword(y), dword(limit), s, color, &font, fit, align);
}

// The height of a capital H stands for the line height, and the pages space their rows by it.
int cell(FontRecord &font)
{
	return int(FMUC_GetStringHeight("H", &font));
}

// A fresh full-screen region of the page colour.
word page()
{
	// The caller owns the region and has to delete it; main does so once the pixels are copied.
	word rgn = word(TAP_Osd_Create(0, 0, kW, kH, 0, 0));
	TAP_Osd_FillBox(rgn, 0, 0, kW, kH, kPage);
	return rgn;
}

void title(word rgn, const char *s)
{
	text(rgn, 20, 10, 700, s, kHeading, heading);
	TAP_Osd_FillBox(rgn, 20, 46, 680, 1, kGrey);
}

// The letters of Latin-1, Latin Extended-A, Greek and Cyrillic, as many
// lines as they take.
void repertoire(word rgn, int y, FontRecord &font)
{
	const dword ranges[][2] = {{0xC0, 0x17F}, {0x386, 0x3CE}, {0x401, 0x45F}};
	std::string line;
	const int h = cell(font) + 1;
	for (auto &r : ranges)
		for (dword cp = r[0]; cp <= r[1]; cp++) {
			char utf8[5] = {};
			UTF32ToUTF8(cp, utf8, nullptr);
			// The width is measured with the next character already added, so the line is drawn
			// and emptied before that character would take it past 680 pixels. The character then
			// opens the next line.
			if (FMUC_GetStringWidth((line + utf8).c_str(), &font) > 680) {
				text(rgn, 20, y, 710, line.c_str(), kText, font, FIT_CUT);
				line.clear();
				y += h;
			}
			line += utf8;
		}
	// The loop draws a line only when the next character overflows it, so the last, partly filled
	// one is still waiting here.
	text(rgn, 20, y, 710, line.c_str(), kText, font, FIT_CUT);
}

void fontsPage(word rgn)
{
	title(rgn, "The seven UFNT fonts");
	const char *latin = "Ærøskøbing · Zażółć gęślą jaźń · „Déjà vu“ «fête» ‘Œuvre’ – 12,50 € …";
	const char *other = "Ελληνικά Καλημέρα · Кириллица Съешь ещё · e\xCC\x81 a\xCC\x88 "
	                    "o\xCC\x82 n\xCC\x83 c\xCC\xA7";
	int y = 56;
	for (Slot &s : slots) {
		int h = cell(s.font);
		char label[32];
		std::snprintf(label, sizeof label, "%s  cell %d", s.label, h);
		// The small label is centred on the height of the sample line: half of what the cell
		// exceeds its own height by is added to y.
		text(rgn, 20, y + (h - cell(small)) / 2, 90, label, kGrey, small);
		text(rgn, 90, y, 710, latin, kText, s.font);
		text(rgn, 90, y + h + 1, 710, other, kText, s.font);
		// Two lines of height h with one row between them, then seven rows of space before the
		// next font.
		y += 2 * h + 8;
	}
	repertoire(rgn, y + 4, slots[1].font);
}

// A span from x to limit with its edges marked.
void span(word rgn, int x, int y, int limit, int h)
{
	TAP_Osd_FillBox(rgn, dword(x), dword(y), dword(limit - x), dword(h), kPanel);
	// The guides stand just outside the span, at x - 1 and at limit, so text that keeps to its
	// span never touches them.
	TAP_Osd_FillBox(rgn, dword(x - 1), dword(y), 1, dword(h), kGuide);
	TAP_Osd_FillBox(rgn, dword(limit), dword(y), 1, dword(h), kGuide);
}

void cursorBar(word rgn, int x, int y, int w)
{
	// The tile is 100 pixels wide and is not clipped here, so w should be a multiple of 100: 600
	// takes six tiles, while 250 would cover 300 pixels.
	for (int t = 0; t < w; t += 100)
		TAP_Osd_PutGd(rgn, x + t, y, &_SelectionBar_Blue_100x34_Gd, 0);
}

void layoutPage(word rgn)
{
	title(rgn, "Alignment, fitting, marks");
	const int h = cell(body) + 2;
	int y = 58;
	const char *aligned[] = {"Left aligned", "Centred", "Right aligned"};
	// The loop value also indexes aligned[] and chooses the label, so this relies on the align
	// constants running 0, 1, 2 in the order of the texts.
	for (byte a = ALIGN_LEFT; a <= ALIGN_RIGHT; a++, y += h + 4) {
		span(rgn, 150, y, 570, h);
		text(rgn, 20, y, 140,
		     a == 0   ? "align 0"
		     : a == 1 ? "align 1"
		              : "align 2",
		     kGrey, small);
		text(rgn, 150, y, 570, aligned[a], kWhite, body, FIT_CUT, a);
	}
	y += 8;
	const char *longText = "A text that is far too long for the span it is given";
	struct Fit {
		const char *label;
		byte fit, align;
	} fits[] = {{"cut", FIT_CUT, ALIGN_LEFT},
	            {"ellipsis", FIT_ELLIPSIS, ALIGN_LEFT},
	            {"ellipsis, right", FIT_ELLIPSIS, ALIGN_RIGHT}};
	for (const Fit &f : fits) {
		span(rgn, 150, y, 420, h);
		text(rgn, 20, y, 140, f.label, kGrey, small);
		text(rgn, 150, y, 420, longText, kWhite, body, f.fit, f.align);
		y += h + 4;
	}
	y += 8;
	text(rgn, 20, y, 140, "marks", kGrey, small);
	text(rgn, 150, y, 700,
	     "e\xCC\x81 a\xCC\x80 u\xCC\x88 o\xCC\x82 n\xCC\x83 c\xCC\xA7 s\xCC\x8C a\xCC\x8A "
	     "o\xCC\x8B e\xCC\xA8",
	     kWhite, body);
	y += h + 4;
	text(rgn, 20, y, 140, "8-bit text", kGrey, small);
	// ISO 8859-9 bytes without a table selector: converted before drawing.
	text(rgn, 150, y, 700,
	     "\xC7ok g\xFCzel \xFC\xE7 \xFE\xF0\xFD \xB7 \xE9t\xE9 \xE0 Gen\xE8ve", kWhite, body);
	y += h + 4;
	text(rgn, 20, y, 140, "line feed", kGrey, small);
	text(rgn, 150, y, 700, "one\nline", kWhite, body);
	y += h + 16;

	// The menu's row: text six rows below the top of the 34-row bar.
	text(rgn, 60, y - cell(small) - 2, 660, "the menu's cursor row and the row below", kGrey,
	     small);
	TAP_Osd_FillBox(rgn, 60, dword(y), 600, 34, kPanel);
	// The bar covers the whole 600 x 34 panel just filled, so it has to come before the texts and
	// arrows that lie on it.
	cursorBar(rgn, 60, y, 600);
	text(rgn, 71, y + 6, 100, "06", kWhite, body, FIT_CUT);
	text(rgn, 101, y + 6, 350, "Month", kWhite, body);
	TAP_Osd_PutGd(rgn, 370, y + 10, &_pfeil_l_Gd, 1);
	text(rgn, 395, y + 6, 645, "Oct", kWhite, body);
	TAP_Osd_PutGd(rgn, 640, y + 10, &_pfeil_r_Gd, 1);
	y += 37;
	// After the step of 37, y - 3 is the first row below the 34-row bar, so the two rows touch.
	TAP_Osd_FillBox(rgn, 60, dword(y - 3), 600, 34, kPanel);
	text(rgn, 71, y - 1, 100, "07", kWhite, body, FIT_CUT);
	text(rgn, 101, y - 1, 350, "Hour", kWhite, body);
	text(rgn, 395, y - 1, 645, "02", kWhite, body);
	y += 60;

	// The button bar: labels in the 12 slot at the top of their 20-row keys.
	text(rgn, 20, y + 3, 140, "buttons", kGrey, small);
	TAP_Osd_FillBox(rgn, 50, dword(y - 8), 614, 2, kGrey);
	struct Button {
		int icon;
		// Icon numbers count from 1, one more than the index in kIconNames: 17 is the exit key at
		// index 16.
		const char *label;
	} buttons[] = {{17, "Exit"},   {21, " /"}, {38, "Save"},
	               {37, "Reload"}, {31, "Ok"}, {50, "Up"}};
	int x = 150;
	for (const Button &b : buttons) {
		const TapImage *gd = OSDMenuGetIconPointer(b.icon);
		TAP_Osd_PutGd(rgn, x, y + 8, gd, 1);
		text(rgn, x + gd->width + 2, y + 8, 670, b.label, kText, slots[1].font, FIT_CUT);
		// Each button starts where the previous one ends: icon, 2 pixels, label, then 6 pixels of
		// space.
		x += gd->width + int(FMUC_GetStringWidth(b.label, &slots[1].font)) + 8;
	}
}

// Entry i names icon i + 1, so the order here must follow the numbering of OSDMenuGetIconPointer.
const char *const kIconNames[ARTWORK_ICON_COUNT] = {
        "0",         "1",    "2",         "3",        "4",       "5",      "6",        "7",
        "8",         "9",    "ar",        "audio",    "aux",     "blue",   "cut",      "down",
        "exit",      "fav",  "ffwd",      "filelist", "green",   "guide",  "info",     "jumpend",
        "jumpstart", "left", "list",      "m",        "menu",    "mute",   "ok",       "option",
        "pause",     "play", "progminus", "progplus", "recall",  "record", "red",      "right",
        "rwd",       "sat",  "select",    "sleep",    "step",    "stop",   "subtitle", "ttx",
        "tv_radio",  "up",   "vf",        "volminus", "volplus", "white",  "yellow",   "nouse",
};

void artworkPage(word rgn)
{
	title(rgn, "Built-in pictures");
	const int cols = 7, cw = 64, ch = 40, x0 = 16, y0 = 56;
	for (int i = 0; i < ARTWORK_ICON_COUNT; i++) {
		const TapImage *gd = OSDMenuGetIconPointer(i + 1);
		// Cells are filled row by row: i = 9 gives column 2 of row 1, at x 16 + 2 * 64 = 144 and y
		// 56 + 40 = 96.
		int x = x0 + (i % cols) * cw, y = y0 + (i / cols) * ch;
		if (gd)
			TAP_Osd_PutGd(rgn, x + (cw - gd->width) / 2, y + (20 - gd->height) / 2, gd,
			              1);
		char label[32];
		std::snprintf(label, sizeof label, "%s (%d)", kIconNames[i], i + 1);
		text(rgn, x, y + 21, x + cw - 2, label, kGrey, small, FIT_ELLIPSIS, ALIGN_CENTER);
	}
	const int x1 = x0 + cols * cw + 16;
	TAP_Osd_PutGd(rgn, x1, y0, &_ScrollBarVisible_Gd, 0);
	// The knob sits one column inside the track. Its top may lie 13 to 334 rows below the track's
	// top, so 13 + 160 shows it about halfway.
	TAP_Osd_PutGd(rgn, x1 + 1, y0 + 13 + 160, &_ScrollBarKnob_Gd, 0);
	TAP_Osd_PutGd(rgn, x1 + 30, y0, &_ScrollBarInvisible_Gd, 0);
	const int x2 = x1 + 66;
	TAP_Osd_PutGd(rgn, x2, y0, &_SelectionBar_Blue_100x34_Gd, 0);
	text(rgn, x2, y0 + 36, x2 + 100, "selection bar", kGrey, small, FIT_CUT, ALIGN_CENTER);
	TAP_Osd_PutGd(rgn, x2, y0 + 60, &_MessageBoxSelectedButtonBackground_Gd, 0);
	text(rgn, x2, y0 + 60 + 1, x2 + 100, "Yes", 0xFF282828, body, FIT_CUT, ALIGN_CENTER);
	text(rgn, x2, y0 + 87, x2 + 100, "button", kGrey, small, FIT_CUT, ALIGN_CENTER);
	TAP_Osd_PutGd(rgn, x2 + 30, y0 + 112, &_pfeil_l_Gd, 1);
	TAP_Osd_PutGd(rgn, x2 + 60, y0 + 112, &_pfeil_r_Gd, 1);
	text(rgn, x2, y0 + 129, x2 + 100, "value arrows", kGrey, small, FIT_CUT, ALIGN_CENTER);
	text(rgn, x1 - 10, y0 + 372, x1 + 56, "scroll bars", kGrey, small, FIT_CUT, ALIGN_CENTER);
	// The 56 icons fill eight rows and end at y 376; the 190-row box starts at 576 - 190 - 8 =
	// 378, just below them.
	const int bx = 16, by = kH - 190 - 8;
	TAP_Osd_PutGd(rgn, bx, by, &_InfoBox_Gd, 0);
	text(rgn, bx, by + 7, bx + 380, "message box", kHeading, body, FIT_CUT, ALIGN_CENTER);
}

// The screen while the message window waits for its delay.
std::vector<uint32_t> shownScreen;
void (*hostDelay)(dword);
// Put in place of TAP_Delay, it copies the screen before the real delay runs, while the window is
// still up. Several delays would leave the screen of the last one.
void keepScreen(dword ticks)
{
	shownScreen = sim::screen();
	hostDelay(ticks);
}

// A screen that was not captured stays an empty vector, which place() skips.
struct PluginScreens {
	std::vector<uint32_t> window, scrolled, question;
};

// The plug-in's menu with the layer's announcement of a missing font over it,
// then the plug-in driven by keys: the list scrolled to its end, and the exit
// question.
PluginScreens pluginScreens(const std::string &plugin)
{
	PluginScreens out;
	std::string error;
	// The steps run in order and stop at the first failure; a TAP_Main that returns anything but 1
	// counts as not running.
	bool running =
	        !plugin.empty() && sim::loadPlugin(plugin, nullptr, &error) && sim::callMain() == 1;
	if (!running && !plugin.empty())
		std::fprintf(stderr, "gallery: no menu behind the window: %s\n", error.c_str());
	if (running)
		sim::idle();
	hostDelay = TAP_Delay;
	// TAP_Delay is a replaceable pointer. It is swapped only around the font load, and must be
	// restored before the plug-in gets its keys, or later delays would overwrite the captured
	// window.
	TAP_Delay = keepScreen;
	FontRecord missing{};
	// No such font is expected on the demo disk: the failed load is what brings up the message
	// window.
	FMUC_LoadFontFile("Calibri_24.ufnt", &missing);
	TAP_Delay = hostDelay;
	out.window = shownScreen;
	if (running) {
		// Ten steps over the selectable lines reach the last one.
		for (int i = 0; i < 10; i++)
			sim::sendKey(RKEY_Down);
		out.scrolled = sim::screen();
		// The first Exit brings up the question, which has to be captured before the second Exit
		// is sent.
		sim::sendKey(RKEY_Exit);
		out.question = sim::screen();
		sim::sendKey(RKEY_Exit);
	}
	sim::unloadPlugin();
	return out;
}

void place(std::vector<uint32_t> &sheet, int sheetW, const std::vector<uint32_t> &px, int col,
           int row)
{
	// An empty px ends the loop at once and leaves the cell in the page colour. Otherwise column
	// 1, row 1 starts at x 720, y 576 of the sheet.
	for (int y = 0; y < kH && !px.empty(); y++)
		for (int x = 0; x < kW; x++)
			sheet[size_t(row * kH + y) * sheetW + size_t(col * kW + x)] =
			        px[size_t(y) * kW + x];
}

} // namespace

int main(int argc, char **argv)
{
	if (argc < 2 || argc > 3) {
		std::fprintf(stderr, "usage: gallery OUT.png [PLUGIN]\n");
		return 2;
	}
	std::string tmpl = std::filesystem::temp_directory_path() / "gallery-XXXXXX";
	// mkdtemp replaces the X characters inside tmpl itself, so from here on tmpl names the
	// directory that was created.
	if (!mkdtemp(tmpl.data())) {
		std::perror("gallery");
		return 1;
	}
	std::string error;
	sim::Config cfg;
	cfg.diskRoot = tmpl + "/disk";
	if (!sim::makeDemoDisk(cfg.diskRoot, &error)) {
		std::fprintf(stderr, "gallery: %s\n", error.c_str());
		return 1;
	}
	// The simulated receiver must have its disk before the fonts are loaded through the layer's
	// file calls.
	sim::reset(cfg);
	for (Slot &s : slots)
		if (!FMUC_LoadFontFile(s.file, &s.font)) {
			std::fprintf(stderr, "gallery: cannot load %s\n", s.file);
			return 1;
		}

	const int sheetW = 2 * kW, sheetH = 3 * kH;
	std::vector<uint32_t> sheet(size_t(sheetW) * sheetH, kPage);
	void (*pages[3])(word) = {fontsPage, layoutPage, artworkPage};
	for (int i = 0; i < 3; i++) {
		word rgn = page();
		pages[i](rgn);
		// Pages 0, 1 and 2 land at column and row (0,0), (1,0) and (0,1); the plug-in screens take
		// the other three cells. The pixels are copied before the region that owns them is
		// deleted.
		place(sheet, sheetW, sim::region(rgn)->px, i % 2, i / 2);
		TAP_Osd_Delete(rgn);
	}
	// Without PLUGIN the message window is still captured, over a screen with no menu.
	PluginScreens screens = pluginScreens(argc > 2 ? argv[2] : "");
	place(sheet, sheetW, screens.window, 1, 1);
	place(sheet, sheetW, screens.question, 0, 2);
	place(sheet, sheetW, screens.scrolled, 1, 2);
	for (Slot &s : slots)
		FMUC_FreeFontFile(&s.font);

	// Take back what the plug-in left open, as the firmware does when a TAP
	// ends, before its disk goes.
	sim::reset(cfg);
	std::error_code ec;
	// The error_code form does not throw, so a directory that cannot be removed does not stop the
	// sheet from being written.
	std::filesystem::remove_all(tmpl, ec);
	if (!sim::writePng(argv[1], sheet, sheetW, sheetH)) {
		std::fprintf(stderr, "gallery: cannot write %s\n", argv[1]);
		return 1;
	}
	std::printf("gallery: wrote %s\n", argv[1]);
	return 0;
}
