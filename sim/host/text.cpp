// TAP_Osd_PutS and TAP_Osd_GetW with the built-in font. Sizes 0, 1 and 2
// (small, medium, large) scale the 6 x 10 cell of a glyph by 1.5, 2 and 2.5.
#include "internal.h"

namespace sim
{

namespace
{

constexpr int kCellW = internal::kGlyphW + 1, kCellH = internal::kGlyphH + 1;

int scaleOf(byte fntSize)
{
	return fntSize == 0 ? 3 : fntSize == 1 ? 4 : 5; // in halves
}

// The characters of a text: valid UTF-8 sequences, or single bytes read as
// Latin-1. Control bytes (character-table selectors) take no room.
std::vector<uint32_t> codePoints(const char *str)
{
	std::vector<uint32_t> out;
	const auto *s = reinterpret_cast<const unsigned char *>(str);
	while (*s) {
		unsigned c = *s;
		int n = c >= 0xC2 && c <= 0xDF   ? 2
		        : c >= 0xE0 && c <= 0xEF ? 3
		        : c >= 0xF0 && c <= 0xF4 ? 4
		                                 : 1;
		uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
		for (int i = 1; i < n; i++) {
			if ((s[i] & 0xC0) != 0x80) {
				n = 1;
				cp = c;
				break;
			}
			cp = cp << 6 | (s[i] & 0x3F);
		}
		s += n;
		if (cp >= 0x20 && cp != 0x7F)
			out.push_back(cp);
	}
	return out;
}

} // namespace

namespace host
{

int osdGetW(const char *str, byte fontType, byte fntSize)
{
	(void)fontType;
	if (!str)
		return 0;
	return int(codePoints(str).size()) * kCellW * scaleOf(fntSize) / 2;
}

// Draws the text between x and maxX (exclusive): align 0 left, 1 centred,
// 2 right; characters that do not fit are left out. A background colour
// with alpha 0 leaves the region's pixels under the text as they are.
int osdPutS(word rgn, dword x, dword y, dword maxX, const char *str, dword fc, dword bc,
            byte fontType, byte fntSize, byte bDot, byte align)
{
	(void)fontType;
	(void)bDot;
	internal::recordPutS(PutSCall{rgn, int(x), int(y), str ? str : ""});
	Region *r = internal::findRegion(rgn);
	if (!r)
		internal::warn("TAP_Osd_PutS", "region " + std::to_string(rgn) + " is not there");
	if (!r || !str)
		return -1;
	if (maxX <= x || x >= dword(r->w) || y >= dword(r->h) || !internal::kPixels)
		return 0;
	const int s = scaleOf(fntSize);
	const int cw = kCellW * s / 2, ch = kCellH * s / 2;
	std::vector<uint32_t> cps = codePoints(str);
	int64_t span = int64_t(maxX) - x;
	int64_t fit = span / cw;
	if (int64_t(cps.size()) > fit)
		cps.resize(size_t(fit));
	int64_t tw = int64_t(cps.size()) * cw;
	int64_t left = x;
	if (align == 1)
		left = x + (span - tw) / 2;
	else if (align == 2)
		left = x + span - tw;
	for (size_t i = 0; i < cps.size(); i++) {
		const uint8_t *g = internal::glyph(cps[i]);
		for (int oy = 0; oy < ch; oy++) {
			int64_t py = int64_t(y) + oy;
			if (py >= r->h)
				break;
			int gy = oy * 2 / s;
			for (int ox = 0; ox < cw; ox++) {
				int64_t px = left + int64_t(i) * cw + ox;
				if (px < 0 || px >= r->w)
					continue;
				int gx = ox * 2 / s;
				bool ink = gx < internal::kGlyphW && gy < internal::kGlyphH &&
				           (g[gy] >> (internal::kGlyphW - 1 - gx) & 1);
				uint32_t &p = r->px[size_t(py) * r->w + size_t(px)];
				if (ink)
					p = fc;
				else if (bc >> 24)
					p = bc;
			}
		}
	}
	return 0;
}

} // namespace host

} // namespace sim
