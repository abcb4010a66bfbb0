// OSD regions: handles, the firmware's region table, drawing that stays in
// its region whatever it is given, and the composed screen.
#include "simfixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <set>

namespace
{

// It lies 16 below the 32-bit limit, so adding 0x20 wraps to 16. Clipping that sums in 32 bits
// would take such a box for one that ends inside the region.
constexpr dword kHuge = 0xFFFFFFF0u;

// A distinct value for each pixel, so that a moved pixel is recognised.
uint32_t tag(int x, int y)
{
	// x takes the low 12 bits and y the next 12, so tags stay distinct and opaque for coordinates
	// up to 4095. tag(3, 2) is 0xFF002003.
	return 0xFF000000u | uint32_t(y) << 12 | uint32_t(x);
}

// Fills the region one pixel at a time through TAP_Osd_FillBox, so tests that start from tags also
// depend on that call. The handle must name an existing region, as the pointer is used unchecked.
void paintTags(int rgn)
{
	const sim::Region *r = sim::region(rgn);
	for (int y = 0; y < r->h; y++)
		for (int x = 0; x < r->w; x++)
			TAP_Osd_FillBox(word(rgn), dword(x), dword(y), 1, 1, tag(x, y));
}

// The right and bottom edges are exclusive, and a zero or negative size contains nothing. The
// 64-bit arguments keep sums such as kHuge + 0x20 from wrapping, so expectations stay independent
// of the 32-bit arithmetic under test.
bool inRect(int64_t px, int64_t py, int64_t x, int64_t y, int64_t w, int64_t h)
{
	return px >= x && py >= y && px < x + w && py < y + h;
}

// Each pixel of the region against what it should be.
void expectPixels(int rgn, const std::function<uint32_t(int, int)> &want, const std::string &what)
{
	const sim::Region *r = sim::region(rgn);
	// Only the first three mismatches are reported, so one wrong box does not flood the output
	// with hundreds of failures.
	int wrong = 0;
	for (int y = 0; y < r->h; y++)
		for (int x = 0; x < r->w; x++)
			if (r->at(x, y) != want(x, y) && wrong++ < 3)
				ADD_FAILURE() << what << ": pixel " << x << "," << y << " is "
				              << std::hex << r->at(x, y) << " not " << want(x, y);
}

// Method 2 words for a row-by-row list of pixels: runs of equal pixels as
// runs, the rest as literal stretches.
std::vector<uint32_t> encode(const std::vector<uint32_t> &px)
{
	// Five pixels of v followed by different a and b become 0x80000005, v, 2, a, b. The top bit
	// marks a run; without it the word counts the literal pixels that follow.
	std::vector<uint32_t> out;
	size_t i = 0;
	while (i < px.size()) {
		size_t j = i;
		while (j < px.size() && px[j] == px[i])
			j++;
		if (j - i >= 3) {
			out.push_back(0x80000000u | uint32_t(j - i));
			out.push_back(px[i]);
			i = j;
			continue;
		}
		size_t k = i;
		// The literal stretch ends where three equal pixels begin, since those make a run. Fewer
		// than three equal pixels start at i here, so k advances at least once and the outer loop
		// cannot stall.
		while (k < px.size() &&
		       !(k + 2 < px.size() && px[k] == px[k + 1] && px[k] == px[k + 2]))
			k++;
		out.push_back(uint32_t(k - i));
		out.insert(out.end(), px.begin() + long(i), px.begin() + long(k));
		i = k;
	}
	return out;
}

TapImage image(const std::vector<uint32_t> &words, int w, int h)
{
	TapImage gd = {};
	gd.version = 1;
	gd.dataFormat = 1;
	gd.compressMethod = 2;
	// The image only points at the words, so the vector must outlive it and must not be resized
	// while it is in use.
	gd.data = words.data();
	// This is the size of the unpacked picture, not of the packed words: 2 x 2 pixels give 16 even
	// when two words hold them.
	gd.size = dword(w) * dword(h) * 4;
	gd.width = word(w);
	gd.height = word(h);
	return gd;
}

// The fields are unsigned, so kHuge as a position means far to the right or below, not 16 pixels
// before the edge. The expectations therefore want nothing drawn for it.
struct Rect {
	dword x, y, w, h;
};

// Rectangles against a 40 x 30 region: inside, on and past every edge, and
// values whose 32-bit sums wrap around.
const Rect kRects[] = {
        {5, 5, 10, 10},
        {0, 0, 40, 30},
        {35, 10, 10, 5},
        {10, 25, 5, 10},
        {39, 29, 1, 1},
        {40, 0, 1, 1},
        {0, 30, 1, 1},
        {30, 20, 100, 100},
        {kHuge, 0, 0x20, 5},
        {0, kHuge, 5, 0x20},
        {5, 5, 0xFFFFFFFFu, 2},
        {2, 3, 4, 0xFFFFFFFFu},
        {kHuge, kHuge, kHuge, kHuge},
        {0, 0, 0, 10},
        {0, 0, 10, 0},
};

} // namespace

