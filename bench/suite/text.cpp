// FMUC_PutStringAA of a 40-character menu line in the 14 slot against the
// least a renderer must do: blend the same glyph coverage into the same
// pixels of the region, glyph by glyph, with the same arithmetic.
//
// Both draw the same text over the same spot again and again. After the
// first draws every pixel settles at a value that depends only on its
// coverage, so each draw does the blends a draw over a plain row does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "benchdisk.h"
#include "wyvex_private.h"

namespace
{

const char kLine[] = "Next DST Start: Sunday, 26 October 03:00";
static_assert(sizeof(kLine) - 1 == 40, "a 40-character line");
constexpr dword kX = 76, kY = 101, kRightLimit = 645;
constexpr dword kForeground = 0xFFFFFFFF, kBackground = 0xFF1E1E1E;

struct Glyph {
	const byte *bitmap;
	int x, w, h;
};

FontRecord font;
word rgn;

bool setUp()
{
	bench::resetReceiver();
	if (!FMUC_LoadFontFile("Calibri_14.ufnt", &font))
		return false;
	rgn = word(TAP_Osd_Create(0, 0, sim::kScreenW, sim::kScreenH, 0, 0));
	TAP_Osd_FillBox(rgn, 0, 0, sim::kScreenW, sim::kScreenH, kBackground);
	return sim::region(rgn) != nullptr;
}

void tearDown()
{
	FMUC_FreeFontFile(&font);
	TAP_Osd_Delete(rgn);
}

void BM_PutStringAA(benchmark::State &state)
{
	if (!setUp()) {
		state.SkipWithError("no font or region");
		return;
	}
	for (auto _ : state)
		FMUC_PutStringAA(rgn, kX, kY, kRightLimit, kLine, kForeground, &font, FIT_ELLIPSIS,
		                 ALIGN_LEFT);
	tearDown();
}
BENCHMARK(BM_PutStringAA);

inline uint32_t blend(uint32_t k, uint32_t f, uint32_t b)
{
	uint32_t r = ((255 - k) * ((b >> 16) & 0xFF) + k * ((f >> 16) & 0xFF)) >> 8;
	uint32_t g = ((255 - k) * ((b >> 8) & 0xFF) + k * ((f >> 8) & 0xFF)) >> 8;
	uint32_t bl = ((255 - k) * (b & 0xFF) + k * (f & 0xFF)) >> 8;
	return (f & 0xFF000000) | r << 16 | g << 8 | bl;
}

void BM_BlendReference(benchmark::State &state)
{
	if (!setUp()) {
		state.SkipWithError("no font or region");
		return;
	}
	// The same glyphs at the same pen positions, their bitmaps from the
	// font's own cache.
	std::vector<Glyph> glyphs;
	int pen = 0;
	for (const char *p = kLine; *p;) {
		byte n = 1;
		GlyphCacheEntry *g = FMUC_GetGlyphData(&font, p, &n);
		p += n;
		if (!g)
			continue;
		glyphs.push_back({g->bitmap, pen, g->width, g->height});
		pen += g->width;
	}
	auto *region = const_cast<sim::Region *>(sim::region(rgn));
	uint32_t *origin = region->px.data() + size_t(kY) * region->w + kX;
	const int stride = region->w;
	auto draw = [&]() {
		for (const Glyph &g : glyphs)
			for (int i = 0; i < g.h; i++) {
				const byte *cov = g.bitmap + size_t(i) * g.w;
				uint32_t *row = origin + size_t(i) * stride + g.x;
				for (int j = 0; j < g.w; j++) {
					uint32_t k = cov[j];
					if (k == 0)
						continue;
					row[j] = k == 255 ? kForeground
					                  : blend(k, kForeground, row[j]);
				}
			}
	};
	// The reference must paint what the renderer paints, pixel for pixel.
	TAP_Osd_FillBox(rgn, 0, 0, sim::kScreenW, sim::kScreenH, kBackground);
	FMUC_PutStringAA(rgn, kX, kY, kRightLimit, kLine, kForeground, &font, FIT_ELLIPSIS,
	                 ALIGN_LEFT);
	std::vector<uint32_t> rendered = region->px;
	TAP_Osd_FillBox(rgn, 0, 0, sim::kScreenW, sim::kScreenH, kBackground);
	draw();
	if (region->px != rendered) {
		state.SkipWithError("the reference loop paints other pixels than the renderer");
		tearDown();
		return;
	}
	for (auto _ : state) {
		draw();
		benchmark::ClobberMemory();
	}
	tearDown();
}
BENCHMARK(BM_BlendReference);

} // namespace
