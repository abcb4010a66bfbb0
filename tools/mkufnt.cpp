// mkufnt: renders a TrueType/OpenType font at one pixel size into a UFNT file.
//
// A UFNT glyph has no baseline, bearing or kerning: the renderer draws each
// bitmap's top row at the top of the text line and advances by its width. So
// every glyph here is one full cell high, with the font's baseline at the same
// row in all of them, and as wide as its advance, the ink placed where the pen
// would put it. Combining marks (no advance) get a bitmap exactly as wide as
// their ink with the ink centred, since the renderer centres a mark over the
// previous glyph; so do the spacing accents that the renderer treats as marks.
// A few characters that the font lacks are drawn with stand-ins (combining
// marks from their spacing forms, the no-break space from the blank).
//
//   mkufnt --size PX [--chars LIST] [--text FILE] [--baseline ROWS]
//          [--height ROWS] [--gamma G] [--verbose] [--check] FONT.ttf OUT.ufnt
//
// Without --chars or --text the font gets the repertoire below (every
// character the layer's conversions produce). --chars takes code points and
// ranges, "U+0E01-U+0E5B,0x20-0x7E,65" (hex with U+ or 0x, else decimal);
// --text every character of a UTF-8 text file, line ends left out. Either
// way the blank and the full stop are added, which the renderer's ellipsis
// needs.
//
// --baseline is the number of rows above the baseline (default: one more than
// the highest accent of the Latin-1 capitals, so that À to Ý keep a row of air
// above them), --height the cell height (default: baseline plus the lowest
// ink of the repertoire), --gamma an exponent applied to the 8-bit
// coverage (1 = linear coverage as FreeType renders it). --check writes
// nothing and fails unless OUT.ufnt already holds exactly these bytes.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "utf8.h"

namespace
{

struct Range {
	uint32_t first, last;
};

// Every character that the layer's character-table conversion can produce,
// the combining marks, and the typographic punctuation and symbols of
// broadcast text; a font contributes whatever of these it has.
const Range kRepertoire[] =
        {
                {0x0020, 0x007E}, // Basic Latin
                {0x00A0, 0x017F}, // Latin-1, Latin Extended-A
                {0x0192, 0x0192}, // florin
                {0x0218, 0x021B}, // S and T with comma below
                {0x02C6, 0x02C7}, // circumflex, caron
                {0x02D8, 0x02DD}, // breve, dot, ring, ogonek, tilde, double acute
                {0x0300, 0x036F}, // combining diacritical marks
                {0x0370, 0x03CF}, // Greek
                {0x0400, 0x045F}, // Cyrillic
                {0x0490, 0x0491}, // Ukrainian ghe with upturn
                {0x05D0, 0x05EA}, // Hebrew letters
                {0x060C, 0x0652}, // Arabic
                {0x0E01, 0x0E5B}, // Thai
                {0x1E02, 0x1E03}, // the Celtic letters with dot above and the Welsh W and Y
                {0x1E0A, 0x1E0B}, {0x1E1E, 0x1E1F}, {0x1E40, 0x1E41}, {0x1E56, 0x1E57},
                {0x1E60, 0x1E61}, {0x1E6A, 0x1E6B}, {0x1E80, 0x1E85}, {0x1EF2, 0x1EF3},
                {0x2010, 0x2027}, // dashes, quotes, bullet, ellipsis
                {0x2030, 0x203A}, // per mille, primes, angle quotes
                {0x2044, 0x2044}, // fraction slash
                {0x20A0, 0x20BF}, // currency signs, the euro among them
                {0x2116, 0x2116}, // numero
                {0x2122, 0x2122}, // trade mark
                {0x2126, 0x2126}, // ohm
                {0x215B, 0x215E}, // eighths
                {0x2190, 0x2193}, // arrows
                {0x266A, 0x266A}, // eighth note
};

// The code points the renderer draws as marks, centred over the previous glyph
// without advancing.
bool rendererMark(uint32_t cp)
{
	return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0xE34 && cp <= 0xE3A) ||
	       (cp >= 0xE47 && cp <= 0xE4E) || cp == 0xA8 || cp == 0xB4 || cp == 0xB8 ||
	       cp == 0x384 || cp == 0x385 || cp == 0xE31;
}

