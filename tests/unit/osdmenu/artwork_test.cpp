// The built-in pictures: descriptor fields, the run-length streams, alpha where the menu
// framework draws with or without transparency, and drawing through the simulated host.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "sim.h"
#include "wyvex_private.h"

namespace
{

struct Picture {
	const char *name;
	const TapImage *gd;
	int w, h;
	bool transparent; // clear corners: drawn with transparency (flag 1), or into a region of
	                  // its own
};

void PrintTo(const Picture &p, std::ostream *os)
{
	*os << p.name;
}

#define ICON(n, w, h)                                                                              \
	{                                                                                          \
#n, &_##n##_Gd, w, h, true                                                         \
	}

const Picture kPictures[] = {
        ICON(Button_0, 24, 20),
        ICON(Button_1, 24, 20),
        ICON(Button_2, 24, 20),
        ICON(Button_3, 24, 20),
        ICON(Button_4, 24, 20),
        ICON(Button_5, 24, 20),
        ICON(Button_6, 24, 20),
        ICON(Button_7, 24, 20),
        ICON(Button_8, 24, 20),
        ICON(Button_9, 24, 20),
        ICON(Button_ar, 24, 20),
        ICON(Button_audio, 24, 20),
        ICON(Button_aux, 40, 20),
        ICON(Button_blue, 18, 18),
        ICON(Button_cut, 24, 20),
        ICON(Button_down, 24, 20),
        ICON(Button_exit, 40, 20),
        ICON(Button_fav, 40, 20),
        ICON(Button_ffwd, 24, 20),
        ICON(Button_filelist, 24, 20),
        ICON(Button_green, 18, 18),
        ICON(Button_guide, 54, 20),
        ICON(Button_info, 24, 20),
        ICON(Button_jumpend, 24, 20),
        ICON(Button_jumpstart, 24, 20),
        ICON(Button_left, 24, 20),
        ICON(Button_list, 40, 20),
        ICON(Button_m, 24, 20),
        ICON(Button_menu, 40, 20),
        ICON(Button_mute, 24, 20),
        ICON(Button_ok, 40, 20),
        ICON(Button_option, 40, 20),
        ICON(Button_pause, 24, 20),
        ICON(Button_play, 24, 20),
        ICON(Button_progminus, 24, 20),
        ICON(Button_progplus, 24, 20),
        ICON(Button_recall, 24, 20),
        ICON(Button_record, 24, 20),
        ICON(Button_red, 18, 18),
        ICON(Button_right, 24, 20),
        ICON(Button_rwd, 24, 20),
        ICON(Button_sat, 40, 20),
        ICON(Button_select, 24, 20),
        ICON(Button_sleep, 24, 20),
        ICON(Button_step, 24, 20),
        ICON(Button_stop, 24, 20),
        ICON(Button_subtitle, 24, 20),
        ICON(Button_ttx, 24, 20),
        ICON(Button_tv_radio, 24, 20),
        ICON(Button_up, 24, 20),
        ICON(Button_vf, 24, 20),
        ICON(Button_volminus, 24, 20),
        ICON(Button_volplus, 24, 20),
        ICON(Button_white, 18, 18),
        ICON(Button_yellow, 18, 18),
        ICON(Button_nouse, 24, 20),
        {"ScrollBarVisible", &_ScrollBarVisible_Gd, 16, 368, false},
        {"ScrollBarInvisible", &_ScrollBarInvisible_Gd, 16, 368, false},
        {"ScrollBarKnob", &_ScrollBarKnob_Gd, 14, 20, false},
        {"SelectionBar_Blue_100x34", &_SelectionBar_Blue_100x34_Gd, 100, 34, false},
        {"pfeil_l", &_pfeil_l_Gd, 10, 15, true},
        {"pfeil_r", &_pfeil_r_Gd, 10, 15, true},
        {"MessageBoxSelectedButtonBackground", &_MessageBoxSelectedButtonBackground_Gd, 100, 25,
         false},
        {"InfoBox", &_InfoBox_Gd, 380, 190, true},
};

static_assert(sizeof(kPictures) / sizeof(kPictures[0]) == ARTWORK_ICON_COUNT + 8,
              "every icon and the eight other pictures");

// Reads the stream the way tap.h describes it, independently of the simulated host, and
// also insists that no group runs past the end of its row and that no count is zero.
bool decode(const TapImage *gd, std::vector<uint32_t> *px, std::string *why)
{
	const dword *s = static_cast<const dword *>(gd->data);
	const size_t w = gd->width, total = size_t(gd->width) * gd->height;
	px->clear();
	while (px->size() < total) {
		dword head = *s++;
		size_t n = head & 0x7FFFFFFF;
		size_t rowLeft = w - px->size() % w;
		if (n == 0 || n > rowLeft) {
			*why = "group of " + std::to_string(n) + " at pixel " +
			       std::to_string(px->size()) + " with " + std::to_string(rowLeft) +
			       " left in the row";
			return false;
		}
		if (head & 0x80000000)
			px->insert(px->end(), n, *s++);
		else
			for (size_t i = 0; i < n; i++)
				px->push_back(*s++);
	}
	return px->size() == total;
}

class Artwork : public ::testing::TestWithParam<Picture>
{
};

TEST_P(Artwork, DescriptorHasTheHostFormatAndItsSize)
{
	const Picture &p = GetParam();
	const TapImage *gd = p.gd;
	EXPECT_EQ(gd->version, 1);
	EXPECT_EQ(gd->reserved, 0);
	EXPECT_EQ(gd->dataFormat, 1);
	EXPECT_EQ(gd->compressMethod, 2);
	ASSERT_NE(gd->data, nullptr);
	EXPECT_EQ(gd->width, p.w);
	EXPECT_EQ(gd->height, p.h);
	EXPECT_EQ(gd->size, dword(p.w * p.h * 4));
}

TEST_P(Artwork, StreamDecodesToExactlyItsPixelsWithAlphaWhereItIsDrawnWithTransparency)
{
	const Picture &p = GetParam();
	std::vector<uint32_t> px;
	std::string why;
	ASSERT_TRUE(decode(p.gd, &px, &why)) << why;
	ASSERT_EQ(px.size(), size_t(p.w) * p.h);

	int partial = 0, clear = 0;
	for (uint32_t c : px) {
		partial += (c >> 24) != 0 && (c >> 24) != 0xFF;
		clear += (c >> 24) == 0;
	}
	if (!p.transparent) {
		// Drawn opaque over other pictures, so every pixel replaces what is beneath it.
		EXPECT_EQ(partial + clear, 0);
		return;
	}
	// A key, an arrow or the message box: the corners show what is beneath, and the edges are
	// anti-aliased rather than cut out.
	auto at = [&](int x, int y) { return px[size_t(y) * p.w + x]; };
	EXPECT_EQ(at(0, 0) >> 24, 0u);
	EXPECT_EQ(at(p.w - 1, 0) >> 24, 0u);
	EXPECT_EQ(at(0, p.h - 1) >> 24, 0u);
	EXPECT_EQ(at(p.w - 1, p.h - 1) >> 24, 0u);
	EXPECT_GT(partial, 0);
	EXPECT_GT(p.w * p.h - clear - partial, p.w * p.h / 8) << "hardly anything is drawn";
}

// The simulated host draws the same pixels; opaque drawing copies them, drawing with
// transparency leaves the background where the picture is clear and blends the rest.
TEST_P(Artwork, HostDrawsThePicture)
{
	const Picture &p = GetParam();
	std::vector<uint32_t> px;
	std::string why;
	ASSERT_TRUE(decode(p.gd, &px, &why)) << why;
	sim::reset(sim::Config{});
	int rgn = TAP_Osd_Create(0, 0, p.w + 2, p.h + 2, 0, 0);
	ASSERT_GT(rgn, 0);
	const uint32_t bg = 0xFF101010;
	TAP_Osd_FillBox(rgn, 0, 0, p.w + 2, p.h + 2, bg);
	EXPECT_EQ(TAP_Osd_PutGd(rgn, 1, 1, p.gd, 0), 0);
	const sim::Region *r = sim::region(rgn);
	ASSERT_NE(r, nullptr);
	int wrong = 0;
	for (int y = 0; y < p.h; y++)
		for (int x = 0; x < p.w; x++)
			wrong += r->at(x + 1, y + 1) != px[size_t(y) * p.w + x];
	EXPECT_EQ(wrong, 0);
	EXPECT_EQ(r->at(0, 0), bg);
	EXPECT_EQ(r->at(p.w + 1, p.h + 1), bg);

	TAP_Osd_FillBox(rgn, 0, 0, p.w + 2, p.h + 2, bg);
	EXPECT_EQ(TAP_Osd_PutGd(rgn, 1, 1, p.gd, 1), 0);
	for (int y = 0; y < p.h; y++)
		for (int x = 0; x < p.w; x++) {
			uint32_t src = px[size_t(y) * p.w + x], got = r->at(x + 1, y + 1);
			if (src >> 24 == 0)
				EXPECT_EQ(got, bg) << x << "," << y;
			else if (src >> 24 == 0xFF)
				EXPECT_EQ(got, src) << x << "," << y;
			EXPECT_EQ(got >> 24, 0xFFu) << x << "," << y;
		}
}

INSTANTIATE_TEST_SUITE_P(All, Artwork, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture> &info) {
	                         return std::string(info.param.name);
                         });

