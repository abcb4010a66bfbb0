// UFNT fonts on arbitrary bytes: load, glyph lookup, measuring and
// FMUC_PutStringAA of arbitrary text into a region.
//
// Input: [control line], then a 12-byte block: text length (2 bytes, LE),
// x (2), right limit (2), y (1), fit mode (1), alignment (1), region width
// in units of 8 pixels (1), region height (1), flags (1: bit 0 uses a font
// name that is not on the disk); then the text, then the font file.
// aN / oK.N make a host call fail.
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "wyvex_private.h"

namespace
{

const char kStartDir[] = "/ProgramFiles";
const char kName[] = "Fuzz.ufnt";
const dword kInk = 0xFF10E020, kPaper = 0xFF000080;

uint32_t read32(const std::string &s, size_t at)
{
	uint32_t v = 0;
	for (int i = 0; i < 4; i++)
		v |= uint32_t((unsigned char)s[at + i]) << (8 * i);
	return v;
}

uint16_t read16(const std::string &s, size_t at)
{
	return uint16_t((unsigned char)s[at] | (unsigned char)s[at + 1] << 8);
}

struct Def {
	uint32_t cp, offset;
	uint16_t w, h;
};

// Whether the header is sound and the table lies inside the file (the load
// refuses any other file).
bool tableFits(const std::string &file)
{
	return file.size() >= 8 && file.compare(0, 4, "UFNT") == 0 &&
	       read32(file, 4) <= (file.size() - 8) / 12;
}

// The glyph table as the file states it, when the whole table and every
// bitmap lie inside the file (the first lookup refuses any other table).
bool parse(const std::string &file, std::vector<Def> *defs)
{
	if (!tableFits(file))
		return false;
	uint32_t n = read32(file, 4);
	for (uint32_t i = 0; i < n; i++) {
		size_t at = 8 + size_t(i) * 12;
		Def d{read32(file, at), read32(file, at + 4), read16(file, at + 8),
		      read16(file, at + 10)};
		if (d.offset > file.size() || uint64_t(d.w) * d.h > file.size() - d.offset)
			return false;
		defs->push_back(d);
	}
	return true;
}

const Def *find(const std::vector<Def> &defs, uint32_t cp)
{
	for (const Def &d : defs)
		if (d.cp == cp)
			return &d;
	return nullptr;
}

bool isMark(uint32_t cp)
{
	return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0xE34 && cp <= 0xE3A) ||
	       (cp >= 0xE47 && cp <= 0xE4E) || cp == 0xA8 || cp == 0xB4 || cp == 0xB8 ||
	       cp == 0x384 || cp == 0x385 || cp == 0xE31;
}