// Stand-ins for characters a font may lack. The common combining marks are
// made from their spacing forms: drawn as marks, the spacing accent sits where
// the combining one would over a small letter. The no-break space, the soft
// hyphen and the Unicode hyphens take the glyphs most fonts give them.
struct Substitute {
	uint32_t codePoint, from[2];
};
const Substitute kSubstitutes[] = {
        {0x0300, {0x02CB, 0x0060}}, {0x0301, {0x00B4, 0x02CA}}, {0x0302, {0x02C6, 0x005E}},
        {0x0303, {0x02DC, 0x007E}}, {0x0304, {0x02C9, 0x00AF}}, {0x0306, {0x02D8, 0}},
        {0x0307, {0x02D9, 0}},      {0x0308, {0x00A8, 0}},      {0x030A, {0x02DA, 0}},
        {0x030B, {0x02DD, 0}},      {0x030C, {0x02C7, 0}},      {0x0327, {0x00B8, 0}},
        {0x0328, {0x02DB, 0}},      {0x00A0, {0x0020, 0}},      {0x00AD, {0x002D, 0}},
        {0x2010, {0x002D, 0}},      {0x2011, {0x002D, 0}},
};

struct Glyph {
	uint32_t codePoint = 0;
	int width = 0;
	std::vector<uint8_t> bitmap; // width x height, filled later
	// The rendered ink and where it goes in the cell.
	std::vector<uint8_t> ink;
	int inkW = 0, inkH = 0, inkX = 0, inkTop = 0; // inkTop: rows above baseline
};

struct Options {
	std::vector<Range> chars; // empty: the repertoire
	int size = 0;
	int baseline = -1;
	int height = -1;
	double gamma = 1.0;
	bool verbose = false;
	bool check = false;
	std::string input, output;
};

// The name the program was started by: the SDK installs it as wyvex-mkufnt.
std::string Program = "mkufnt";

void printUsage(FILE *to)
{
	std::fprintf(to,
	             "usage: %s --size PX [--chars LIST] [--text FILE] [--baseline ROWS] "
	             "[--height ROWS] [--gamma G] [--verbose] [--check] FONT OUT.ufnt\n",
	             Program.c_str());
}

[[noreturn]] void usage()
{
	printUsage(stderr);
	std::fprintf(stderr, "%s --help explains each option and the report.\n", Program.c_str());
	std::exit(2);
}

[[noreturn]] void help()
{
	printUsage(stdout);
	std::printf(
	        "\n"
	        "Renders a TrueType or OpenType font (FONT) at one pixel size into a UFNT font\n"
	        "(OUT.ufnt) for the layer's FMUC_LoadFontFile. A UFNT glyph has no baseline:\n"
	        "the renderer puts every glyph's top row at the top of the line, so each glyph\n"
	        "is one cell high with the font's baseline at the same row in all of them, and\n"
	        "as wide as its advance.\n"
	        "\n"
	        "  --size PX        the pixel size, 4 to 200 (the menu's size 14 is 19 pixels)\n"
	        "  --chars LIST     the characters: code points and ranges, comma-separated,\n"
	        "                   hex with U+ or 0x, else decimal: "
	        "\"U+0E01-U+0E5B,0x20-0x7E,65\"\n"
	        "  --text FILE      every character of a UTF-8 text file (your language file),\n"
	        "                   line ends left out; may be given with --chars\n"
	        "                   Without either: the characters of Latin, Greek, Cyrillic,\n"
	        "                   Hebrew, Arabic and Thai the font has. The blank and the full\n"
	        "                   stop (for the ellipsis) are always added.\n"
	        "  --baseline ROWS  the rows above the baseline (default: one more than the\n"
	        "                   highest accent of the Latin-1 capitals)\n"
	        "  --height ROWS    the cell's height (default: baseline plus the lowest ink)\n"
	        "  --gamma G        an exponent on the 8-bit coverage (default 1, FreeType's)\n"
	        "  --verbose        also list each glyph whose ink the cell cuts\n"
	        "  --check          write nothing; fail unless OUT.ufnt holds exactly these bytes\n"
	        "  --help           this text\n"
	        "\n"
	        "The report, one line:\n"
	        "  OUT: N glyphs, PX px, cell C rows, baseline B; H rows T..E, x rows T..E;\n"
	        "  M marks, W widened, U cut at the top, D at the bottom, S bytes\n"
	        "  cell, baseline   every glyph's height, and the rows above its baseline\n"
	        "  H rows, x rows   the first and last row of the cell that the ink of H and of x\n"
	        "                   covers: where capitals and small letters stand (-1..-1 when\n"
	        "                   the font has no H or no x among the characters asked for)\n"
	        "  marks            combining marks (and the accents drawn as marks): as wide as\n"
	        "                   their ink, drawn centred over the character before them\n"
	        "  widened          glyphs whose ink is wider than their advance, made as wide\n"
	        "                   as their ink: they take more room in a line than in the font\n"
	        "  cut at the top, at the bottom\n"
	        "                   glyphs whose ink reaches out of the cell and is cut there\n"
	        "                   (give more --baseline or --height; --verbose names them)\n"
	        "\n"
	        "Exit status: 0 written (or, with --check, already up to date), 1 the font or\n"
	        "the output could not be used, 2 bad usage.\n");
	std::exit(0);
}