using OsdTest = SimTest;

TEST_F(OsdTest, RegionsGetHandlesFrom128AndTheTableKnowsTheirSizes)
{
	auto *table = static_cast<FwOsdInfo *>(sim::firmwareSymbol(FW_SYM_OSD_INFO));
	ASSERT_NE(table, nullptr);
	int a = TAP_Osd_Create(0, 0, 720, 576, 0, 0);
	int b = TAP_Osd_Create(10, 20, 100, 50, 0, OSD_FLAG_HIDDEN);
	ASSERT_GE(a, 128);
	ASSERT_GE(b, 128);
	EXPECT_NE(a, b);
	EXPECT_EQ(sim::regions(), (std::vector<int>{a, b}));
	// The firmware's table is indexed by the handle itself, without subtracting 128.
	EXPECT_EQ(table[a].width, 720);
	EXPECT_EQ(table[a].height, 576);
	EXPECT_EQ(table[b].width, 100);
	EXPECT_EQ(table[b].height, 50);
	const sim::Region *r = sim::region(b);
	EXPECT_EQ(r->x, 10);
	EXPECT_EQ(r->y, 20);
	EXPECT_EQ(r->flags & OSD_FLAG_HIDDEN, dword(OSD_FLAG_HIDDEN));
	EXPECT_EQ(TAP_Osd_Delete(word(a)), 0);
	// Deleting clears the table entry, so a stale handle reads as a region of size zero.
	EXPECT_EQ(table[a].width, 0);
	EXPECT_EQ(table[a].height, 0);
	EXPECT_EQ(sim::region(a), nullptr);
	EXPECT_EQ(TAP_Osd_Delete(word(a)), -1);
	EXPECT_EQ(TAP_Osd_Delete(0), -1);
	EXPECT_EQ(sim::regions(), (std::vector<int>{b}));
	restart(); // loads the firmware objects anew, perhaps elsewhere
	table = static_cast<FwOsdInfo *>(sim::firmwareSymbol(FW_SYM_OSD_INFO));
	EXPECT_TRUE(sim::regions().empty());
	EXPECT_EQ(table[b].width, 0);
}

TEST_F(OsdTest, CreateRefusesRegionsThatDoNotFitTheScreen)
{
	// These have no area, start past the screen, or reach one pixel too far, as 1 + 720 = 721
	// does. In the kHuge case with width 0x20 the 32-bit sum wraps to 16 and would seem to fit.
	const Rect bad[] = {{0, 0, 0, 10},  {0, 0, 10, 0},  {720, 0, 1, 1},      {0, 576, 1, 1},
	                    {1, 0, 720, 1}, {0, 1, 1, 576}, {kHuge, 0, 0x20, 1}, {0, 0, kHuge, 1}};
	for (const Rect &r : bad)
		EXPECT_EQ(TAP_Osd_Create(r.x, r.y, r.w, r.h, 0, 0), -1)
		        << r.x << "," << r.y << " " << r.w << "x" << r.h;
	EXPECT_TRUE(sim::regions().empty());
	// The last pixel of the screen is still allowed, as 719 + 1 is exactly 720.
	EXPECT_GE(TAP_Osd_Create(719, 575, 1, 1, 0, 0), 128);
}

TEST_F(OsdTest, HandlesAreNotReusedAtOnceAndRunOutGracefully)
{
	std::set<int> seen;
	for (int i = 0; i < 200; i++) {
		int h = TAP_Osd_Create(0, 0, 8, 8, 0, 0);
		ASSERT_GE(h, 128);
		// Each region is deleted before the next is created, yet all 200 handles must differ, so
		// that a handle kept too long does not soon name someone else's region.
		EXPECT_TRUE(seen.insert(h).second);
		TAP_Osd_Delete(word(h));
	}
	int made = 0;
	// The regions are kept this time, so creation must fail at some point. The limit of 10000
	// turns a supply that never ends into a failure instead of a hang.
	while (TAP_Osd_Create(0, 0, 4, 4, 0, 0) >= 128)
		ASSERT_LT(++made, 10000);
	EXPECT_GT(made, 8);
	EXPECT_EQ(TAP_Osd_Create(0, 0, 4, 4, 0, 0), -1);
}