// Walks the text as the glyph lookup does and checks every entry against
// the file; gives the width and height a measurement must report.
void checkLookups(FontRecord *font, const std::string &file, const std::vector<Def> &defs,
                  const char *text, bool strict, dword *width, dword *height)
{
	*width = *height = 0;
	for (const char *p = text; *p;) {
		byte n = 0;
		GlyphCacheEntry *g = FMUC_GetGlyphData(font, p, &n);
		FUZZ_CHECK(n >= 1 && n <= 4, "byte count %d", n);
		byte first = (byte)*p;
		uint32_t cp = UTF8ToUTF32(p, nullptr);
		bool control = first < 0x20 || (first >= 0x80 && first <= 0x9F);
		const Def *d = control ? nullptr : find(defs, cp);
		if (g) {
			FUZZ_CHECK(d, "a glyph for U+%X, which the font lacks", cp);
			bool cached = false;
			for (dword i = 0; i < font->cachedGlyphCount && !cached; i++)
				cached = FMUC_CacheEntry(font, i) == g;
			FUZZ_CHECK(cached, "entry outside the cache");
			FUZZ_CHECK(g->codePoint == cp && g->width == d->w && g->height == d->h,
			           "entry of U+%X differs from the file's first", cp);
			FUZZ_CHECK(!std::memcmp(g->bitmap, file.data() + d->offset,
			                        size_t(d->w) * d->h),
			           "bitmap of U+%X differs from the file", cp);
			FUZZ_CHECK(FMUC_GetGlyphData(font, p, nullptr) == g, "a second lookup");
			if (!isMark(cp))
				*width += g->width;
			if (g->height > *height)
				*height = g->height;
		} else if (strict && !fuzz::faultHit()) {
			FUZZ_CHECK(!d, "no glyph for U+%X, which the font has", cp);
		}
		p += n;
	}
	FUZZ_CHECK(font->cachedGlyphCount <= font->glyphCount, "cache of %u for %u glyphs",
	           font->cachedGlyphCount, font->glyphCount);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	sim::Config cfg;
	cfg.startDir = kStartDir;
	fuzz::setUp(cfg);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::Control c = fuzz::parseControl(data, size);
	if (size < 12)
		return 0;
	std::string in((const char *)data, size);
	size_t textLength = read16(in, 0);
	if (12 + textLength > size)
		return 0;
	dword x = read16(in, 2), rightLimit = read16(in, 4), y = byte(in[6]);
	byte fit = byte(in[7]), align = byte(in[8]);
	int regionW = 8 * (byte(in[9]) % 90 + 1), regionH = byte(in[10]) % 100 + 1;
	bool missing = in[11] & 1;
	std::string text = in.substr(12, textLength).c_str();
	std::string file = in.substr(12 + textLength);
	fuzz::fresh();
	fuzz::put(std::string(FONT_FOLDER) + "/" + kName, file);
	std::vector<Def> defs;
	bool valid = parse(file, &defs);

	int rgn = TAP_Osd_Create(0, 0, dword(regionW), dword(regionH), 0, 0);
	FUZZ_CHECK(rgn > 0, "region");
	TAP_Osd_FillBox(word(rgn), 0, 0, dword(regionW), dword(regionH), kPaper);

	fuzz::arm(c);
	FontRecord font;
	std::memset(&font, 0x5A, sizeof font);
	int loaded = FMUC_LoadFontFile(missing ? "Missing.ufnt" : kName, &font);
	bool strict = !fuzz::faultHit();
	if (strict)
		FUZZ_CHECK(loaded == (tableFits(file) && !missing), "loaded %d, the file is %s",
		           loaded,
		           missing           ? "missing"
		           : tableFits(file) ? "sound"
		                             : "unsound");
	// The tables are read, and their bitmaps checked, at the first lookup.
	if (loaded) {
		FMUC_GetGlyphData(&font, "A", nullptr);
		strict = !fuzz::faultHit();
		if (strict)
			FUZZ_CHECK(!font.fileHandle == !valid,
			           "the first lookup %s a table that is %s",
			           font.fileHandle ? "kept" : "refused",
			           valid ? "sound" : "unsound");
	}
	if (!font.fileHandle) {
		FontRecord zero;
		std::memset(&zero, 0, sizeof zero);
		FUZZ_CHECK(!std::memcmp(&font, &zero, sizeof font),
		           "a failed load clears the record");
	}
	if (font.fileHandle) {
		FUZZ_CHECK(font.glyphCount == defs.size() || !strict, "glyph count %u",
		           font.glyphCount);
		dword width, height;
		checkLookups(&font, file, defs, text.c_str(), strict && font.glyphCache, &width,
		             &height);
		if (!fuzz::faultHit()) {
			FUZZ_CHECK(FMUC_GetStringWidth(text.c_str(), &font) == width, "width");
			FUZZ_CHECK(FMUC_GetStringHeight(text.c_str(), &font) == height, "height");
		}

		const sim::Region *before = sim::region(rgn);
		std::vector<uint32_t> old = before->px;
		FMUC_PutStringAA(word(rgn), x, y, rightLimit, text.c_str(), kInk, &font, fit,
		                 align);
		// Nothing lands left of the span, right of its limit (the
		// region's last column at most) or below the tallest glyph.
		const sim::Region *after = sim::region(rgn);
		dword right = rightLimit >= dword(regionW) ? dword(regionW) - 1 : rightLimit;
		dword tallest = 0;
		for (const Def &d : defs)
			tallest = d.h > tallest ? d.h : tallest;
		for (int py = 0; py < regionH; py++)
			for (int px = 0; px < regionW; px++) {
				if (after->at(px, py) == old[size_t(py) * regionW + px])
					continue;
				FUZZ_CHECK(dword(px) >= x && dword(px) <= right && dword(py) >= y &&
				                   dword(py) <= y + tallest,
				           "pixel %d,%d drawn outside the span %u..%u from row %u",
				           px, py, x, right, y);
			}
	}
	fuzz::disarm();
	FMUC_FreeFontFile(&font);
	TAP_Osd_Delete(word(rgn));
	fuzz::checkClean("after freeing the font", kStartDir);
	return 0;
}