[[noreturn]] void refuse(const std::string &what)
{
	std::fprintf(stderr, "%s: %s\n", Program.c_str(), what.c_str());
	std::exit(2);
}

uint32_t codePoint(const std::string &s, const std::string &list)
{
	std::string digits = s;
	int base = 10;
	if (s.size() > 2 && (s.compare(0, 2, "U+") == 0 || s.compare(0, 2, "u+") == 0 ||
	                     s.compare(0, 2, "0x") == 0 || s.compare(0, 2, "0X") == 0))
		digits = s.substr(2), base = 16;
	char *end = nullptr;
	unsigned long v = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, base);
	if (digits.empty() || *end != '\0' || v > 0x10FFFF)
		refuse("--chars: \"" + s + "\" in \"" + list + "\" is not a code point");
	return uint32_t(v);
}

// "U+0E01-U+0E5B,0x20-0x7E,65"
void addChars(const std::string &list, std::vector<Range> *chars)
{
	size_t at = 0;
	while (at <= list.size()) {
		size_t comma = list.find(',', at);
		std::string item = list.substr(at, comma == std::string::npos ? comma : comma - at);
		size_t dash = item.find('-');
		Range r;
		r.first = codePoint(item.substr(0, dash), list);
		r.last = dash == std::string::npos ? r.first
		                                   : codePoint(item.substr(dash + 1), list);
		if (r.last < r.first)
			refuse("--chars: the range \"" + item + "\" runs backwards");
		chars->push_back(r);
		if (comma == std::string::npos)
			break;
		at = comma + 1;
	}
}

// Every character of a UTF-8 text file but its line ends.
void addText(const std::string &path, std::vector<Range> *chars)
{
	FILE *f = std::fopen(path.c_str(), "rb");
	if (!f)
		refuse("--text: cannot read " + path);
	std::string text;
	int c;
	while ((c = std::fgetc(f)) != EOF)
		text += char(c);
	std::fclose(f);
	for (size_t i = 0; i < text.size();) {
		uint32_t cp = 0;
		size_t n = sim::utf8Decode(text.data() + i, text.size() - i, &cp);
		if (n == 0)
			refuse("--text: " + path + " is not UTF-8 (byte " + std::to_string(i) +
			       ")");
		if (cp != '\n' && cp != '\r')
			chars->push_back({cp, cp});
		i += n;
	}
}