TEST_F(OsdTest, FillBoxClipsAtEveryEdge)
{
	int rgn = TAP_Osd_Create(100, 100, 40, 30, 0, 0);
	// Nothing is drawn into this second region. It must still be all zero at the end, which shows
	// both that new regions start cleared and that no clipped fill spilled over.
	int other = TAP_Osd_Create(0, 0, 40, 30, 0, 0);
	for (const Rect &c : kRects) {
		// The background is laid down again so that pixels from the previous case cannot hide a
		// missing or misplaced fill.
		TAP_Osd_FillBox(word(rgn), 0, 0, 40, 30, 0xFF000001);
		// A box wholly outside still returns 0; the calls that give -1 below name no region. Of
		// {35, 10, 10, 5} only columns 35 to 39 are painted.
		EXPECT_EQ(TAP_Osd_FillBox(word(rgn), c.x, c.y, c.w, c.h, 0xFFABCDEF), 0);
		expectPixels(
		        rgn,
		        [&](int x, int y) {
			        return inRect(x, y, c.x, c.y, c.w, c.h) ? 0xFFABCDEFu : 0xFF000001u;
		        },
		        "fill " + std::to_string(c.x) + "," + std::to_string(c.y));
	}
	expectPixels(
	        other, [](int, int) { return 0u; }, "other region");
	EXPECT_EQ(TAP_Osd_FillBox(0, 0, 0, 1, 1, 0xFFFFFFFF), -1);
	EXPECT_EQ(TAP_Osd_FillBox(12345, 0, 0, 1, 1, 0xFFFFFFFF), -1);
}

TEST_F(OsdTest, CopyClipsOnBothSides)
{
	// The regions differ in size so that clipping against the wrong one shows up. The source is
	// hidden, which must not keep it from being read.
	int src = TAP_Osd_Create(0, 0, 40, 30, 0, OSD_FLAG_HIDDEN);
	int dst = TAP_Osd_Create(0, 0, 25, 20, 0, 0);
	paintTags(src);
	struct {
		dword x, y, w, h, dx, dy;
	} cases[] = {
	        {0, 0, 40, 30, 0, 0},         {10, 5, 10, 10, 2, 3},  {30, 20, 20, 20, 0, 0},
	        {0, 0, 10, 10, 20, 15},       {5, 5, 10, 10, 24, 19}, {5, 5, 10, 10, 25, 0},
	        {39, 29, 5, 5, 0, 0},         {40, 0, 5, 5, 0, 0},    {kHuge, 0, 0x20, 5, 0, 0},
	        {0, 0, 5, 5, kHuge, 0},       {0, 0, 5, 5, 0, kHuge}, {0, 0, kHuge, kHuge, 3, 3},
	        {2, 2, 0xFFFFFFFFu, 4, 0, 0},
	};
	for (auto &c : cases) {
		TAP_Osd_FillBox(word(dst), 0, 0, 25, 20, 0xFF000001);
		EXPECT_EQ(TAP_Osd_Copy(word(src), word(dst), c.x, c.y, c.w, c.h, c.dx, c.dy, 0), 0);
		expectPixels(
		        dst,
		        [&](int x, int y) {
			        // Each target pixel is traced back to its source. With {10, 5, 10, 10, 2, 3},
			        // pixel (2, 3) comes from (10, 5). For {30, 20, 20, 20, 0, 0} the source has
			        // only 10 x 10 pixels left, so the rest of the target box must keep its
			        // background.
			        int64_t sx = int64_t(x) - c.dx + c.x, sy = int64_t(y) - c.dy + c.y;
			        bool from = inRect(x, y, c.dx, c.dy, c.w, c.h) &&
			                    inRect(sx, sy, 0, 0, 40, 30);
			        return from ? tag(int(sx), int(sy)) : 0xFF000001u;
		        },
		        "copy " + std::to_string(c.x) + "," + std::to_string(c.y) + " to " +
		                std::to_string(c.dx) + "," + std::to_string(c.dy));
	}
	EXPECT_EQ(TAP_Osd_Copy(word(src), 999, 0, 0, 1, 1, 0, 0, 0), -1);
	EXPECT_EQ(TAP_Osd_Copy(999, word(dst), 0, 0, 1, 1, 0, 0, 0), -1);
}

TEST_F(OsdTest, CopyWithinOneRegionMovesTheOriginalPixels)
{
	int rgn = TAP_Osd_Create(0, 0, 40, 30, 0, 0);
	// Each direction of overlap: down, up, left, right, both, and in place.
	const struct {
		dword x, y, dx, dy;
	} cases[] = {{0, 0, 3, 2}, {6, 5, 3, 2}, {6, 5, 9, 1},  {6, 5, 2, 8},
	             {6, 5, 6, 9}, {6, 5, 6, 1}, {6, 5, 10, 5}, {6, 5, 6, 5}};
	for (const auto &c : cases) {
		// The previous copy has overwritten some tags, and the expectation needs every pixel to
		// name its own place.
		paintTags(rgn);
		TAP_Osd_Copy(word(rgn), word(rgn), c.x, c.y, 20, 20, c.dx, c.dy, 0);
		expectPixels(
		        rgn,
		        [&](int x, int y) {
			        // The wanted value is the tag from before the copy. If rows or columns were
			        // copied in the wrong order for the direction of the move, pixels already
			        // overwritten would be read and their tags would not match. The boxes all fit
			        // the region, so clipping plays no part.
			        return inRect(x, y, c.dx, c.dy, 20, 20)
			                       ? tag(int(x - c.dx + c.x), int(y - c.dy + c.y))
			                       : tag(x, y);
		        },
		        "overlapping copy " + std::to_string(c.x) + "," + std::to_string(c.y) +
		                " to " + std::to_string(c.dx) + "," + std::to_string(c.dy));
	}
}

