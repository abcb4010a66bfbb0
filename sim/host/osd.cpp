// The OSD: numbered regions with real ARGB pixels, drawing calls that clip
// to their region whatever coordinates they are given, and the screen that
// TAP_Osd_Sync shows: the visible regions as they were at the sync.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "internal.h"

namespace sim
{

namespace
{

constexpr int kFirstHandle = 128;
constexpr int kLastHandle = 65535;
// A receiver has room for a handful of regions; this many full-screen ones
// already take 100 MB here.
constexpr size_t kMaxRegions = 64;

// What the last sync showed: the visible regions in creation order, each
// with a copy of its pixels. The screen is composed from them when it is
// first asked for, so that a sync costs one copy of the shown pixels, as a
// flush of the OSD plane does on a receiver.
struct Shown {
	int x, y, w, h;
	std::vector<uint32_t> px;
};

// Rows y0..y1-1, columns x0..x1-1 of the screen; empty when x0 >= x1.
struct Box {
	int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
	bool empty() const
	{
		return x0 >= x1 || y0 >= y1;
	}
	void add(const Box &b)
	{
		if (b.empty())
			return;
		if (empty()) {
			*this = b;
			return;
		}
		x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
		x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
	}
};

struct Osd {
	std::map<int, std::unique_ptr<Region>> regions;
	std::vector<int> order; // creation order
	int nextHandle = kFirstHandle;
	std::vector<Shown> shown;
	// What the screen was last composed from: the next composition redoes
	// only where it and shown differ.
	std::vector<Shown> composed;
	bool screenStale = false;
	std::vector<uint32_t> screen =
	        std::vector<uint32_t>(size_t(kScreenW) * kScreenH, 0xFF000000);
	// Composed anew since the page last asked: all of it at first.
	Box changed{0, 0, kScreenW, kScreenH};
	int syncs = 0;
	bool normal = true;
	std::vector<PutSCall> putS;
	int createFailCountdown = 0;
} osd;

// A rectangle of a region after clipping: columns x0..x1-1, rows y0..y1-1.
struct Span {
	int x0, y0, x1, y1;
};

// Coordinates arrive as 32-bit values of any size; working in 64 bits keeps
// x + w from wrapping around into the region.
bool clip(int64_t x, int64_t y, int64_t w, int64_t h, int W, int H, Span *s)
{
	int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
	int64_t x1 = x + w > W ? W : x + w, y1 = y + h > H ? H : y + h;
	if (w <= 0 || h <= 0 || x0 >= x1 || y0 >= y1)
		return false;
	*s = Span{int(x0), int(y0), int(x1), int(y1)};
	return true;
}

Region *find(int handle)
{
	auto it = osd.regions.find(handle);
	return it == osd.regions.end() ? nullptr : it->second.get();
}

// The region a drawing call names; a handle of no region (deleted, never
// made, 0) is refused and reported.
Region *live(int handle, const char *call)
{
	Region *r = find(handle);
	if (!r)
		internal::warn(call, "region " + std::to_string(handle) + " is not there");
	return r;
}

// SaveBox, RestoreBox and Copy work on a rectangle that must lie inside the
// region; our host clips, a receiver may read or write past the region.
void checkInside(const char *call, const char *which, const Region *r, dword x, dword y, dword w,
                 dword h)
{
	if (uint64_t(x) + w <= uint64_t(r->w) && uint64_t(y) + h <= uint64_t(r->h))
		return;
	char args[160];
	std::snprintf(args, sizeof args, "%sregion %d: %u,%u %u x %u outside its %d x %d", which,
	              r->handle, x, y, w, h, r->w, r->h);
	internal::warn(call, args);
}

uint32_t &pixel(Region *r, int x, int y)
{
	return r->px[size_t(y) * size_t(r->w) + size_t(x)];
}

// Source-over of non-premultiplied ARGB.
inline uint32_t over(uint32_t dst, uint32_t src)
{
	uint32_t sa = src >> 24;
	if (sa == 255)
		return src;
	if (sa == 0)
		return dst;
	uint32_t da = dst >> 24;
	uint32_t rest = da * (255 - sa);    // destination weight, times 255
	uint32_t outA255 = sa * 255 + rest; // result alpha, times 255
	uint32_t out = ((outA255 + 127) / 255) << 24;
	for (int shift = 0; shift <= 16; shift += 8) {
		uint32_t sc = (src >> shift) & 0xFF, dc = (dst >> shift) & 0xFF;
		uint32_t c = (sc * sa * 255 + dc * rest + outA255 / 2) / outA255;
		out |= c << shift;
	}
	return out;
}

void put(Region *r, int x, int y, uint32_t color, bool blend)
{
	uint32_t &p = pixel(r, x, y);
	p = blend ? over(p, color) : color;
}

// The first row pixel by pixel, the others copied from it: fills of whole
// screens are the bulk of every menu repaint.
void fill(Region *r, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t color)
{
	Span s;
	if (!clip(x, y, w, h, r->w, r->h, &s) || !internal::kPixels)
		return;
	uint32_t *first = &pixel(r, s.x0, s.y0);
	size_t n = size_t(s.x1 - s.x0);
	for (size_t i = 0; i < n; i++)
		first[i] = color;
	for (int yy = s.y0 + 1; yy < s.y1; yy++)
		std::memcpy(&pixel(r, s.x0, yy), first, n * sizeof(uint32_t));
}

int takeHandle()
{
	for (int tries = 0; tries <= kLastHandle - kFirstHandle; tries++) {
		int h = osd.nextHandle;
		osd.nextHandle = h == kLastHandle ? kFirstHandle : h + 1;
		if (!find(h))
			return h;
	}
	return -1;
}

// The pixels of an image descriptor, handed to a sink run by run, each run
// within one row: sink(column, row, count, words, color) gets either count
// pixel words at words (unaligned) or, with words null, count pixels of
// color. Stops early once the rows run past what the sink can use.
template <typename Sink> bool decodeImage(const TapImage *gd, int lastUsefulRow, Sink sink)
{
	if (!gd || !gd->data || gd->dataFormat != 1 ||
	    (gd->compressMethod != 2 && gd->compressMethod != 0))
		return false;
	const int w = gd->width, h = gd->height;
	const uint64_t total = uint64_t(w) * h;
	if (total == 0)
		return true;
	const uint8_t *in = static_cast<const uint8_t *>(gd->data);
	auto word = [&in]() {
		uint32_t v;
		std::memcpy(&v, in, 4);
		in += 4;
		return v;
	};
	// Column and row kept as counters: no division per pixel.
	uint64_t done = 0;
	int col = 0, row = 0;
	const int64_t last = lastUsefulRow;
	auto useful = [&]() { return done < total && row <= last; };
	// n pixels from the stream (literal) or of one color, cut at row ends.
	auto emit = [&](uint64_t n, bool literal, uint32_t color) {
		while (n && useful()) {
			int take = int(std::min<uint64_t>(n, uint64_t(w - col)));
			sink(col, row, take, literal ? in : nullptr, color);
			if (literal)
				in += size_t(take) * 4;
			done += uint64_t(take);
			n -= uint64_t(take);
			col += take;
			if (col == w) {
				col = 0;
				row++;
			}
		}
	};
	if (gd->compressMethod == 0) {
		emit(total, true, 0);
		return true;
	}
	while (useful()) {
		uint32_t head = word();
		uint64_t count = head & 0x7FFFFFFF;
		// A count of 0 cannot be in a well-formed stream; reading on would
		// run past the data.
		if (count == 0)
			return false;
		if (count > total - done)
			count = total - done;
		if (head & 0x80000000)
			emit(count, false, word());
		else
			emit(count, true, 0);
	}
	return true;
}

} // namespace

namespace internal
{

void resetOsd()
{
	for (auto &r : osd.regions)
		firmwareSetRegionSize(r.first, 0, 0);
	osd = Osd();
}

} // namespace internal

namespace host
{

int osdCreate(dword x, dword y, dword w, dword h, byte lutIdx, dword flags)
{
	(void)lutIdx;
	if (osd.createFailCountdown > 0 && --osd.createFailCountdown == 0)
		return -1;
	if (w == 0 || h == 0 || x >= dword(kScreenW) || y >= dword(kScreenH) ||
	    w > dword(kScreenW) - x || h > dword(kScreenH) - y || osd.regions.size() >= kMaxRegions)
		return -1;
	int handle = takeHandle();
	if (handle < 0)
		return -1;
	auto r = std::make_unique<Region>();
	r->handle = handle;
	r->x = int(x);
	r->y = int(y);
	r->w = int(w);
	r->h = int(h);
	r->flags = flags;
	if (internal::kPixels)
		r->px.assign(size_t(w) * h, 0);
	osd.regions[handle] = std::move(r);
	osd.order.push_back(handle);
	internal::firmwareSetRegionSize(handle, int(w), int(h));
	return handle;
}

int osdDelete(word rgn)
{
	auto it = osd.regions.find(rgn);
	if (it == osd.regions.end()) {
		live(rgn, "TAP_Osd_Delete");
		return -1;
	}
	osd.regions.erase(it);
	for (size_t i = 0; i < osd.order.size(); i++)
		if (osd.order[i] == rgn) {
			osd.order.erase(osd.order.begin() + long(i));
			break;
		}
	internal::firmwareSetRegionSize(rgn, 0, 0);
	return 0;
}

int osdSync()
{
	// The first sync since the screen was composed keeps what it was
	// composed from (a swap: the copies below reuse the older buffers).
	if (!osd.screenStale)
		std::swap(osd.shown, osd.composed);
	size_t n = 0;
	for (int handle : osd.order) {
		Region *r = find(handle);
		if (r->flags & OSD_FLAG_HIDDEN)
			continue;
		if (n == osd.shown.size())
			osd.shown.emplace_back();
		Shown &s = osd.shown[n++];
		s.x = r->x;
		s.y = r->y;
		s.w = r->w;
		s.h = r->h;
		if (internal::kPixels)
			s.px = r->px;
	}
	osd.shown.resize(n);
	osd.screenStale = true;
	osd.syncs++;
	return 0;
}

int osdFillBox(word rgn, dword x, dword y, dword w, dword h, dword color)
{
	Region *r = live(rgn, "TAP_Osd_FillBox");
	if (!r)
		return -1;
	fill(r, x, y, w, h, color);
	return 0;
}

// A frame of the given thickness, inside the rectangle.
int osdDrawRectangle(word rgn, dword x, dword y, dword w, dword h, dword thick, dword color)
{
	Region *r = live(rgn, "TAP_Osd_DrawRectangle");
	if (!r)
		return -1;
	int64_t tw = thick < w ? thick : w, th = thick < h ? thick : h;
	int64_t X = x, Y = y, W = w, H = h;
	fill(r, X, Y, W, th, color);
	fill(r, X, Y + H - th, W, th, color);
	fill(r, X, Y, tw, H, color);
	fill(r, X + W - tw, Y, tw, H, color);
	return 0;
}

// One-pixel edges: c1 along the top and left, c2 along the bottom and right,
// the inside filled.
int osdDraw3dBoxFill(word rgn, dword x, dword y, dword w, dword h, dword c1, dword c2,
                     dword fillColor)
{
	Region *r = live(rgn, "TAP_Osd_Draw3dBoxFill");
	if (!r)
		return -1;
	int64_t X = x, Y = y, W = w, H = h;
	if (W > 2 && H > 2)
		fill(r, X + 1, Y + 1, W - 2, H - 2, fillColor);
	fill(r, X, Y, W, 1, c1);
	fill(r, X, Y, 1, H, c1);
	fill(r, X, Y + H - 1, W, 1, c2);
	fill(r, X + W - 1, Y, 1, H, c2);
	return 0;
}

int osdPutGd(word rgn, int x, int y, const TapImage *gd, int sprite)
{
	Region *r = live(rgn, "TAP_Osd_PutGd");
	if (!r)
		return -1;
	int64_t lastRow = int64_t(r->h) - 1 - y;
	if (lastRow < 0)
		return gd ? 0 : -1;
	bool blend = sprite != 0;
	// Each run clipped once to the region's columns.
	bool ok =
	        decodeImage(gd, int(lastRow > 0x7FFFFFFF ? 0x7FFFFFFF : lastRow),
	                    [&](int ix, int iy, int n, const uint8_t *words, uint32_t color) {
		                    int64_t py = int64_t(y) + iy, px0 = int64_t(x) + ix;
		                    if (py < 0 || py >= r->h || !internal::kPixels)
			                    return;
		                    int64_t a = std::max<int64_t>(px0, 0);
		                    int64_t b = std::min<int64_t>(px0 + n, r->w);
		                    for (int64_t px = a; px < b; px++) {
			                    if (words)
				                    std::memcpy(&color, words + (px - px0) * 4, 4);
			                    put(r, int(px), int(py), color, blend);
		                    }
	                    });
	return ok ? 0 : -1;
}

int osdCopy(word src, word dst, dword x, dword y, dword w, dword h, dword dx, dword dy, int sprite)
{
	Region *s = live(src, "TAP_Osd_Copy"), *d = live(dst, "TAP_Osd_Copy");
	if (!s || !d)
		return -1;
	checkInside("TAP_Osd_Copy", "source ", s, x, y, w, h);
	checkInside("TAP_Osd_Copy", "target ", d, dx, dy, w, h);
	Span a;
	if (!clip(x, y, w, h, s->w, s->h, &a))
		return 0;
	// Shift into the target, clip there, and take the same part of the source.
	int64_t ox = int64_t(dx) - int64_t(x), oy = int64_t(dy) - int64_t(y);
	Span b;
	if (!clip(a.x0 + ox, a.y0 + oy, a.x1 - a.x0, a.y1 - a.y0, d->w, d->h, &b) ||
	    !internal::kPixels)
		return 0;
	int cw = b.x1 - b.x0, ch = b.y1 - b.y0;
	int sx = int(b.x0 - ox), sy = int(b.y0 - oy);
	if (!sprite) {
		// Row by row; within one region the rows go in the order that
		// reads each row before it is overwritten, and memmove takes care
		// of a row that overlaps itself.
		bool up = s == d && oy > 0;
		for (int i = 0; i < ch; i++) {
			int yy = up ? ch - 1 - i : i;
			std::memmove(&pixel(d, b.x0, b.y0 + yy), &pixel(s, sx, sy + yy),
			             size_t(cw) * 4);
		}
		return 0;
	}
	// Blending reads the target too: through a block, so that a copy within
	// one region reads the source as it was.
	std::vector<uint32_t> block(size_t(cw) * ch);
	for (int yy = 0; yy < ch; yy++)
		std::memcpy(&block[size_t(yy) * cw], &pixel(s, sx, sy + yy), size_t(cw) * 4);
	for (int yy = 0; yy < ch; yy++) {
		const uint32_t *in = &block[size_t(yy) * cw];
		uint32_t *out = &pixel(d, b.x0, b.y0 + yy);
		for (int xx = 0; xx < cw; xx++)
			out[xx] = over(out[xx], in[xx]);
	}
	return 0;
}

// A block of w x h pixels from the host's allocator (the caller frees it
// with TAP_MemFree); pixels outside the region are 0. Without pixels the
// block is left as the allocator gave it.
byte *osdSaveBox(word rgn, dword x, dword y, dword w, dword h)
{
	Region *r = live(rgn, "TAP_Osd_SaveBox");
	uint64_t bytes = uint64_t(w) * h * 4;
	if (!r)
		return nullptr;
	checkInside("TAP_Osd_SaveBox", "", r, x, y, w, h);
	if (bytes == 0 || bytes > 0xFFFFFFFFu)
		return nullptr;
	if (!internal::kPixels)
		return static_cast<byte *>(internal::memAllocUnfilled(dword(bytes)));
	auto *block = static_cast<byte *>(memAlloc(dword(bytes)));
	if (!block)
		return nullptr;
	// Row by row: the part inside the region copied, the rest zero.
	uint64_t inside = x < uint64_t(r->w) ? std::min<uint64_t>(w, uint64_t(r->w) - x) : 0;
	for (uint64_t row = 0; row < h; row++) {
		byte *out = block + row * w * 4;
		uint64_t py = y + row, n = py < uint64_t(r->h) ? inside : 0;
		if (n)
			std::memcpy(out, &pixel(r, int(x), int(py)), n * 4);
		std::memset(out + n * 4, 0, (w - n) * 4);
	}
	return block;
}

void osdRestoreBox(word rgn, dword x, dword y, dword w, dword h, void *data)
{
	Region *r = live(rgn, "TAP_Osd_RestoreBox");
	Span s;
	if (!r)
		return;
	checkInside("TAP_Osd_RestoreBox", "", r, x, y, w, h);
	if (!data || !clip(x, y, w, h, r->w, r->h, &s) || !internal::kPixels)
		return;
	const byte *in = static_cast<const byte *>(data);
	for (int yy = s.y0; yy < s.y1; yy++) {
		uint64_t i = (uint64_t(yy) - y) * w + (uint64_t(s.x0) - x);
		std::memcpy(&pixel(r, s.x0, yy), in + i * 4, size_t(s.x1 - s.x0) * 4);
	}
}

void exitNormal()
{
	osd.normal = false;
}

void enterNormal()
{
	osd.normal = true;
}

} // namespace host

const Region *region(int handle)
{
	return find(handle);
}

std::vector<int> regions()
{
	return osd.order;
}

namespace
{

// The part of the screen a shown region covers.
Box boxOf(const Shown &s)
{
	Box b{std::max(s.x, 0), std::max(s.y, 0), std::min(s.x + s.w, kScreenW),
	      std::min(s.y + s.h, kScreenH)};
	return b.empty() ? Box{} : b;
}

// Where a region shown at the same place as before differs from its last
// pixels, eight bytes at a time for the rows that did not change.
Box changedIn(const Shown &was, const Shown &now)
{
	Box out;
	const size_t w = size_t(now.w);
	for (int y = 0; y < now.h; y++) {
		const uint32_t *a = &was.px[size_t(y) * w], *b = &now.px[size_t(y) * w];
		uint64_t diff = 0;
		size_t i = 0;
		for (; i + 1 < w; i += 2) {
			uint64_t p, q;
			std::memcpy(&p, a + i, 8);
			std::memcpy(&q, b + i, 8);
			diff |= p ^ q;
		}
		if (i < w)
			diff |= a[i] ^ b[i];
		if (!diff)
			continue;
		size_t l = 0, r = w - 1;
		while (a[l] == b[l])
			l++;
		while (a[r] == b[r])
			r--;
		out.add(Box{now.x + int(l), now.y + y, now.x + int(r) + 1, now.y + y + 1});
	}
	Box clip = boxOf(now);
	out.x0 = std::max(out.x0, clip.x0), out.y0 = std::max(out.y0, clip.y0);
	out.x1 = std::min(out.x1, clip.x1), out.y1 = std::min(out.y1, clip.y1);
	return out.empty() ? Box{} : out;
}

// Where the screen composed from now differs from the one composed from
// was: a region's stack of pixels changed only where one of its layers did.
Box damage(const std::vector<Shown> &was, const std::vector<Shown> &now)
{
	Box out;
	for (size_t i = 0; i < std::max(was.size(), now.size()); i++) {
		const bool a = i < was.size(), b = i < now.size();
		if (a && b && was[i].x == now[i].x && was[i].y == now[i].y &&
		    was[i].w == now[i].w && was[i].h == now[i].h &&
		    was[i].px.size() == now[i].px.size()) {
			out.add(changedIn(was[i], now[i]));
			continue;
		}
		if (a)
			out.add(boxOf(was[i]));
		if (b)
			out.add(boxOf(now[i]));
	}
	return out;
}

} // namespace

// Composed again only where the shown regions changed since the last
// composition: a key that moves a menu's cursor redoes two rows of it, not
// the whole screen.
const std::vector<uint32_t> &screen()
{
	if (!osd.screenStale || !internal::kPixels)
		return osd.screen;
	const Box d = damage(osd.composed, osd.shown);
	osd.screenStale = false;
	if (d.empty())
		return osd.screen;
	for (int y = d.y0; y < d.y1; y++)
		std::fill(&osd.screen[size_t(y) * kScreenW + size_t(d.x0)],
		          &osd.screen[size_t(y) * kScreenW + size_t(d.x1)], 0xFF000000u);
	for (const Shown &r : osd.shown) {
		const Box b = boxOf(r);
		const int x0 = std::max(b.x0, d.x0), x1 = std::min(b.x1, d.x1);
		const int y0 = std::max(b.y0, d.y0), y1 = std::min(b.y1, d.y1);
		for (int y = y0; y < y1; y++) {
			uint32_t *out = &osd.screen[size_t(y) * kScreenW];
			const uint32_t *in = r.px.data() + size_t(y - r.y) * size_t(r.w);
			for (int x = x0; x < x1; x++)
				out[x] = over(out[x], in[x - r.x]);
		}
	}
	osd.changed.add(d);
	return osd.screen;
}

bool takeScreenChange(int *x, int *y, int *w, int *h)
{
	screen();
	const Box b = osd.changed;
	osd.changed = Box{};
	*x = b.x0, *y = b.y0, *w = b.x1 - b.x0, *h = b.y1 - b.y0;
	return !b.empty();
}

int shownRegions()
{
	return int(osd.shown.size());
}

int syncCount()
{
	return osd.syncs;
}

bool normalMode()
{
	return osd.normal;
}

const std::vector<PutSCall> &putSCalls()
{
	return osd.putS;
}

void failOsdCreate(int nth)
{
	osd.createFailCountdown = nth > 0 ? nth : 0;
}

namespace internal
{

void recordPutS(const PutSCall &call)
{
	osd.putS.push_back(call);
}

Region *findRegion(int handle)
{
	return find(handle);
}

} // namespace internal

} // namespace sim