Options parseArgs(int argc, char **argv)
{
	Options o;
	std::vector<std::string> rest;
	for (int i = 1; i < argc; i++) {
		std::string a = argv[i];
		auto value = [&]() -> const char * {
			if (i + 1 >= argc)
				usage();
			return argv[++i];
		};
		if (a == "--help" || a == "-h")
			help();
		if (a == "--size")
			o.size = std::atoi(value());
		else if (a == "--chars")
			addChars(value(), &o.chars);
		else if (a == "--text")
			addText(value(), &o.chars);
		else if (a == "--baseline")
			o.baseline = std::atoi(value());
		else if (a == "--height")
			o.height = std::atoi(value());
		else if (a == "--gamma")
			o.gamma = std::atof(value());
		else if (a == "--verbose")
			o.verbose = true;
		else if (a == "--check")
			o.check = true;
		else if (!a.empty() && a[0] == '-')
			usage();
		else
			rest.push_back(a);
	}
	if (rest.size() != 2 || o.size < 4 || o.size > 200 || o.gamma <= 0)
		usage();
	o.input = rest[0];
	o.output = rest[1];
	if (!o.chars.empty()) {
		o.chars.push_back({' ', ' '});
		o.chars.push_back({'.', '.'});
	}
	return o;
}

// Renders one glyph with its outline moved right by shift (1/64 pixel).
FT_UInt glyphIndex(FT_Face face, uint32_t cp)
{
	FT_UInt index = FT_Get_Char_Index(face, cp);
	for (const Substitute &s : kSubstitutes)
		if (index == 0 && s.codePoint == cp)
			for (uint32_t from : s.from)
				if (index == 0 && from != 0)
					index = FT_Get_Char_Index(face, from);
	return index;
}

bool renderGlyph(FT_Face face, uint32_t cp, int shift, Glyph *g)
{
	FT_UInt index = glyphIndex(face, cp);
	if (index == 0)
		return false;
	if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_NORMAL) != 0)
		return false;
	FT_GlyphSlot slot = face->glyph;
	if (slot->format == FT_GLYPH_FORMAT_OUTLINE && shift != 0)
		FT_Outline_Translate(&slot->outline, shift, 0);
	if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
		return false;
	const FT_Bitmap &bm = slot->bitmap;
	if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0)
		return false;
	g->codePoint = cp;
	g->width = int((slot->advance.x + 32) >> 6);
	g->inkW = int(bm.width);
	g->inkH = int(bm.rows);
	g->inkX = slot->bitmap_left;
	g->inkTop = slot->bitmap_top;
	g->ink.resize(size_t(g->inkW) * g->inkH);
	for (int r = 0; r < g->inkH; r++)
		std::memcpy(&g->ink[size_t(r) * g->inkW], bm.buffer + r * bm.pitch, g->inkW);
	return true;
}

// Crops away blank rows and columns around the ink, so that marks are
// centred by what is visible.
void cropInk(Glyph *g)
{
	int top = g->inkH, bottom = -1, left = g->inkW, right = -1;
	for (int r = 0; r < g->inkH; r++)
		for (int c = 0; c < g->inkW; c++)
			if (g->ink[size_t(r) * g->inkW + c]) {
				top = std::min(top, r);
				bottom = std::max(bottom, r);
				left = std::min(left, c);
				right = std::max(right, c);
			}
	if (bottom < 0) {
		g->ink.clear();
		g->inkW = g->inkH = 0;
		return;
	}
	std::vector<uint8_t> out;
	int w = right - left + 1, h = bottom - top + 1;
	for (int r = top; r <= bottom; r++)
		for (int c = left; c <= right; c++)
			out.push_back(g->ink[size_t(r) * g->inkW + c]);
	g->ink = out;
	g->inkX += left;
	g->inkTop -= top;
	g->inkW = w;
	g->inkH = h;
}

// The anti-aliased fringe of a glyph drawn at a fractional position can make
// its ink one column wider than its advance. Moving the outline by a fraction
// of a pixel usually brings it back inside, which keeps the font's spacing;
// the closest such position is taken.
void fitAdvance(FT_Face face, Glyph *g)
{
	if (g->width == 0 || rendererMark(g->codePoint) || g->inkW <= g->width)
		return;
	for (int step = 4; step <= 32; step += 4)
		for (int sign = -1; sign <= 1; sign += 2) {
			Glyph moved;
			if (!renderGlyph(face, g->codePoint, sign * step, &moved))
				continue;
			cropInk(&moved);
			if (moved.inkW <= moved.width) {
				*g = std::move(moved);
				return;
			}
		}
}