TEST_F(OsdTest, SaveBoxGivesZeroOutsideTheRegionAndIsCounted)
{
	int rgn = TAP_Osd_Create(0, 0, 40, 30, 0, 0);
	paintTags(rgn);
	const Rect cases[] = {{0, 0, 40, 30},
	                      {30, 25, 20, 10},
	                      {38, 0, 4, 3},
	                      {45, 35, 2, 2},
	                      {kHuge, 1, 0x20, 2}};
	for (const Rect &c : cases) {
		// A saved box is an ordinary block of the host's heap: it raises the live count by one,
		// and the caller releases it with TAP_MemFree.
		long before = sim::mem().liveBlocks;
		byte *block = TAP_Osd_SaveBox(word(rgn), c.x, c.y, c.w, c.h);
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(sim::mem().liveBlocks, before + 1);
		EXPECT_GE(sim::mem().liveBytes, long(c.w * c.h * 4));
		for (dword row = 0; row < c.h; row++)
			for (dword col = 0; col < c.w; col++) {
				// The block is an array of bytes, so each pixel is copied out rather than read
				// through a cast pointer.
				uint32_t v;
				std::memcpy(&v, block + (row * c.w + col) * 4, 4);
				// Widening first keeps kHuge + col from wrapping to a column inside the region.
				// For {30, 25, 20, 10} the first 10 columns of the first 5 rows hold tags and the
				// rest is 0.
				int64_t x = int64_t(c.x) + col, y = int64_t(c.y) + row;
				uint32_t want =
				        inRect(x, y, 0, 0, 40, 30) ? tag(int(x), int(y)) : 0;
				ASSERT_EQ(v, want) << "box " << c.x << "," << c.y << " pixel "
				                   << col << "," << row;
			}
		EXPECT_EQ(TAP_MemFree(block), 0);
	}
	// Blocks that cannot be had.
	EXPECT_EQ(TAP_Osd_SaveBox(word(rgn), 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr);
	// 0x10000 x 0x10000 is 2 to the power 32, which is 0 in 32 bits. A size computed that way
	// would pass for a tiny block.
	EXPECT_EQ(TAP_Osd_SaveBox(word(rgn), 0, 0, 0x10000, 0x10000), nullptr);
	EXPECT_EQ(TAP_Osd_SaveBox(word(rgn), 0, 0, 0, 5), nullptr);
	EXPECT_EQ(TAP_Osd_SaveBox(999, 0, 0, 4, 4), nullptr);
	// The block's own allocation fails here, so null must be handed on, with nothing left
	// allocated.
	sim::failAlloc(1);
	EXPECT_EQ(TAP_Osd_SaveBox(word(rgn), 0, 0, 4, 4), nullptr);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

TEST_F(OsdTest, RestoreBoxWritesBackOnlyInsideTheRegion)
{
	int rgn = TAP_Osd_Create(0, 0, 40, 30, 0, 0);
	int src = TAP_Osd_Create(0, 0, 40, 30, 0, OSD_FLAG_HIDDEN);
	paintTags(src);
	const Rect cases[] = {{0, 0, 40, 30}, {10, 10, 5, 5},      {30, 25, 20, 10},
	                      {40, 30, 3, 3}, {kHuge, 2, 0x20, 3}, {2, kHuge, 3, 0x20}};
	for (const Rect &c : cases) {
		// The block holds the source's pixels of the same box (0 outside it).
		byte *block = TAP_Osd_SaveBox(word(src), c.x, c.y, c.w, c.h);
		ASSERT_NE(block, nullptr);
		TAP_Osd_FillBox(word(rgn), 0, 0, 40, 30, 0xFF000001);
		TAP_Osd_RestoreBox(word(rgn), c.x, c.y, c.w, c.h, block);
		expectPixels(
		        rgn,
		        [&](int x, int y) {
			        // Both regions have the same size, so restored pixels land where their tags
			        // say. Parts of the box outside the region were saved as 0, and those zeros
			        // must not appear anywhere.
			        return inRect(x, y, c.x, c.y, c.w, c.h) ? tag(x, y) : 0xFF000001u;
		        },
		        "restore " + std::to_string(c.x) + "," + std::to_string(c.y));
		TAP_MemFree(block);
	}
	// Huge boxes read only the part of the block that lands in the region.
	std::vector<uint32_t> small(4, 0xFF00FF00);
	TAP_Osd_FillBox(word(rgn), 0, 0, 40, 30, 0xFF000001);
	// Only the first of the four pixels falls inside, at the region's last column and row.
	TAP_Osd_RestoreBox(word(rgn), 39, 29, 2, 2, small.data());
	EXPECT_EQ(sim::region(rgn)->at(39, 29), 0xFF00FF00u);
	// A null block and an unknown handle must both be ignored; no result is looked at, only that
	// the calls return.
	TAP_Osd_RestoreBox(word(rgn), 0, 0, 4, 4, nullptr);
	TAP_Osd_RestoreBox(999, 0, 0, 4, 4, small.data());
}

TEST_F(OsdTest, PutGdDrawsTheCompressedImageClipped)
{
	const int w = 9, h = 7;
	std::vector<uint32_t> px(w * h);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			px[y * w + x] = x < 4 ? 0xFF112233u : tag(x, y); // runs and literals
	// Each row packs into a run of 4 and a literal stretch of 5, since the tags all differ, so
	// clipping has to cut through both kinds.
	std::vector<uint32_t> words = encode(px);
	TapImage gd = image(words, w, h);
	int rgn = TAP_Osd_Create(0, 0, 40, 30, 0, 0);
	// Image positions are signed, unlike those of the boxes, so an image may start left of or
	// above the region. At (-4, -3) its first 4 columns and 3 rows are cut off.
	struct {
		int x, y;
	} at[] = {{0, 0},
	          {5, 5},
	          {35, 27},
	          {-4, -3},
	          {-8, 10},
	          {39, 29},
	          {40, 0},
	          {0, 30},
	          {-9, 0},
	          {-100000, 3},
	          {0x7FFFFFF0, 0},
	          {0, 0x7FFFFFF0},
	          {int(0x80000000u), 0}};
	for (auto &p : at) {
		TAP_Osd_FillBox(word(rgn), 0, 0, 40, 30, 0xFF000001);
		EXPECT_EQ(TAP_Osd_PutGd(word(rgn), p.x, p.y, &gd, 0), 0);
		expectPixels(
		        rgn,
		        [&](int x, int y) {
			        // The subtraction needs 64 bits: with p.x at the lowest int, x - p.x is at
			        // least 2 to the power 31 and does not fit an int.
			        int64_t ix = int64_t(x) - p.x, iy = int64_t(y) - p.y;
			        return inRect(ix, iy, 0, 0, w, h) ? px[size_t(iy * w + ix)]
			                                          : 0xFF000001u;
		        },
		        "image at " + std::to_string(p.x) + "," + std::to_string(p.y));
	}
}

TEST_F(OsdTest, PutGdBlendsWithFlagOneAndCopiesWithFlagZero)
{
	std::vector<uint32_t> words = {0x80000004u, 0x80FF0000u}; // 4 pixels of half red
	TapImage gd = image(words, 2, 2);
	int rgn = TAP_Osd_Create(0, 0, 4, 2, 0, 0);
	TAP_Osd_FillBox(word(rgn), 0, 0, 4, 2, 0xFF0000FF);
	// The same image goes blended onto the left half and copied onto the right half, so one region
	// shows both modes.
	TAP_Osd_PutGd(word(rgn), 0, 0, &gd, 1);
	TAP_Osd_PutGd(word(rgn), 2, 0, &gd, 0);
	uint32_t blended = sim::region(rgn)->at(0, 0);
	// The alpha is 128 / 255, about 0.502, so red should come to 128 and blue to 127. The
	// tolerance of 1 leaves room for rounding.
	double a = 0x80 / 255.0;
	EXPECT_EQ(blended >> 24, 0xFFu);
	EXPECT_NEAR(double(blended >> 16 & 0xFF), 255 * a, 1.0);
	EXPECT_NEAR(double(blended & 0xFF), 255 * (1 - a), 1.0);
	// A plain copy replaces the pixel together with its alpha, leaving no trace of the blue
	// beneath.
	EXPECT_EQ(sim::region(rgn)->at(3, 1), 0x80FF0000u);
	// Onto transparent pixels the image keeps its own colour and alpha.
	TAP_Osd_FillBox(word(rgn), 0, 0, 4, 2, 0);
	TAP_Osd_PutGd(word(rgn), 0, 0, &gd, 1);
	EXPECT_EQ(sim::region(rgn)->at(1, 1), 0x80FF0000u);
}

TEST_F(OsdTest, PutGdRefusesWhatItCannotDrawWithoutReadingPastTheData)
{
	int rgn = TAP_Osd_Create(0, 0, 8, 8, 0, 0);
	// A first word of 0 is a literal stretch of no pixels, which would never advance the picture.
	// It has to be refused rather than looped on.
	std::vector<uint32_t> zero = {0u, 0xFFFFFFFFu};
	TapImage gd = image(zero, 2, 2);
	EXPECT_EQ(TAP_Osd_PutGd(word(rgn), 0, 0, &gd, 0), -1);
	// These words are valid for a 2 x 2 picture, so each refusal below comes from the one field
	// that was changed.
	std::vector<uint32_t> ok = {0x80000004u, 0xFF00FF00u};
	TapImage other = image(ok, 2, 2);
	other.dataFormat = 3;
	EXPECT_EQ(TAP_Osd_PutGd(word(rgn), 0, 0, &other, 0), -1);
	other = image(ok, 2, 2);
	other.compressMethod = 7;
	EXPECT_EQ(TAP_Osd_PutGd(word(rgn), 0, 0, &other, 0), -1);
	other = image(ok, 2, 2);
	other.data = nullptr;
	EXPECT_EQ(TAP_Osd_PutGd(word(rgn), 0, 0, &other, 0), -1);
	EXPECT_EQ(TAP_Osd_PutGd(word(rgn), 0, 0, nullptr, 0), -1);
	EXPECT_EQ(TAP_Osd_PutGd(999, 0, 0, &gd, 0), -1);
	// A run longer than the picture ends with the picture.
	std::vector<uint32_t> longRun = {0x80000100u, 0xFF00FF00u, 0xDEADBEEFu};
	other = image(longRun, 2, 2);
	// The run claims 0x100 = 256 pixels but the picture has 4. Pixel (2, 0) stays 0 because the
	// surplus must not run on beyond the picture's width.
	EXPECT_EQ(TAP_Osd_PutGd(word(rgn), 0, 0, &other, 0), 0);
	EXPECT_EQ(sim::region(rgn)->at(1, 1), 0xFF00FF00u);
	EXPECT_EQ(sim::region(rgn)->at(2, 0), 0u);
	// A vast picture stops once its rows pass the region.
	std::vector<uint32_t> vast = {0xFFFFFFFFu, 0xFF0000FFu};
	other = image(vast, 65535, 65535);
	// The run covers 0x7FFFFFFF pixels, fewer than the 65535 x 65535 the picture claims, so
	// drawing it to the end would run out of data. The region needs only the first 10 rows, 2 of
	// them above it, and these lie well within the run.
	EXPECT_EQ(TAP_Osd_PutGd(word(rgn), -30000, -2, &other, 0), 0);
	expectPixels(
	        rgn, [](int, int) { return 0xFF0000FFu; }, "vast picture");
}

TEST_F(OsdTest, RectangleFramesInsideAndThreeDimensionalBoxes)
{
	int rgn = TAP_Osd_Create(0, 0, 20, 16, 0, 0);
	// The last value is the thickness of the frame. With 99 the sides meet and the box is filled;
	// with 0 nothing is drawn. {15, 10, 10, 10, 3} reaches past the region, and its right and
	// bottom sides must be cut off, not moved inward.
	struct {
		dword x, y, w, h, t;
	} frames[] = {{2, 3, 10, 8, 2}, {0, 0, 20, 16, 1}, {15, 10, 10, 10, 3},
	              {4, 4, 6, 6, 99}, {5, 5, 8, 8, 0},   {kHuge, 2, 0x20, 4, 1}};
	for (auto &f : frames) {
		TAP_Osd_FillBox(word(rgn), 0, 0, 20, 16, 0);
		EXPECT_EQ(TAP_Osd_DrawRectangle(word(rgn), f.x, f.y, f.w, f.h, f.t, 0xFFFFFFFF), 0);
		expectPixels(
		        rgn,
		        [&](int x, int y) {
			        // A frame is the outer box without the inner one. {2, 3, 10, 8, 2} leaves a
			        // hole of 6 x 4 at (4, 5). For thickness 99 the inner width is 6 - 198, which
			        // is negative and so contains no pixel.
			        bool outer = inRect(x, y, f.x, f.y, f.w, f.h);
			        bool inner = inRect(x, y, int64_t(f.x) + f.t, int64_t(f.y) + f.t,
			                            int64_t(f.w) - 2 * int64_t(f.t),
			                            int64_t(f.h) - 2 * int64_t(f.t));
			        return outer && !inner ? 0xFFFFFFFFu : 0u;
		        },
		        "frame " + std::to_string(f.x) + "," + std::to_string(f.y));
	}
	TAP_Osd_FillBox(word(rgn), 0, 0, 20, 16, 0);
	EXPECT_EQ(TAP_Osd_Draw3dBoxFill(word(rgn), 2, 2, 6, 5, 0xFF111111, 0xFF222222, 0xFF333333),
	          0);
	expectPixels(
	        rgn,
	        [](int x, int y) {
		        if (!inRect(x, y, 2, 2, 6, 5))
			        return 0u;
		        // The box spans columns 2 to 7 and rows 2 to 6. The right and bottom edges are
		        // tested first because they own the shared corners (7, 2) and (2, 6).
		        if (x == 7 || y == 6)
			        return 0xFF222222u;
		        if (x == 2 || y == 2)
			        return 0xFF111111u;
		        return 0xFF333333u;
	        },
	        "3d box");
	TAP_Osd_Draw3dBoxFill(word(rgn), 0, 0, 20, 16, 0xFF444444, 0xFF444444, 0xFF444444);
	expectPixels(
	        rgn, [](int, int) { return 0xFF444444u; }, "3d box of one colour");
	// In 32 bits the far edges wrap to 16, which would put them inside the region. The box must
	// leave the earlier colour untouched and still count as success.
	EXPECT_EQ(TAP_Osd_Draw3dBoxFill(word(rgn), kHuge, kHuge, 0x20, 0x20, 1, 2, 3), 0);
	expectPixels(
	        rgn, [](int, int) { return 0xFF444444u; }, "3d box outside");
	EXPECT_EQ(TAP_Osd_DrawRectangle(999, 0, 0, 1, 1, 1, 0), -1);
	EXPECT_EQ(TAP_Osd_Draw3dBoxFill(999, 0, 0, 1, 1, 0, 0, 0), -1);
}

TEST_F(OsdTest, SyncComposesVisibleRegionsInCreationOrderOverBlack)
{
	int back = TAP_Osd_Create(0, 0, 100, 100, 0, 0);
	int hidden = TAP_Osd_Create(0, 0, 100, 100, 0, OSD_FLAG_HIDDEN);
	int front = TAP_Osd_Create(50, 50, 100, 100, 0, 0);
	TAP_Osd_FillBox(word(back), 0, 0, 100, 100, 0xFFFF0000);
	TAP_Osd_FillBox(word(hidden), 0, 0, 100, 100, 0xFF00FF00);
	TAP_Osd_FillBox(word(front), 0, 0, 100, 100, 0x800000FF);
	EXPECT_EQ(sim::syncCount(), 0);
	// Regions have been drawn but not synced, so the screen is still opaque black.
	EXPECT_EQ(sim::screen()[0], 0xFF000000u);
	TAP_Osd_FillBox(word(back), 0, 0, 1, 1, 0xFFFFFFFF);
	EXPECT_EQ(TAP_Osd_Sync(), 0);
	EXPECT_EQ(sim::syncCount(), 1);
	// The screen is fetched on each call, so the same lambda shows the state before and after a
	// later sync.
	auto at = [](int x, int y) { return sim::screen()[size_t(y) * sim::kScreenW + x]; };
	EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
	EXPECT_EQ(at(10, 10), 0xFFFF0000u);
	// Screen pixel (60, 60) is covered by both visible regions. The front one has alpha 128 of
	// 255, which leaves red at 127 and adds 128 of blue. The hidden green region between them must
	// add nothing.
	uint32_t mixed = at(60, 60); // half blue over red
	EXPECT_NEAR(double(mixed >> 16 & 0xFF), 255 * (1 - 0x80 / 255.0), 1.0);
	EXPECT_NEAR(double(mixed & 0xFF), 255 * 0x80 / 255.0, 1.0);
	// The back region ends at column and row 99, so only the front one covers this point. The
	// result is opaque although the region's pixel is not.
	uint32_t onBlack = at(120, 120); // half blue over black
	EXPECT_EQ(onBlack >> 24, 0xFFu);
	EXPECT_EQ(onBlack >> 16 & 0xFF, 0u);
	EXPECT_NEAR(double(onBlack & 0xFF), 0x80, 1.0);
	EXPECT_EQ(at(200, 200), 0xFF000000u);
	// Drawing shows only at the next sync; a deleted region is gone then.
	TAP_Osd_Delete(word(back));
	EXPECT_EQ(at(10, 10), 0xFFFF0000u);
	TAP_Osd_Sync();
	EXPECT_EQ(at(10, 10), 0xFF000000u);
}

// The screen of opaque regions as a whole composition gives it: each pixel
// the topmost shown region's, else black.
static std::vector<uint32_t> composedAnew()
{
	// Regions are written in list order, so a later one replaces what lies beneath. Nothing is
	// blended, so this matches the real screen only while every shown pixel is opaque. No clipping
	// is needed, as regions that do not fit the screen cannot be created.
	std::vector<uint32_t> out(size_t(sim::kScreenW) * sim::kScreenH, 0xFF000000u);
	for (int handle : sim::regions()) {
		const sim::Region *r = sim::region(handle);
		if (r->flags & OSD_FLAG_HIDDEN)
			continue;
		for (int y = 0; y < r->h; y++)
			for (int x = 0; x < r->w; x++)
				out[size_t(r->y + y) * sim::kScreenW + size_t(r->x + x)] =
				        r->at(x, y);
	}
	return out;
}

static size_t differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
	// The length of the first list is used for both, so they must be of equal size.
	size_t n = 0;
	for (size_t i = 0; i < a.size(); i++)
		n += a[i] != b[i];
	return n;
}

// The screen is composed again only where the shown regions changed; the
// page is given that rectangle and draws only it.
TEST_F(OsdTest, ScreenComposedAgainWhereItChangedIsTheWholeComposition)
{
	int x, y, w, h;
	ASSERT_TRUE(sim::takeScreenChange(&x, &y, &w, &h)); // all of it at first
	EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 720, 576}));
	int back = TAP_Osd_Create(0, 0, 300, 200, 0, 0);
	int front = TAP_Osd_Create(100, 100, 300, 200, 0, 0);
	TAP_Osd_FillBox(word(back), 0, 0, 300, 200, 0xFFFF0000);
	TAP_Osd_FillBox(word(front), 0, 0, 300, 200, 0xFF0000FF);
	TAP_Osd_Sync();
	EXPECT_EQ(differing(sim::screen(), composedAnew()), 0u);
	ASSERT_TRUE(sim::takeScreenChange(&x, &y, &w, &h));
	// The rectangle encloses both new regions: one covers 0 to 299 by 0 to 199, the other 100 to
	// 399 by 100 to 299.
	EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 400, 300}));
	// A box drawn: that box only.
	TAP_Osd_FillBox(word(back), 20, 30, 10, 5, 0xFFFFFFFF);
	TAP_Osd_Sync();
	EXPECT_EQ(differing(sim::screen(), composedAnew()), 0u);
	ASSERT_TRUE(sim::takeScreenChange(&x, &y, &w, &h));
	EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({20, 30, 10, 5}));
	// Taking the change clears it, so a second call without a sync in between has nothing to give.
	EXPECT_FALSE(sim::takeScreenChange(&x, &y, &w, &h));
	// Two syncs between compositions, a box under the front region, the
	// front region deleted: what it covered comes back.
	TAP_Osd_FillBox(word(back), 150, 150, 20, 20, 0xFF00FF00);
	TAP_Osd_Sync();
	TAP_Osd_FillBox(word(back), 0, 0, 5, 5, 0xFF00FF00);
	TAP_Osd_Sync();
	EXPECT_EQ(differing(sim::screen(), composedAnew()), 0u);
	ASSERT_TRUE(sim::takeScreenChange(&x, &y, &w, &h));
	// The changes of both syncs are joined in one rectangle, from the small box at (0, 0) to the
	// end of the other at 150 + 20 = 170. The second box counts although the front region covers
	// it.
	EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 170, 170}));
	TAP_Osd_Delete(word(front));
	TAP_Osd_Sync();
	EXPECT_EQ(differing(sim::screen(), composedAnew()), 0u);
	ASSERT_TRUE(sim::takeScreenChange(&x, &y, &w, &h));
	// A deleted region marks all of its own area, so what lay beneath it is composed again.
	EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({100, 100, 300, 200}));
	// A region created elsewhere and one created hidden.
	int other = TAP_Osd_Create(400, 300, 100, 100, 0, 0);
	TAP_Osd_Create(0, 0, 720, 576, 0, OSD_FLAG_HIDDEN);
	TAP_Osd_FillBox(word(other), 0, 0, 100, 100, 0xFF123456);
	TAP_Osd_Sync();
	EXPECT_EQ(differing(sim::screen(), composedAnew()), 0u);
	ASSERT_TRUE(sim::takeScreenChange(&x, &y, &w, &h));
	// The hidden region spans the whole screen but adds nothing to the change, so only the other
	// new region is reported.
	EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({400, 300, 100, 100}));
	// A fresh receiver starts with all of it again.
	sim::reset(sim::config());
	ASSERT_TRUE(sim::takeScreenChange(&x, &y, &w, &h));
	EXPECT_EQ(w * h, 720 * 576);
}