std::vector<uint32_t> decoded(const TapImage &gd)
{
	std::vector<uint32_t> px;
	std::string why;
	EXPECT_TRUE(decode(&gd, &px, &why)) << why;
	return px;
}

// The cursor bar is copied 100 pixels at a time along a 600-pixel row, and a shorter row
// ends with the bar's left part: all columns must be alike or the joins show. The texts
// on the bar are blended line by line through each line's one colour (OSDDrawRowText).
TEST(ArtworkLayout, CursorBarTilesWithoutSeams)
{
	std::vector<uint32_t> px = decoded(_SelectionBar_Blue_100x34_Gd);
	ASSERT_EQ(px.size(), 100u * 34);
	for (int y = 0; y < 34; y++)
		for (int x = 1; x < 100; x++)
			ASSERT_EQ(px[size_t(y) * 100 + x], px[size_t(y) * 100]) << x << "," << y;
}

// The knob moves from y 108 to y 429 on the screen over the visible track at y 95, at x 663
// over the track at x 662: the track must look the same all along that way, so the knob
// leaves no trace of where it was.
TEST(ArtworkLayout, ScrollTrackIsEvenWhereTheKnobMoves)
{
	std::vector<uint32_t> px = decoded(_ScrollBarVisible_Gd);
	ASSERT_EQ(px.size(), 16u * 368);
	for (int y = 108 - 95; y < 429 + 20 - 95; y++)
		for (int x = 0; x < 16; x++)
			ASSERT_EQ(px[size_t(y) * 16 + x], px[size_t(13) * 16 + x]) << x << "," << y;
}

// What the firmware reads: 16 bytes, the data address at offset 4, the size at 8, width and
// height at 12 and 14, little-endian.
TEST(ArtworkLayout, DescriptorBytesOnTheTarget)
{
	if (sizeof(void *) != 4)
		GTEST_SKIP() << "the 16-byte layout is the 32-bit target's";
	ASSERT_EQ(sizeof(TapImage), 16u);
	for (const Picture &p : kPictures) {
		unsigned char b[16];
		std::memcpy(b, p.gd, sizeof b);
		auto le = [&](int at, int n) {
			uint32_t v = 0;
			for (int i = n - 1; i >= 0; i--)
				v = v << 8 | b[at + i];
			return v;
		};
		SCOPED_TRACE(p.name);
		EXPECT_EQ(le(0, 4), 0x02010001u);
		EXPECT_EQ(le(4, 4), uint32_t(reinterpret_cast<uintptr_t>(p.gd->data)));
		EXPECT_EQ(le(8, 4), uint32_t(p.w * p.h * 4));
		EXPECT_EQ(le(12, 2), uint32_t(p.w));
		EXPECT_EQ(le(14, 2), uint32_t(p.h));
	}
}

} // namespace
