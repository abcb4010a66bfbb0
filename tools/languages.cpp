// languages: the plug-in's menu on receivers of each OSD language the
// language file serves, side by side at half size, with the language named
// under each screen. Drawn by the plug-in in the simulated receiver.
//
//   languages OUT.png PLUGIN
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
constexpr int kCellW = kW / 2, kCellH = kH / 2, kLabelH = 26, kGap = 8, kColumns = 6;
constexpr uint32_t kPage = 0xFF101010, kText = 0xFFE6E6FA, kGrey = 0xFF808080;

struct Language {
	int index;
	const char *name;
};
// Receiver language index and the language's own name. Arabic (5), Persian
// (14) and Thai (17) are missing: their receivers get the English menu.
const Language kLanguages[] = {
        {0, "English · en"},    {1, "Français · fr"}, {2, "Deutsch · de"},     {3, "Italiano · it"},
        {4, "Español · es"},    {6, "Ελληνικά · el"}, {7, "Türkçe · tr"},      {8, "Dansk · da"},
        {9, "Svenska · sv"},    {10, "Norsk · no"},   {11, "Nederlands · nl"}, {12, "Русский · ru"},
        {13, "Polski · pl"},    {15, "Suomi · fi"},   {16, "Slovenčina · sk"}, {18, "Čeština · cs"},
        {19, "Български · bg"},
};
constexpr int kCount = int(sizeof(kLanguages) / sizeof(kLanguages[0]));

// The screen after the first event, on a fresh receiver of that language.
bool menuScreen(sim::Config cfg, const std::string &plugin, int language,
                std::vector<uint32_t> *screen, std::string *error)
{
	cfg.language = language;
	sim::reset(cfg);
	if (!sim::loadPlugin(plugin, nullptr, error))
		return false;
	bool ok = sim::callMain() == 1;
	if (ok) {
		sim::idle();
		*screen = sim::screen();
	} else {
		*error = "TAP_Main did not stay resident";
	}
	sim::unloadPlugin();
	return ok;
}

// Each channel of a 2 x 2 block averaged into one pixel.
uint32_t average(const std::vector<uint32_t> &px, int x, int y)
{
	uint32_t out = 0xFF000000;
	for (int shift = 0; shift < 24; shift += 8) {
		uint32_t sum = 0;
		for (int j = 0; j < 2; j++)
			for (int i = 0; i < 2; i++)
				sum += (px[size_t(y + j) * kW + size_t(x + i)] >> shift) & 0xFF;
		out |= ((sum + 2) / 4) << shift;
	}
	return out;
}

void placeHalf(std::vector<uint32_t> &sheet, int sheetW, const std::vector<uint32_t> &px, int x0,
               int y0)
{
	for (int y = 0; y < kCellH; y++)
		for (int x = 0; x < kCellW; x++)
			sheet[size_t(y0 + y) * sheetW + size_t(x0 + x)] = average(px, 2 * x, 2 * y);
}

// A line of text in the 14 slot, centred in a strip of the sheet.
void label(std::vector<uint32_t> &sheet, int sheetW, int x0, int y0, int w, const char *text,
           uint32_t color, FontRecord *font)
{
	word rgn = word(TAP_Osd_Create(0, 0, dword(w), kLabelH, 0, OSD_FLAG_HIDDEN));
	TAP_Osd_FillBox(rgn, 0, 0, dword(w), kLabelH, kPage);
	FMUC_PutStringAA(rgn, 0, 3, dword(w), text, color, font, FIT_ELLIPSIS, ALIGN_CENTER);
	const sim::Region *r = sim::region(rgn);
	for (int y = 0; y < kLabelH; y++)
		for (int x = 0; x < w; x++)
			sheet[size_t(y0 + y) * sheetW + size_t(x0 + x)] = r->at(x, y);
	TAP_Osd_Delete(rgn);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: languages OUT.png PLUGIN\n");
		return 2;
	}
	std::string tmpl = std::filesystem::temp_directory_path() / "languages-XXXXXX";
	if (!mkdtemp(tmpl.data())) {
		std::perror("languages");
		return 1;
	}
	std::string error;
	sim::Config cfg;
	cfg.diskRoot = tmpl + "/disk";
	if (!sim::makeDemoDisk(cfg.diskRoot, &error)) {
		std::fprintf(stderr, "languages: %s\n", error.c_str());
		return 1;
	}

	const int rows = (kCount + kColumns - 1) / kColumns;
	const int sheetW = kColumns * kCellW + (kColumns + 1) * kGap;
	const int sheetH = rows * (kCellH + kLabelH) + (rows + 1) * kGap;
	std::vector<uint32_t> sheet(size_t(sheetW) * sheetH, kPage);
	auto cellX = [](int i) { return kGap + (i % kColumns) * (kCellW + kGap); };
	auto cellY = [](int i) { return kGap + (i / kColumns) * (kCellH + kLabelH + kGap); };

	for (int i = 0; i < kCount; i++) {
		std::vector<uint32_t> screen;
		if (!menuScreen(cfg, argv[2], kLanguages[i].index, &screen, &error)) {
			std::fprintf(stderr, "languages: %s: %s\n", kLanguages[i].name,
			             error.c_str());
			return 1;
		}
		placeHalf(sheet, sheetW, screen, cellX(i), cellY(i));
	}

	// The receiver's own file calls, for the labels in the layer's font.
	sim::reset(cfg);
	FontRecord font{};
	if (!FMUC_LoadFontFile("Calibri_14.ufnt", &font)) {
		std::fprintf(stderr, "languages: cannot load Calibri_14.ufnt\n");
		return 1;
	}
	for (int i = 0; i < kCount; i++)
		label(sheet, sheetW, cellX(i), cellY(i) + kCellH, kCellW, kLanguages[i].name, kText,
		      &font);
	if (kCount % kColumns) {
		int x = cellX(kCount), y = cellY(kCount) + kCellH / 2 - kLabelH;
		label(sheet, sheetW, x, y, kCellW, "Arabic, Persian and Thai receivers:", kGrey,
		      &font);
		label(sheet, sheetW, x, y + kLabelH, kCellW, "the English menu", kGrey, &font);
	}
	FMUC_FreeFontFile(&font);

	std::error_code ec;
	std::filesystem::remove_all(tmpl, ec);
	if (!sim::writePng(argv[1], sheet, sheetW, sheetH)) {
		std::fprintf(stderr, "languages: cannot write %s\n", argv[1]);
		return 1;
	}
	std::printf("languages: wrote %s\n", argv[1]);
	return 0;
}