TEST_F(OsdTest, NormalModeFollowsExitAndEnter)
{
	EXPECT_TRUE(sim::normalMode());
	TAP_ExitNormal();
	EXPECT_FALSE(sim::normalMode());
	TAP_EnterNormal();
	EXPECT_TRUE(sim::normalMode());
	// Normal mode is left first, so that the restart has something to put back.
	TAP_ExitNormal();
	restart();
	EXPECT_TRUE(sim::normalMode());
}

TEST_F(OsdTest, ScreenshotsArePngFiles)
{
	std::string path = root + "/shot.png";
	TAP_Osd_Create(0, 0, 10, 10, 0, 0);
	TAP_Osd_Sync();
	bool written = sim::writeScreenPng(path);
#ifdef SIM_HAVE_PNG
	ASSERT_TRUE(written);
	std::string png = readHostFile("/shot.png");
	ASSERT_GT(png.size(), 24u);
	EXPECT_EQ(png.substr(1, 3), "PNG");
	// PNG stores its numbers with the highest byte first, the width at offset 16 and the height at
	// 20. Each char goes through byte because it may be signed: the low byte of 720 is 0xD0, which
	// would otherwise extend its sign over the higher bytes.
	auto be32 = [&png](size_t at) {
		return uint32_t(byte(png[at])) << 24 | uint32_t(byte(png[at + 1])) << 16 |
		       uint32_t(byte(png[at + 2])) << 8 | byte(png[at + 3]);
	};
	EXPECT_EQ(be32(16), 720u);
	EXPECT_EQ(be32(20), 576u);
	// Writing fails when the directory does not exist, and when the given size does not match the
	// pixels: 721 x 576 asks for one column more than the screen holds.
	EXPECT_FALSE(sim::writePng(root + "/nope/x.png", sim::screen(), 720, 576));
	EXPECT_FALSE(sim::writePng(path, sim::screen(), 721, 576));
#else
	// Built without PNG support, the call must report failure rather than claim a file was
	// written.
	EXPECT_FALSE(written);
#endif
}