struct Stats {
	int widened = 0, clippedTop = 0, clippedBottom = 0, marks = 0;
};

void placeInCell(Glyph *g, int baseline, int height, const uint8_t gammaTable[256], Stats *st)
{
	bool mark = g->width == 0 || rendererMark(g->codePoint);
	int x;
	if (mark) {
		g->width = g->inkW;
		x = 0;
		st->marks++;
	} else if (g->inkW <= g->width) {
		// Ink that overhangs its advance is moved inside, since the next
		// glyph would overwrite nothing but the format has no room for it.
		x = std::clamp(g->inkX, 0, g->width - g->inkW);
	} else {
		g->width = g->inkW;
		x = 0;
		st->widened++;
	}
	g->bitmap.assign(size_t(g->width) * height, 0);
	int y0 = baseline - g->inkTop;
	if (g->inkH > 0 && y0 < 0)
		st->clippedTop++;
	if (g->inkH > 0 && y0 + g->inkH > height)
		st->clippedBottom++;
	for (int r = 0; r < g->inkH; r++) {
		int y = y0 + r;
		if (y < 0 || y >= height)
			continue;
		for (int c = 0; c < g->inkW; c++)
			g->bitmap[size_t(y) * g->width + x + c] =
			        gammaTable[g->ink[size_t(r) * g->inkW + c]];
	}
}

void put32(std::vector<uint8_t> &out, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		out.push_back(uint8_t(v >> (8 * i)));
}

void put16(std::vector<uint8_t> &out, uint32_t v)
{
	out.push_back(uint8_t(v));
	out.push_back(uint8_t(v >> 8));
}

std::vector<uint8_t> encode(const std::vector<Glyph> &glyphs, int height)
{
	std::vector<uint8_t> out = {'U', 'F', 'N', 'T'};
	put32(out, uint32_t(glyphs.size()));
	uint32_t offset = uint32_t(8 + 12 * glyphs.size());
	for (const Glyph &g : glyphs) {
		put32(out, g.codePoint);
		put32(out, offset);
		put16(out, uint32_t(g.width));
		put16(out, uint32_t(height));
		offset += uint32_t(g.bitmap.size());
	}
	for (const Glyph &g : glyphs)
		out.insert(out.end(), g.bitmap.begin(), g.bitmap.end());
	return out;
}

// Rows of ink of one glyph in the finished cell, for the report.
void inkRows(const Glyph *g, int height, int *top, int *bottom)
{
	*top = -1;
	*bottom = -1;
	if (!g)
		return;
	for (int r = 0; r < height; r++)
		for (int c = 0; c < g->width; c++)
			if (g->bitmap[size_t(r) * g->width + c] > 127) {
				if (*top < 0)
					*top = r;
				*bottom = r;
			}
}

} // namespace

