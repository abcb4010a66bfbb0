// The repaint of every part of the plug-in's own 14-line menu (after
// OSDMenuInvalidate, as an update of an unchanged menu draws nothing):
// - the whole repaint (plug-in and simulated host, sync included) and
//   without its sync, against the floor of one pass over a 720 x 576 frame;
// - the simulated host's share: the host calls of one repaint, recorded once
//   and played back through the simulator, against the same drawing done on
//   plain pixel arrays with plain fills and copies. The two must leave the
//   same pixels in every region, which is checked first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "benchdisk.h"
#include "wyvex_private.h"

namespace
{

bool showMenu()
{
	bench::startPlugin();
	sim::idle(); // the first event builds and shows the menu
	auto *shown = static_cast<int32_t *>(sim::pluginSymbol("State"));
	return shown && *shown == 1;
}

using Update = int (*)(int);

Update menuUpdate()
{
	return reinterpret_cast<Update>(sim::pluginSymbol("OSDMenuUpdate"));
}

using Invalidate = void (*)(void);

Invalidate menuInvalidate()
{
	return reinterpret_cast<Invalidate>(sim::pluginSymbol("OSDMenuInvalidate"));
}

void repaint(benchmark::State &state, int noSync)
{
	Update update = showMenu() ? menuUpdate() : nullptr;
	Invalidate invalidate = menuInvalidate();
	if (!update || !invalidate) {
		state.SkipWithError("the plug-in did not show its menu");
		return;
	}
	int syncs = sim::syncCount();
	for (auto _ : state) {
		invalidate();
		update(noSync);
	}
	if (sim::syncCount() - syncs != (noSync ? 0 : int(state.iterations())))
		state.SkipWithError("the repaints did not sync as asked");
	sim::unloadPlugin();
}

void BM_MenuRepaint(benchmark::State &state)
{
	repaint(state, 0);
}
BENCHMARK(BM_MenuRepaint);

void BM_MenuRepaintNoSync(benchmark::State &state)
{
	repaint(state, 1);
}
BENCHMARK(BM_MenuRepaintNoSync);

void BM_FrameMemset(benchmark::State &state)
{
	std::vector<uint32_t> frame(size_t(sim::kScreenW) * sim::kScreenH);
	int value = 0;
	for (auto _ : state) {
		std::memset(frame.data(), value++ & 0xFF, frame.size() * sizeof(frame[0]));
		benchmark::ClobberMemory();
	}
	benchmark::DoNotOptimize(frame.data());
}
BENCHMARK(BM_FrameMemset);

// ---- the host calls of one repaint ----------------------------------------

struct Call {
	enum Kind { Fill, Box3d, Rectangle, Image, Copy, Save, Restore, Sync } kind;
	word rgn = 0, dst = 0;
	int64_t x = 0, y = 0, w = 0, h = 0, dx = 0, dy = 0;
	dword c1 = 0, c2 = 0, c3 = 0;
	int sprite = 0;
	const TapImage *image = nullptr;
	std::vector<uint32_t> block; // what RestoreBox wrote back
};

std::vector<Call> calls;

struct Real {
	int (*fill)(word, dword, dword, dword, dword, dword);
	int (*box3d)(word, dword, dword, dword, dword, dword, dword, dword);
	int (*rectangle)(word, dword, dword, dword, dword, dword, dword);
	int (*image)(word, int, int, const TapImage *, int);
	int (*copy)(word, word, dword, dword, dword, dword, dword, dword, int);
	byte *(*save)(word, dword, dword, dword, dword);
	void (*restore)(word, dword, dword, dword, dword, void *);
	int (*sync)(void);
} real;

void takeReal()
{
	real = {TAP_Osd_FillBox, TAP_Osd_Draw3dBoxFill, TAP_Osd_DrawRectangle, TAP_Osd_PutGd,
	        TAP_Osd_Copy,    TAP_Osd_SaveBox,       TAP_Osd_RestoreBox,    TAP_Osd_Sync};
}

void putBackReal()
{
	TAP_Osd_FillBox = real.fill;
	TAP_Osd_Draw3dBoxFill = real.box3d;
	TAP_Osd_DrawRectangle = real.rectangle;
	TAP_Osd_PutGd = real.image;
	TAP_Osd_Copy = real.copy;
	TAP_Osd_SaveBox = real.save;
	TAP_Osd_RestoreBox = real.restore;
	TAP_Osd_Sync = real.sync;
}

// The plug-in calls the host only through the TAP_ pointers: wrapping them
// sees every call of the repaint.
void record()
{
	takeReal();
	TAP_Osd_FillBox = [](word r, dword x, dword y, dword w, dword h, dword c) {
		Call k{Call::Fill};
		k.rgn = r, k.x = x, k.y = y, k.w = w, k.h = h, k.c1 = c;
		calls.push_back(k);
		return real.fill(r, x, y, w, h, c);
	};
	TAP_Osd_Draw3dBoxFill = [](word r, dword x, dword y, dword w, dword h, dword c1, dword c2,
	                           dword f) {
		Call k{Call::Box3d};
		k.rgn = r, k.x = x, k.y = y, k.w = w, k.h = h, k.c1 = c1, k.c2 = c2, k.c3 = f;
		calls.push_back(k);
		return real.box3d(r, x, y, w, h, c1, c2, f);
	};
	TAP_Osd_DrawRectangle = [](word r, dword x, dword y, dword w, dword h, dword t, dword c) {
		Call k{Call::Rectangle};
		k.rgn = r, k.x = x, k.y = y, k.w = w, k.h = h, k.c1 = t, k.c2 = c;
		calls.push_back(k);
		return real.rectangle(r, x, y, w, h, t, c);
	};
	TAP_Osd_PutGd = [](word r, int x, int y, const TapImage *gd, int sprite) {
		Call k{Call::Image};
		k.rgn = r, k.x = x, k.y = y, k.image = gd, k.sprite = sprite;
		calls.push_back(k);
		return real.image(r, x, y, gd, sprite);
	};
	TAP_Osd_Copy = [](word s, word d, dword x, dword y, dword w, dword h, dword dx, dword dy,
	                  int sprite) {
		Call k{Call::Copy};
		k.rgn = s, k.dst = d, k.x = x, k.y = y, k.w = w, k.h = h, k.dx = dx, k.dy = dy;
		k.sprite = sprite;
		calls.push_back(k);
		return real.copy(s, d, x, y, w, h, dx, dy, sprite);
	};
	TAP_Osd_SaveBox = [](word r, dword x, dword y, dword w, dword h) {
		Call k{Call::Save};
		k.rgn = r, k.x = x, k.y = y, k.w = w, k.h = h;
		calls.push_back(k);
		return real.save(r, x, y, w, h);
	};
	TAP_Osd_RestoreBox = [](word r, dword x, dword y, dword w, dword h, void *data) {
		Call k{Call::Restore};
		k.rgn = r, k.x = x, k.y = y, k.w = w, k.h = h;
		auto *px = static_cast<const uint32_t *>(data);
		if (px)
			k.block.assign(px, px + size_t(w) * h);
		calls.push_back(k);
		real.restore(r, x, y, w, h, data);
	};
	TAP_Osd_Sync = []() {
		calls.push_back(Call{Call::Sync});
		return real.sync();
	};
}

// Records one repaint of the shown menu; leaves the plug-in loaded.
bool recordRepaint()
{
	calls.clear();
	Update update = showMenu() ? menuUpdate() : nullptr;
	Invalidate invalidate = menuInvalidate();
	if (!update || !invalidate)
		return false;
	invalidate();
	record();
	update(0);
	putBackReal();
	return !calls.empty();
}

void playThroughHost()
{
	for (Call &k : calls)
		switch (k.kind) {
		case Call::Fill:
			TAP_Osd_FillBox(k.rgn, dword(k.x), dword(k.y), dword(k.w), dword(k.h),
			                k.c1);
			break;
		case Call::Box3d:
			TAP_Osd_Draw3dBoxFill(k.rgn, dword(k.x), dword(k.y), dword(k.w), dword(k.h),
			                      k.c1, k.c2, k.c3);
			break;
		case Call::Rectangle:
			TAP_Osd_DrawRectangle(k.rgn, dword(k.x), dword(k.y), dword(k.w), dword(k.h),
			                      k.c1, k.c2);
			break;
		case Call::Image:
			TAP_Osd_PutGd(k.rgn, int(k.x), int(k.y), k.image, k.sprite);
			break;
		case Call::Copy:
			TAP_Osd_Copy(k.rgn, k.dst, dword(k.x), dword(k.y), dword(k.w), dword(k.h),
			             dword(k.dx), dword(k.dy), k.sprite);
			break;
		case Call::Save:
			TAP_MemFree(TAP_Osd_SaveBox(k.rgn, dword(k.x), dword(k.y), dword(k.w),
			                            dword(k.h)));
			break;
		case Call::Restore:
			TAP_Osd_RestoreBox(k.rgn, dword(k.x), dword(k.y), dword(k.w), dword(k.h),
			                   k.block.data());
			break;
		case Call::Sync:
			TAP_Osd_Sync();
			break;
		}
}

// ---- the same drawing on plain pixel arrays --------------------------------

struct Plain {
	int w = 0, h = 0;
	bool hidden = false;
	std::vector<uint32_t> px, shown;
};

std::map<word, Plain> plain;

// Source-over of non-premultiplied ARGB, the arithmetic of the receiver's
// blending as the simulator does it.
uint32_t over(uint32_t dst, uint32_t src)
{
	uint32_t sa = src >> 24;
	if (sa == 255)
		return src;
	if (sa == 0)
		return dst;
	uint32_t rest = (dst >> 24) * (255 - sa), a255 = sa * 255 + rest;
	uint32_t out = ((a255 + 127) / 255) << 24;
	for (int shift = 0; shift <= 16; shift += 8) {
		uint32_t sc = (src >> shift) & 0xFF, dc = (dst >> shift) & 0xFF;
		out |= ((sc * sa * 255 + dc * rest + a255 / 2) / a255) << shift;
	}
	return out;
}

struct Rect {
	int x0, y0, x1, y1;
};

bool clipTo(const Plain &p, int64_t x, int64_t y, int64_t w, int64_t h, Rect *r)
{
	int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
	int64_t x1 = x + w > p.w ? p.w : x + w, y1 = y + h > p.h ? p.h : y + h;
	if (w <= 0 || h <= 0 || x0 >= x1 || y0 >= y1)
		return false;
	*r = Rect{int(x0), int(y0), int(x1), int(y1)};
	return true;
}

void plainFill(Plain &p, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t c)
{
	Rect r;
	if (!clipTo(p, x, y, w, h, &r))
		return;
	// One row filled, the others copied from it: the quickest plain fill.
	uint32_t *first = &p.px[size_t(r.y0) * p.w + size_t(r.x0)];
	size_t n = size_t(r.x1 - r.x0);
	std::fill(first, first + n, c);
	for (int yy = r.y0 + 1; yy < r.y1; yy++)
		std::memcpy(&p.px[size_t(yy) * p.w + size_t(r.x0)], first, n * 4);
}

// Decoded run by run, the column and row kept as counters.
void plainImage(Plain &p, int64_t x, int64_t y, const TapImage *gd, bool sprite)
{
	const auto *in = static_cast<const uint8_t *>(gd->data);
	const int64_t total = int64_t(gd->width) * gd->height;
	int64_t col = 0, row = 0;
	auto word32 = [&in]() {
		uint32_t v;
		std::memcpy(&v, in, 4);
		in += 4;
		return v;
	};
	auto put = [&](uint32_t c) {
		int64_t px = x + col, py = y + row;
		if (px >= 0 && py >= 0 && px < p.w && py < p.h) {
			uint32_t &d = p.px[size_t(py) * p.w + size_t(px)];
			d = sprite ? over(d, c) : c;
		}
		if (++col == gd->width) {
			col = 0;
			row++;
		}
	};
	for (int64_t i = 0; i < total;) {
		if (gd->compressMethod == 0) {
			put(word32());
			i++;
			continue;
		}
		uint32_t head = word32();
		int64_t n = std::min<int64_t>(head & 0x7FFFFFFF, total - i);
		i += n;
		if (head & 0x80000000) {
			uint32_t c = word32();
			while (n--)
				put(c);
		} else {
			while (n--)
				put(word32());
		}
	}
}

// Row by row, clipped to both regions once; within one region the rows go in
// the order that reads each row before it is overwritten.
void plainCopy(Plain &s, Plain &d, const Call &k)
{
	Rect a;
	if (!clipTo(s, k.x, k.y, k.w, k.h, &a))
		return;
	int64_t ox = k.dx - k.x, oy = k.dy - k.y;
	Rect b;
	if (!clipTo(d, a.x0 + ox, a.y0 + oy, a.x1 - a.x0, a.y1 - a.y0, &b))
		return;
	int n = b.x1 - b.x0, rows = b.y1 - b.y0;
	int sx = int(b.x0 - ox), sy = int(b.y0 - oy);
	bool up = &s == &d && oy > 0;
	for (int i = 0; i < rows; i++) {
		int r = up ? rows - 1 - i : i;
		const uint32_t *in = &s.px[size_t(sy + r) * s.w + size_t(sx)];
		uint32_t *out = &d.px[size_t(b.y0 + r) * d.w + size_t(b.x0)];
		if (!k.sprite)
			std::memmove(out, in, size_t(n) * 4);
		else
			for (int j = 0; j < n; j++)
				out[j] = over(out[j], in[j]);
	}
}

// The part of a block inside the region, row by row.
template <typename RowCopy> void blockRows(Plain &p, const Call &k, RowCopy copyRow)
{
	Rect r;
	if (!clipTo(p, k.x, k.y, k.w, k.h, &r))
		return;
	for (int yy = r.y0; yy < r.y1; yy++)
		copyRow(&p.px[size_t(yy) * p.w + size_t(r.x0)],
		        size_t((yy - k.y) * k.w + (r.x0 - k.x)), size_t(r.x1 - r.x0));
}

void playPlain()
{
	static Plain none;
	for (const Call &k : calls) {
		// A call on a region that does not exist draws nothing, as the
		// host's does.
		auto it = plain.find(k.rgn);
		Plain &p = it == plain.end() ? none : it->second;
		if (k.kind != Call::Sync && &p == &none)
			continue;
		if (k.kind == Call::Copy && !plain.count(k.dst))
			continue;
		switch (k.kind) {
		case Call::Fill:
			plainFill(p, k.x, k.y, k.w, k.h, k.c1);
			break;
		case Call::Box3d:
			if (k.w > 2 && k.h > 2)
				plainFill(p, k.x + 1, k.y + 1, k.w - 2, k.h - 2, k.c3);
			plainFill(p, k.x, k.y, k.w, 1, k.c1);
			plainFill(p, k.x, k.y, 1, k.h, k.c1);
			plainFill(p, k.x, k.y + k.h - 1, k.w, 1, k.c2);
			plainFill(p, k.x + k.w - 1, k.y, 1, k.h, k.c2);
			break;
		case Call::Rectangle: {
			int64_t tw = std::min<int64_t>(k.c1, k.w),
			        th = std::min<int64_t>(k.c1, k.h);
			plainFill(p, k.x, k.y, k.w, th, k.c2);
			plainFill(p, k.x, k.y + k.h - th, k.w, th, k.c2);
			plainFill(p, k.x, k.y, tw, k.h, k.c2);
			plainFill(p, k.x + k.w - tw, k.y, tw, k.h, k.c2);
			break;
		}
		case Call::Image:
			plainImage(p, k.x, k.y, k.image, k.sprite != 0);
			break;
		case Call::Copy:
			plainCopy(p, plain[k.dst], k);
			break;
		case Call::Save: {
			// The block the plug-in reads before it draws a text.
			static std::vector<uint32_t> block;
			block.assign(size_t(k.w) * k.h, 0);
			blockRows(p, k, [](uint32_t *px, size_t at, size_t n) {
				std::memcpy(&block[at], px, n * 4);
			});
			benchmark::DoNotOptimize(block.data());
			break;
		}
		case Call::Restore:
			blockRows(p, k, [&k](uint32_t *px, size_t at, size_t n) {
				std::memcpy(px, &k.block[at], n * 4);
			});
			break;
		case Call::Sync:
			for (auto &r : plain)
				if (!r.second.hidden)
					r.second.shown = r.second.px;
			break;
		}
	}
}

// Each region as the simulator has it now, for the plain arrays.
void takeRegions()
{
	plain.clear();
	for (int handle : sim::regions()) {
		const sim::Region *r = sim::region(handle);
		Plain &p = plain[word(handle)];
		p.w = r->w;
		p.h = r->h;
		p.hidden = (r->flags & OSD_FLAG_HIDDEN) != 0;
		p.px = r->px;
	}
}

bool sameAsHost()
{
	for (auto &r : plain) {
		const sim::Region *h = sim::region(r.first);
		if (!h || h->px != r.second.px)
			return false;
	}
	return true;
}

void BM_HostRepaint(benchmark::State &state)
{
	if (!recordRepaint()) {
		state.SkipWithError("no repaint to play back");
		return;
	}
	for (auto _ : state)
		playThroughHost();
	sim::unloadPlugin();
}
BENCHMARK(BM_HostRepaint);

void BM_PlainRepaint(benchmark::State &state)
{
	if (!recordRepaint()) {
		state.SkipWithError("no repaint to play back");
		return;
	}
	// From the same pixels, both must draw the same.
	takeRegions();
	playThroughHost();
	playPlain();
	if (!sameAsHost()) {
		state.SkipWithError("the plain drawing differs from the simulator's");
		sim::unloadPlugin();
		return;
	}
	for (auto _ : state)
		playPlain();
	sim::unloadPlugin();
}
BENCHMARK(BM_PlainRepaint);

} // namespace