int main(int argc, char **argv)
{
	if (argc > 0 && argv[0][0]) {
		Program = argv[0];
		Program = Program.substr(Program.find_last_of('/') + 1);
	}
	Options o = parseArgs(argc, argv);
	FT_Library lib;
	FT_Face face;
	if (FT_Init_FreeType(&lib) != 0) {
		std::fprintf(stderr, "%s: FreeType does not start\n", Program.c_str());
		return 1;
	}
	if (FT_New_Face(lib, o.input.c_str(), 0, &face) != 0) {
		std::fprintf(stderr, "%s: cannot read font %s\n", Program.c_str(), o.input.c_str());
		return 1;
	}
	if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(o.size)) != 0) {
		std::fprintf(stderr, "%s: %s has no size %d\n", Program.c_str(), o.input.c_str(),
		             o.size);
		return 1;
	}

	// Each code point once, in order.
	std::vector<uint32_t> wanted;
	if (o.chars.empty())
		o.chars.assign(std::begin(kRepertoire), std::end(kRepertoire));
	for (const Range &r : o.chars)
		for (uint32_t cp = r.first; cp <= r.last; cp++)
			wanted.push_back(cp);
	std::sort(wanted.begin(), wanted.end());
	wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

	std::vector<Glyph> glyphs;
	for (uint32_t cp : wanted) {
		Glyph g;
		if (!renderGlyph(face, cp, 0, &g))
			continue;
		cropInk(&g);
		fitAdvance(face, &g);
		// A mark without ink would be an empty bitmap of width 0.
		if (g.inkW == 0 && (g.width == 0 || rendererMark(cp)))
			continue;
		glyphs.push_back(std::move(g));
	}
	int ascender = int((face->size->metrics.ascender + 32) >> 6);
	FT_Done_Face(face);
	FT_Done_FreeType(lib);
	if (glyphs.empty()) {
		std::fprintf(stderr, "%s: %s has none of the characters\n", Program.c_str(),
		             o.input.c_str());
		return 1;
	}

	// By default the accented Latin-1 capitals fit with one row to spare;
	// fonts without them use their ascender.
	int baseline = ascender;
	int accentTop = 0;
	for (const Glyph &g : glyphs)
		if (g.codePoint >= 0xC0 && g.codePoint <= 0xDD && g.inkH > 0)
			accentTop = std::max(accentTop, g.inkTop);
	if (accentTop > 0)
		baseline = accentTop + 1;
	if (o.baseline >= 0)
		baseline = o.baseline;
	int lowest = 0;
	for (const Glyph &g : glyphs)
		if (g.inkH > 0)
			lowest = std::max(lowest, g.inkH - g.inkTop);
	int height = o.height > 0 ? o.height : baseline + lowest;
	if (height > 0xFFFF || baseline > height) {
		std::fprintf(stderr, "%s: baseline %d does not fit a cell of %d rows\n",
		             Program.c_str(), baseline, height);
		return 1;
	}

	uint8_t gammaTable[256];
	for (int i = 0; i < 256; i++)
		gammaTable[i] = uint8_t(std::lround(255.0 * std::pow(i / 255.0, 1.0 / o.gamma)));
	Stats st;
	for (Glyph &g : glyphs)
		placeInCell(&g, baseline, height, gammaTable, &st);

	std::vector<uint8_t> bytes = encode(glyphs, height);
	if (o.check) {
		std::vector<uint8_t> old;
		FILE *f = std::fopen(o.output.c_str(), "rb");
		int c;
		while (f && (c = std::fgetc(f)) != EOF)
			old.push_back(uint8_t(c));
		if (f)
			std::fclose(f);
		if (old != bytes) {
			std::fprintf(stderr,
			             "%s: %s is not what the builder makes now; remake "
			             "the fonts\n",
			             Program.c_str(), o.output.c_str());
			return 1;
		}
		std::printf("%s is up to date\n", o.output.c_str());
		return 0;
	}
	FILE *f = std::fopen(o.output.c_str(), "wb");
	if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
	    std::fclose(f) != 0) {
		std::fprintf(stderr, "%s: cannot write %s\n", Program.c_str(), o.output.c_str());
		return 1;
	}

	auto find = [&](uint32_t cp) -> const Glyph * {
		for (const Glyph &g : glyphs)
			if (g.codePoint == cp)
				return &g;
		return nullptr;
	};
	int capTop, capBottom, xTop, xBottom;
	inkRows(find('H'), height, &capTop, &capBottom);
	inkRows(find('x'), height, &xTop, &xBottom);
	std::printf("%s: %zu glyphs, %d px, cell %d rows, baseline %d; H rows %d..%d, x rows "
	            "%d..%d; %d marks, %d widened, %d cut at the top, %d at the bottom, %zu "
	            "bytes\n",
	            o.output.c_str(), glyphs.size(), o.size, height, baseline, capTop, capBottom,
	            xTop, xBottom, st.marks, st.widened, st.clippedTop, st.clippedBottom,
	            bytes.size());
	if (o.verbose)
		for (const Glyph &g : glyphs) {
			int top = baseline - g.inkTop, bottom = top + g.inkH - 1;
			if (g.inkH > 0 && (top < 0 || bottom >= height))
				std::printf("  U+%04X ink rows %d..%d\n", g.codePoint, top, bottom);
		}
	return 0;
}
