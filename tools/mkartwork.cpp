// mkartwork: draws every built-in picture of the menu framework (key icons, scroll bar, cursor
// bar, value arrows, message box) and writes each as a C++ data file in the host's image form:
// data format 1 (32-bit ARGB), compression method 2 (the run-length word stream described in
// host/tap.h). The files in osdmenu/artwork/ are its output and are committed; the `artwork`
// target remakes them.
//
//   mkartwork --out DIR [--sheet FILE.png] [--font-dir DIR]
//
// --sheet also writes a PNG contact sheet: a mock menu screen with the pictures in place, and
// every picture enlarged, for looking at the result.
//
// Shapes are drawn with 16 x 16 sub-pixel samples per pixel, so edges are anti-aliased; key
// labels are rasterised with FreeType from Carlito. Icons and arrows are drawn by the plug-in
// with transparency and keep their alpha; everything else is drawn opaque, so those pictures
// are composed here onto the colour they are drawn over and have alpha 255 throughout.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// ---- colours and canvas --------------------------------------------------

struct Rgba {
	float r = 0, g = 0, b = 0, a = 0; // straight alpha, 0..1
};

Rgba argb(uint32_t c)
{
	return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
	        (c >> 24) / 255.0f};
}

Rgba mix(Rgba p, Rgba q, float t)
{
	t = std::clamp(t, 0.0f, 1.0f);
	return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
	        p.a + (q.a - p.a) * t};
}

using Paint = std::function<Rgba(float x, float y)>;

Paint solid(uint32_t c)
{
	Rgba v = argb(c);
	return [v](float, float) { return v; };
}

Paint solid(Rgba v)
{
	return [v](float, float) { return v; };
}

// Vertical gradient from c0 at y0 to c1 at y1 (pixel centres), clamped outside.
Paint vgrad(float y0, Rgba c0, float y1, Rgba c1)
{
	return [=](float, float y) { return mix(c0, c1, (y - y0) / (y1 - y0)); };
}

Paint vgrad(float y0, uint32_t c0, float y1, uint32_t c1)
{
	return vgrad(y0, argb(c0), y1, argb(c1));
}

struct Canvas {
	int w, h;
	std::vector<Rgba> px; // premultiplied
	Canvas(int width, int height, uint32_t background = 0) : w(width), h(height)
	{
		Rgba b = argb(background);
		px.assign(size_t(w) * h, {b.r * b.a, b.g * b.a, b.b * b.a, b.a});
	}
	Rgba &at(int x, int y)
	{
		return px[size_t(y) * w + x];
	}
	const Rgba &at(int x, int y) const
	{
		return px[size_t(y) * w + x];
	}
};

// Source-over of colour c (straight alpha) at coverage cov.
void blend(Canvas &cv, int x, int y, Rgba c, float cov)
{
	if (x < 0 || y < 0 || x >= cv.w || y >= cv.h || cov <= 0)
		return;
	float a = c.a * cov;
	Rgba &d = cv.at(x, y);
	d.r = c.r * a + d.r * (1 - a);
	d.g = c.g * a + d.g * (1 - a);
	d.b = c.b * a + d.b * (1 - a);
	d.a = a + d.a * (1 - a);
}

// ---- shapes: inside tests in pixel coordinates (pixel x covers x .. x+1) ----

using Shape = std::function<bool(float x, float y)>;

struct Box {
	float x0, y0, x1, y1;
};

constexpr int kSub = 16;

// Fills the shape with per-pixel coverage from kSub x kSub samples, limited to the box.
void fill(Canvas &cv, const Shape &inside, const Paint &paint, Box b)
{
	int x0 = std::max(0, int(std::floor(b.x0))), y0 = std::max(0, int(std::floor(b.y0)));
	int x1 = std::min(cv.w, int(std::ceil(b.x1))), y1 = std::min(cv.h, int(std::ceil(b.y1)));
	for (int y = y0; y < y1; y++)
		for (int x = x0; x < x1; x++) {
			int n = 0;
			for (int sy = 0; sy < kSub; sy++)
				for (int sx = 0; sx < kSub; sx++)
					n += inside(x + (sx + 0.5f) / kSub, y + (sy + 0.5f) / kSub);
			if (n)
				blend(cv, x, y, paint(x + 0.5f, y + 0.5f),
				      float(n) / (kSub * kSub));
		}
}

void fill(Canvas &cv, const Shape &inside, const Paint &paint)
{
	fill(cv, inside, paint, {0, 0, float(cv.w), float(cv.h)});
}

Shape rrect(float x0, float y0, float x1, float y1, float r)
{
	return [=](float x, float y) {
		if (x < x0 || x > x1 || y < y0 || y > y1)
			return false;
		float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
		return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
	};
}

Shape rect(float x0, float y0, float x1, float y1)
{
	return [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Shape ellipse(float cx, float cy, float rx, float ry)
{
	return [=](float x, float y) {
		float dx = (x - cx) / rx, dy = (y - cy) / ry;
		return dx * dx + dy * dy <= 1;
	};
}

Shape circle(float cx, float cy, float r)
{
	return ellipse(cx, cy, r, r);
}

// Ellipse turned by deg degrees (clockwise on screen).
Shape ellipseTurned(float cx, float cy, float rx, float ry, float deg)
{
	float c = std::cos(deg * float(M_PI) / 180), s = std::sin(deg * float(M_PI) / 180);
	return [=](float x, float y) {
		float u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
		return (u / rx) * (u / rx) + (v / ry) * (v / ry) <= 1;
	};
}

struct Pt {
	float x, y;
};

// Non-zero winding.
Shape polygon(std::vector<Pt> p)
{
	return [p](float x, float y) {
		int wn = 0;
		for (size_t i = 0; i < p.size(); i++) {
			Pt a = p[i], b = p[(i + 1) % p.size()];
			float side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
			if (a.y <= y) {
				if (b.y > y && side > 0)
					wn++;
			} else if (b.y <= y && side < 0) {
				wn--;
			}
		}
		return wn != 0;
	};
}

// A stroke of the given width from a to b with round caps.
Shape line(Pt a, Pt b, float width)
{
	return [=](float x, float y) {
		float dx = b.x - a.x, dy = b.y - a.y;
		float t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0f,
		                     1.0f);
		float ex = x - (a.x + t * dx), ey = y - (a.y + t * dy);
		return ex * ex + ey * ey <= width * width / 4;
	};
}

// A ring of mean radius r; when from != to only the part whose angle (degrees, clockwise from
// +x on screen) lies outside the gap from .. to is kept.
Shape ring(float cx, float cy, float r, float width, float gapFrom = 0, float gapTo = 0)
{
	return [=](float x, float y) {
		float d = std::hypot(x - cx, y - cy);
		if (d < r - width / 2 || d > r + width / 2)
			return false;
		if (gapFrom == gapTo)
			return true;
		float a = std::atan2(y - cy, x - cx) * 180 / float(M_PI);
		if (a < gapFrom)
			a += 360;
		return !(a >= gapFrom && a <= gapTo);
	};
}

Shape both(Shape p, Shape q)
{
	return [=](float x, float y) { return p(x, y) || q(x, y); };
}

Shape minus(Shape p, Shape q)
{
	return [=](float x, float y) { return p(x, y) && !q(x, y); };
}

Shape shifted(Shape p, float dx, float dy)
{
	return [=](float x, float y) { return p(x - dx, y - dy); };
}

Shape mirroredX(Shape p, float w)
{
	return [=](float x, float y) { return p(w - x, y); };
}

// ---- text ------------------------------------------------------------------

FT_Library gFreeType;
FT_Face gBold, gRegular;

struct TextLayout {
	std::vector<std::pair<FT_UInt, FT_Pos>> glyphs; // glyph index, pen x (26.6)
	FT_BBox ink{};                                  // 26.6, y up, from pen origin
};

TextLayout layoutText(FT_Face face, const std::string &text, float size, float tracking)
{
	FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
	TextLayout t;
	t.ink = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
	FT_Pos pen = 0;
	for (unsigned char ch : text) {
		FT_UInt gi = FT_Get_Char_Index(face, ch);
		FT_Load_Glyph(face, gi, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT);
		FT_BBox cb;
		FT_Outline_Get_CBox(&face->glyph->outline, &cb);
		if (cb.xMax > cb.xMin) {
			t.ink.xMin = std::min(t.ink.xMin, cb.xMin + pen);
			t.ink.xMax = std::max(t.ink.xMax, cb.xMax + pen);
			t.ink.yMin = std::min(t.ink.yMin, cb.yMin);
			t.ink.yMax = std::max(t.ink.yMax, cb.yMax);
		}
		t.glyphs.push_back({gi, pen});
		pen += (face->glyph->linearHoriAdvance >> 10) + FT_Pos(std::lround(tracking * 64));
	}
	return t;
}

float textWidth(FT_Face face, const std::string &text, float size, float tracking)
{
	TextLayout t = layoutText(face, text, size, tracking);
	return (t.ink.xMax - t.ink.xMin) / 64.0f;
}

// Largest size from `size` down (half-pixel steps) at which the text fits into maxWidth.
float fitSize(FT_Face face, const std::string &text, float size, float tracking, float maxWidth)
{
	while (size > 6 && textWidth(face, text, size, tracking) > maxWidth)
		size -= 0.5f;
	return size;
}

// Draws the text with its ink centred on (cx, cy). The baseline is kept on a whole pixel so
// that the vertically hinted stems stay sharp; horizontally the text sits at sub-pixel
// precision.
void drawText(Canvas &cv, FT_Face face, const std::string &text, float size, float cx, float cy,
              const Paint &paint, float tracking = 0)
{
	TextLayout t = layoutText(face, text, size, tracking);
	FT_Pos offX = FT_Pos(std::lround(cx * 64)) - (t.ink.xMin + t.ink.xMax) / 2;
	int baseline = int(std::lround(cy + (t.ink.yMin + t.ink.yMax) / 128.0f));
	for (auto [gi, pen] : t.glyphs) {
		FT_Load_Glyph(face, gi, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT);
		FT_Outline_Translate(&face->glyph->outline, pen + offX, 0);
		FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT);
		const FT_Bitmap &bm = face->glyph->bitmap;
		int left = face->glyph->bitmap_left, top = baseline - face->glyph->bitmap_top;
		for (unsigned y = 0; y < bm.rows; y++)
			for (unsigned x = 0; x < bm.width; x++) {
				unsigned char v = bm.buffer[y * bm.pitch + x];
				int px = left + int(x), py = top + int(y);
				if (v)
					blend(cv, px, py, paint(px + 0.5f, py + 0.5f), v / 255.0f);
			}
	}
}

// ---- the look --------------------------------------------------------------

const uint32_t kMenuBackground = 0xFF101010;
const uint32_t kListArea = 0xFF1E1E1E;
const Rgba kLabel = argb(0xFFF2F3F8);
const Rgba kLabelShadow = argb(0x99000000);

// A key cap filling the canvas: a dark lip at the bottom edge, a bevel rim that is light at
// the top, a face with a soft vertical gradient and a faint gloss on its upper half.
void drawCap(Canvas &cv)
{
	float w = float(cv.w), h = float(cv.h), r = 4.5f;
	fill(cv, rrect(0, 0, w, h, r), solid(0xFF1A1B1F));
	fill(cv, rrect(0, 0, w, h - 1, r), vgrad(0.5f, 0xFF9499A4, h - 2, 0xFF3A3D44));
	fill(cv, rrect(1, 1, w - 1, h - 2, r - 1), vgrad(1.5f, 0xFF60656F, h - 2.5f, 0xFF33363C));
	fill(cv, rrect(1, 1, w - 1, h / 2, r - 1),
	     vgrad(1.5f, argb(0x22FFFFFF), h / 2, argb(0x05FFFFFF)));
}

Paint labelPaint(const Canvas &cv)
{
	return vgrad(3, kLabel, float(cv.h) - 3, mix(kLabel, argb(0xFFB8BCC8), 0.6f));
}

// A light symbol on a cap, with a soft shadow one pixel below it.
void drawSymbol(Canvas &cv, const Shape &s)
{
	fill(cv, shifted(s, 0, 1), solid(kLabelShadow));
	fill(cv, s, labelPaint(cv));
}

// A label centred on (cx, cy) with its shadow.
void drawLabel(Canvas &cv, const std::string &text, float size, float tracking, float cx, float cy)
{
	drawText(cv, gBold, text, size, cx, cy + 1, solid(kLabelShadow), tracking);
	drawText(cv, gBold, text, size, cx, cy, labelPaint(cv), tracking);
}

// A cap with a text label: one character large, short words in spaced small capitals, and
// longer ones shrunk until they fit.
Canvas textKey(int w, const std::string &text)
{
	Canvas cv(w, 20);
	drawCap(cv);
	float size = 13, tracking = 0, margin = 8;
	if (text.size() > 1) {
		size = w > 30 ? 12 : 10.5f;
		tracking = text.size() > 3 && w < 30 ? 0 : 0.5f;
		margin = text.size() > 3 && w < 30 ? 3 : 8;
	}
	size = fitSize(gBold, text, size, tracking, w - margin);
	drawLabel(cv, text, size, tracking, w / 2.0f, 9.5f);
	return cv;
}

Canvas symbolKey(const Shape &s)
{
	Canvas cv(24, 20);
	drawCap(cv);
	drawSymbol(cv, s);
	return cv;
}

// A round coloured key: dark rim, body lighter at the top, a glossy highlight.
Canvas colourKey(uint32_t base)
{
	Canvas cv(18, 18);
	Rgba b = argb(base), dark = mix(b, argb(0xFF000000), 0.55f);
	fill(cv, circle(9, 9, 9), solid(mix(dark, argb(0xFF000000), 0.3f)));
	fill(cv, circle(9, 9, 8),
	     vgrad(1.5f, mix(b, argb(0xFFFFFFFF), 0.25f), 16.5f, mix(b, dark, 0.55f)));
	fill(cv, ellipse(9, 5.6f, 5.4f, 3.4f), vgrad(2.2f, argb(0xA0FFFFFF), 9, argb(0x00FFFFFF)));
	return cv;
}

// ---- the key symbols (24 x 20 cap; its face is centred on x 12, y 9.5) ---------

Shape triangleRight(float x0, float x1)
{
	return polygon({{x0, 5}, {x1, 9.5f}, {x0, 14}});
}

Shape speaker()
{
	return polygon({{4.5f, 7.5f},
	                {7.5f, 7.5f},
	                {11.5f, 4},
	                {11.5f, 15},
	                {7.5f, 11.5f},
	                {4.5f, 11.5f}});
}

Shape plusSign(float cx)
{
	return both(rect(cx - 3, 8.5f, cx + 3, 10.5f), rect(cx - 1, 6.5f, cx + 1, 12.5f));
}

Shape minusSign(float cx)
{
	return rect(cx - 3, 8.5f, cx + 3, 10.5f);
}

Canvas recordKey()
{
	Canvas cv(24, 20);
	drawCap(cv);
	fill(cv, circle(12, 10.5f, 5), solid(0x99000000));
	fill(cv, circle(12, 9.5f, 5), vgrad(5, 0xFFFF5A48, 14, 0xFFC01414));
	fill(cv, ellipse(12, 7.4f, 3, 1.8f), vgrad(5.5f, 0x90FFFFFF, 9.2f, 0x00FFFFFF));
	return cv;
}

Canvas progKey(bool plus)
{
	Canvas cv(24, 20);
	drawCap(cv);
	drawLabel(cv, "P", 12.5f, 0, 8.5f, 9.5f);
	drawSymbol(cv, plus ? plusSign(16) : minusSign(16));
	return cv;
}

Shape recallArrow()
{
	// A counter-clockwise circular arrow: the ring is open at the upper left, and the head
	// at its top end points into the gap.
	Shape arc = ring(12, 10, 4.8f, 1.9f, -170, -90);
	Shape head = polygon({{13, 1.6f}, {13, 8.8f}, {8.6f, 5.2f}});
	return both(arc, head);
}

Shape infoSymbol()
{
	return both(ring(12, 9.5f, 6.2f, 1.4f),
	            both(circle(12, 6.4f, 1.2f), rect(11, 8.3f, 13, 13.5f)));
}

Shape listSymbol()
{
	Shape s = rect(0, 0, 0, 0);
	for (float y : {5.0f, 8.5f, 12.0f})
		s = both(s, both(rect(6, y, 8, y + 2), rect(10, y, 18, y + 2)));
	return s;
}

Shape notesSymbol()
{
	Shape heads = both(ellipseTurned(8.6f, 13.4f, 2.5f, 1.8f, -20),
	                   ellipseTurned(15.4f, 12.4f, 2.5f, 1.8f, -20));
	Shape stems = both(rect(10.2f, 5, 11.4f, 13.2f), rect(17, 4, 18.2f, 12.2f));
	Shape beam = polygon({{10.2f, 4.6f}, {18.2f, 3.2f}, {18.2f, 5.6f}, {10.2f, 7}});
	return both(heads, both(stems, beam));
}

Shape scissorsSymbol()
{
	Shape rings = both(ring(8, 13.6f, 2.4f, 1.3f), ring(16, 13.6f, 2.4f, 1.3f));
	Shape blades = both(line({9.6f, 11.6f}, {16.5f, 3.5f}, 1.7f),
	                    line({14.4f, 11.6f}, {7.5f, 3.5f}, 1.7f));
	return both(rings, blades);
}

Shape moonSymbol()
{
	return minus(circle(11, 9.5f, 5.8f), circle(14, 7.2f, 5));
}

Shape subtitleSymbol()
{
	Shape frame = minus(rrect(4.5f, 4, 19.5f, 15, 2), rrect(6, 5.5f, 18, 13.5f, 1));
	return both(frame, both(rect(8, 9, 16, 10.3f), rect(9.5f, 11.3f, 14.5f, 12.6f)));
}

// ---- the pictures ----------------------------------------------------------

// The visible scroll-bar track: a recessed rail, uniform from row 6 to row 361, which is where
// the knob moves (its top is from y 13 to y 334 of the track).
Canvas scrollTrack(bool visible)
{
	Canvas cv(16, 368, kMenuBackground);
	uint32_t edge = visible ? 0xFF2E3036 : 0xFF1A1B1E;
	uint32_t groove = visible ? 0xFF1A1B1F : 0xFF141416;
	fill(cv, rrect(4, 2, 12, 366, 4), solid(edge));
	fill(cv, rrect(5, 3, 11, 365, 3), vgrad(3, groove, 365, groove));
	fill(cv, rrect(5, 3, 11, 6, 1.5f), solid(visible ? 0x30000000 : 0x18000000));
	return cv;
}

Canvas scrollKnob()
{
	// The knob is drawn opaque over the visible track at x 1 of it, so it is composed onto
	// the track's middle rows.
	Canvas track = scrollTrack(true);
	Canvas cv(14, 20);
	for (int y = 0; y < 20; y++)
		for (int x = 0; x < 14; x++)
			cv.at(x, y) = track.at(x + 1, 100);
	fill(cv, rrect(0.5f, 0.5f, 13.5f, 19.5f, 4), solid(0xFF2A2C32));
	fill(cv, rrect(0.5f, 0.5f, 13.5f, 19, 4), vgrad(1, 0xFFB4BCCB, 18.5f, 0xFF5C6372));
	fill(cv, rrect(1.5f, 1.5f, 12.5f, 18, 3), vgrad(2, 0xFF98A1B2, 17.5f, 0xFF646B7A));
	for (float y : {6.5f, 9.0f, 11.5f}) {
		fill(cv, rect(4, y, 10, y + 1), solid(0x70303440));
		fill(cv, rect(4, y + 1, 10, y + 2), solid(0x40FFFFFF));
	}
	return cv;
}

// The cursor bar is copied tile by tile along a 600-pixel row, so all its columns are alike.
Canvas selectionBar()
{
	Canvas cv(100, 34, kListArea);
	Shape all = rect(0, 0, 100, 34);
	fill(cv, all, [](float, float y) {
		if (y < 1)
			return argb(0xFF7DB4FA);
		if (y < 17)
			return mix(argb(0xFF4F90EA), argb(0xFF2F6DCC), (y - 1) / 16);
		if (y < 33)
			return mix(argb(0xFF1F58B4), argb(0xFF2B68C6), (y - 17) / 16);
		return argb(0xFF123A7E);
	});
	return cv;
}

Canvas valueArrow(bool right)
{
	Canvas cv(10, 15);
	Shape s = polygon({{8.5f, 1.5f}, {1.8f, 7.5f}, {8.5f, 13.5f}});
	if (right)
		s = mirroredX(s, 10);
	fill(cv, shifted(s, 0, 0.8f), solid(0x66001030));
	fill(cv, s, vgrad(1.5f, 0xFFFFFFFF, 13.5f, 0xFFD6E0F2));
	return cv;
}

// The box is drawn opaque into a region of its own; outside its rounded
// corners it is transparent, so that they show what lies beneath it (the list,
// or the cursor bar under a corner).
Canvas infoBox()
{
	Canvas cv(380, 190);
	fill(cv, rrect(0, 0, 380, 190, 8), solid(0xFFA3ABBA));
	fill(cv, rrect(1, 1, 379, 189, 7), vgrad(1, 0xFF454A55, 189, 0xFF282B31));
	fill(cv, rrect(1, 1, 379, 33, 7), vgrad(1, 0x16FFFFFF, 33, 0x04FFFFFF));
	fill(cv, rect(12, 33, 368, 34), solid(0xFF1C1E22));
	fill(cv, rect(12, 34, 368, 35), solid(0x30FFFFFF));
	return cv;
}

// The highlight is drawn opaque onto the message box at y 120, so it is composed onto the
// box's own rows there.
Canvas buttonHighlight()
{
	Canvas box = infoBox();
	Canvas cv(100, 25);
	for (int y = 0; y < 25; y++)
		for (int x = 0; x < 100; x++)
			cv.at(x, y) = box.at(190, 120 + y);
	fill(cv, rrect(0, 0, 100, 25, 4), solid(0xFF7D8798));
	fill(cv, rrect(0.5f, 0.5f, 99.5f, 24.5f, 3.5f), vgrad(1, 0xFFF7F9FC, 24, 0xFFC3CDDC));
	fill(cv, rrect(1, 1, 99, 12.5f, 3), vgrad(1, 0x60FFFFFF, 12.5f, 0x10FFFFFF));
	return cv;
}

struct Picture {
	std::string name; // descriptor name without the leading underscore and "_Gd"
	std::string what; // for the file's comment
	bool transparent; // drawn with transparency
	std::function<Canvas()> draw;
};

std::vector<Picture> pictures()
{
	std::vector<Picture> p;
	auto text = [&](const char *name, int w, const char *label, const char *what) {
		std::string l = label;
		p.push_back({name, what, true, [w, l] { return textKey(w, l); }});
	};
	auto symbol = [&](const char *name, Shape s, const char *what) {
		p.push_back({name, what, true, [s] { return symbolKey(s); }});
	};
	auto colour = [&](const char *name, uint32_t c, const char *what) {
		p.push_back({name, what, true, [c] { return colourKey(c); }});
	};
	for (int d = 0; d <= 9; d++) {
		std::string n = "Button_" + std::to_string(d), label = std::to_string(d);
		p.push_back(
		        {n, "digit key " + label, true, [label] { return textKey(24, label); }});
	}
	text("Button_ar", 24, "AR", "aspect-ratio key");
	symbol("Button_audio", notesSymbol(), "audio key");
	text("Button_aux", 40, "AUX", "AUX key");
	colour("Button_blue", 0xFF2F6BE4, "blue key");
	symbol("Button_cut", scissorsSymbol(), "cut key");
	symbol("Button_down", polygon({{6.5f, 6.5f}, {17.5f, 6.5f}, {12, 13}}), "down-arrow key");
	text("Button_exit", 40, "EXIT", "Exit key");
	text("Button_fav", 40, "FAV", "favourites key");
	symbol("Button_ffwd", both(triangleRight(6, 12), triangleRight(12, 18)),
	       "fast-forward key");
	symbol("Button_filelist", listSymbol(), "file-list key");
	colour("Button_green", 0xFF2BB03A, "green key");
	text("Button_guide", 54, "GUIDE", "programme-guide key");
	symbol("Button_info", infoSymbol(), "info key");
	symbol("Button_jumpend",
	       both(both(triangleRight(5, 10.5f), triangleRight(10.5f, 16)), rect(16, 5, 18, 14)),
	       "jump-to-end key");
	symbol("Button_jumpstart",
	       mirroredX(both(both(triangleRight(5, 10.5f), triangleRight(10.5f, 16)),
	                      rect(16, 5, 18, 14)),
	                 24),
	       "jump-to-start key");
	symbol("Button_left", polygon({{14.5f, 4.5f}, {8.5f, 9.5f}, {14.5f, 14.5f}}),
	       "left-arrow key");
	text("Button_list", 40, "LIST", "list key");
	text("Button_m", 24, "M", "M key");
	text("Button_menu", 40, "MENU", "Menu key");
	symbol("Button_mute",
	       both(speaker(),
	            both(line({14.5f, 7}, {19.5f, 12}, 1.7f), line({19.5f, 7}, {14.5f, 12}, 1.7f))),
	       "mute key");
	text("Button_ok", 40, "OK", "OK key");
	text("Button_option", 40, "OPTION", "option key");
	symbol("Button_pause", both(rect(7, 5, 10, 14), rect(14, 5, 17, 14)), "pause key");
	symbol("Button_play", triangleRight(8.5f, 16.5f), "play key");
	p.push_back(
	        {"Button_progminus", "programme-down key", true, [] { return progKey(false); }});
	p.push_back({"Button_progplus", "programme-up key", true, [] { return progKey(true); }});
	symbol("Button_recall", recallArrow(), "Recall key");
	p.push_back({"Button_record", "Record key", true, recordKey});
	colour("Button_red", 0xFFE02A22, "red key");
	symbol("Button_right", polygon({{9.5f, 4.5f}, {15.5f, 9.5f}, {9.5f, 14.5f}}),
	       "right-arrow key");
	symbol("Button_rwd", mirroredX(both(triangleRight(6, 12), triangleRight(12, 18)), 24),
	       "rewind key");
	text("Button_sat", 40, "SAT", "satellite key");
	text("Button_select", 24, "SEL", "select key");
	symbol("Button_sleep", moonSymbol(), "sleep key");
	symbol("Button_step", both(triangleRight(7.5f, 13.5f), rect(14, 5, 16.5f, 14)),
	       "frame-step key");
	symbol("Button_stop", rrect(8, 5, 16, 14, 1), "stop key");
	symbol("Button_subtitle", subtitleSymbol(), "subtitle key");
	text("Button_ttx", 24, "TTX", "teletext key");
	text("Button_tv_radio", 24, "TV/R", "TV/radio key");
	symbol("Button_up", polygon({{6.5f, 12.5f}, {12, 6}, {17.5f, 12.5f}}), "up-arrow key");
	text("Button_vf", 24, "VF", "video-format key");
	symbol("Button_volminus", both(speaker(), minusSign(17)), "volume-down key");
	symbol("Button_volplus", both(speaker(), plusSign(17)), "volume-up key");
	colour("Button_white", 0xFFE8E8EC, "white key");
	colour("Button_yellow", 0xFFF7D02A, "yellow key");
	p.push_back({"Button_nouse", "blank key", true, [] {
		             Canvas cv(24, 20);
		             drawCap(cv);
		             return cv;
	             }});
	p.push_back({"ScrollBarVisible", "scroll-bar track of a list longer than one page", false,
	             [] { return scrollTrack(true); }});
	p.push_back({"ScrollBarInvisible", "scroll-bar track of a list that fits on one page",
	             false, [] { return scrollTrack(false); }});
	p.push_back({"ScrollBarKnob", "scroll-bar knob", false, scrollKnob});
	p.push_back({"SelectionBar_Blue_100x34", "cursor bar of the selected row", false,
	             selectionBar});
	p.push_back({"pfeil_l", "left value arrow", true, [] { return valueArrow(false); }});
	p.push_back({"pfeil_r", "right value arrow", true, [] { return valueArrow(true); }});
	p.push_back({"MessageBoxSelectedButtonBackground", "selected message-box button", false,
	             buttonHighlight});
	p.push_back({"InfoBox", "message-box background", true, infoBox});
	return p;
}

// ---- pixels and the run-length stream -------------------------------------

std::vector<uint32_t> toArgb(const Canvas &cv, bool transparent)
{
	std::vector<uint32_t> out(cv.px.size());
	for (size_t i = 0; i < out.size(); i++) {
		Rgba p = cv.px[i];
		int a = transparent ? int(std::lround(p.a * 255)) : 255;
		if (a == 0) {
			out[i] = 0;
			continue;
		}
		float s = transparent ? 1 / p.a : 1;
		auto ch = [&](float v) {
			return uint32_t(std::clamp(std::lround(v * s * 255), 0L, 255L));
		};
		out[i] = uint32_t(a) << 24 | ch(p.r) << 16 | ch(p.g) << 8 | ch(p.b);
	}
	return out;
}

// Runs and literal groups never cross the end of a row, so a decoder that works row by row
// reads the same picture as one that counts pixels through the whole stream.
std::vector<uint32_t> encode(const std::vector<uint32_t> &px, int w, int h)
{
	std::vector<uint32_t> out;
	for (int y = 0; y < h; y++) {
		const uint32_t *row = &px[size_t(y) * w];
		int x = 0;
		while (x < w) {
			int n = 1;
			while (x + n < w && row[x + n] == row[x])
				n++;
			if (n >= 3) {
				out.push_back(0x80000000u | uint32_t(n));
				out.push_back(row[x]);
				x += n;
				continue;
			}
			int start = x;
			while (x < w) {
				int m = 1;
				while (x + m < w && row[x + m] == row[x] && m < 3)
					m++;
				if (m >= 3)
					break;
				x++;
			}
			out.push_back(uint32_t(x - start));
			out.insert(out.end(), row + start, row + x);
		}
	}
	return out;
}

bool decode(const std::vector<uint32_t> &s, size_t pixels, std::vector<uint32_t> *out)
{
	out->clear();
	size_t i = 0;
	while (out->size() < pixels && i < s.size()) {
		uint32_t n = s[i++] & 0x7FFFFFFFu;
		bool run = s[i - 1] & 0x80000000u;
		if (run) {
			if (i >= s.size())
				return false;
			out->insert(out->end(), n, s[i++]);
		} else {
			if (i + n > s.size())
				return false;
			out->insert(out->end(), s.begin() + long(i), s.begin() + long(i + n));
			i += n;
		}
	}
	return out->size() == pixels && i == s.size();
}

std::string sourceText(const Picture &pic, int w, int h, const std::vector<uint32_t> &stream)
{
	char line[160];
	std::string t;
	std::snprintf(line, sizeof line, "/* The %s, %d x %d.\n", pic.what.c_str(), w, h);
	t += line;
	t += " * 32-bit ARGB pixels in method-2 run-length words, drawn by tools/mkartwork;\n"
	     " * the artwork target remakes this file. */\n"
	     "#include \"wyvex_private.h\"\n\n"
	     "/* clang-format off */\n";
	t += "extern \"C\" const dword _" + pic.name + "_Cpm[] = {\n";
	for (size_t i = 0; i < stream.size(); i += 7) {
		size_t end = std::min(stream.size(), i + 7);
		t += '\t';
		for (size_t j = i; j < end; j++) {
			std::snprintf(line, sizeof line, "0x%08X,%s", stream[j],
			              j + 1 < end ? " " : "\n");
			t += line;
		}
	}
	t += "};\n\n";
	t += "extern \"C\" const TapImage _" + pic.name + "_Gd = {\n";
	std::snprintf(line, sizeof line, "\t1, 0, 1, 2, _%s_Cpm, %d * %d * 4, %d, %d};\n",
	              pic.name.c_str(), w, h, w, h);
	t += line;
	t += "/* clang-format on */\n";
	return t;
}

std::string readFile(const std::string &path)
{
	std::string t;
	FILE *f = std::fopen(path.c_str(), "rb");
	if (!f)
		return t;
	char buf[65536];
	size_t n;
	while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
		t.append(buf, n);
	std::fclose(f);
	return t;
}

// Writes through a temporary file, so that a build running at the same time never compiles
// half a picture.
bool writeFile(const std::string &path, const std::string &text)
{
	std::string tmp = path + ".tmp";
	FILE *f = std::fopen(tmp.c_str(), "wb");
	if (!f)
		return false;
	bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
	if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
		std::remove(tmp.c_str());
		return false;
	}
	return true;
}

// ---- the contact sheet ------------------------------------------------------

struct Image {
	int w, h;
	std::vector<uint32_t> px;
};

uint32_t over(uint32_t src, uint32_t dst)
{
	uint32_t a = src >> 24;
	auto ch = [&](int s) {
		uint32_t cs = (src >> s) & 255, cd = (dst >> s) & 255;
		return ((cs * a + cd * (255 - a) + 127) / 255) << s;
	};
	return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

void put(Image &dst, const Image &src, int x0, int y0, bool transparent, int scale = 1)
{
	for (int y = 0; y < src.h * scale; y++)
		for (int x = 0; x < src.w * scale; x++) {
			int dx = x0 + x, dy = y0 + y;
			if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h)
				continue;
			uint32_t s = src.px[size_t(y / scale) * src.w + x / scale];
			uint32_t &d = dst.px[size_t(dy) * dst.w + dx];
			d = transparent ? over(s, d) : s;
		}
}

void fillRect(Image &dst, int x0, int y0, int w, int h, uint32_t c)
{
	for (int y = y0; y < y0 + h; y++)
		for (int x = x0; x < x0 + w; x++)
			if (x >= 0 && y >= 0 && x < dst.w && y < dst.h)
				dst.px[size_t(y) * dst.w + x] = c;
}

void putText(Image &dst, int x, int y, const std::string &text, uint32_t colour, float size,
             int align = 0, int right = 0)
{
	Canvas cv(dst.w, dst.h);
	float width = textWidth(gRegular, text, size, 0);
	float cx = align == 1 ? (x + right) / 2.0f : x + width / 2;
	drawText(cv, gRegular, text, size, cx, y + size * 0.4f, solid(colour));
	Image layer{dst.w, dst.h, toArgb(cv, true)};
	put(dst, layer, 0, 0, true);
}

bool writePng(const std::string &path, const Image &img)
{
	FILE *f = std::fopen(path.c_str(), "wb");
	if (!f)
		return false;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		std::fclose(f);
		return false;
	}
	png_init_io(png, f);
	png_set_IHDR(png, info, img.w, img.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	std::vector<png_byte> row(size_t(img.w) * 3);
	for (int y = 0; y < img.h; y++) {
		for (int x = 0; x < img.w; x++) {
			uint32_t p = img.px[size_t(y) * img.w + x];
			row[x * 3] = png_byte(p >> 16);
			row[x * 3 + 1] = png_byte(p >> 8);
			row[x * 3 + 2] = png_byte(p);
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return std::fclose(f) == 0;
}

// A mock of the menu screen with the pictures where the menu framework draws them, then every
// picture enlarged four times on the colour it is drawn over.
bool writeSheet(const std::string &path, const std::vector<Picture> &pics,
                const std::vector<Image> &images)
{
	auto find = [&](const std::string &n) -> const Image & {
		for (size_t i = 0; i < pics.size(); i++)
			if (pics[i].name == n)
				return images[i];
		std::fprintf(stderr, "mkartwork: no picture %s\n", n.c_str());
		std::exit(1);
	};
	const int zoom = 4, gridX = 740;
	Image sheet{740 + 16 * 62 * zoom / 4 + 40, 1220, {}};
	sheet.px.assign(size_t(sheet.w) * sheet.h, 0xFF303030);

	Image screen{720, 576, std::vector<uint32_t>(720 * 576, kMenuBackground)};
	fillRect(screen, 50, 479, 614, 2, 0xFF808080);
	putText(screen, 53, 37, "Chronavel", 0xFFE6E6FA, 20);
	fillRect(screen, 60, 96, 600, 367, kListArea);
	const char *names[] = {"DST Rule",       "Current Time Zone",
	                       "Next DST Start", "Ordinal",
	                       "Weekday",        "Month",
	                       "Hour",           "Minute",
	                       "Next DST End",   "Ordinal"};
	const char *values[] = {
	        "Europe", "UTC+01:00", "Sun 29.03.2026 02:00", "Last", "Sunday", "March",
	        "02",     "00",        "Sun 25.10.2026 03:00", "Last"};
	for (int i = 0; i < 10; i++) {
		int b = 99 + 37 * i;
		if (i == 5) {
			for (int t = 0; t < 6; t++)
				put(screen, find("SelectionBar_Blue_100x34"), 60 + 100 * t,
				    95 + 37 * i, false);
			put(screen, find("pfeil_l"), 370, 105 + 37 * i, true);
			put(screen, find("pfeil_r"), 640, 105 + 37 * i, true);
		} else {
			fillRect(screen, 60, 130 + 37 * i, 600, 1, 0xFF101010);
			fillRect(screen, 60, 131 + 37 * i, 1, 1, 0xFF101010);
			fillRect(screen, 659, 131 + 37 * i, 1, 1, 0xFF101010);
		}
		uint32_t c = (i == 1 || i == 2 || i == 8) ? 0xFF80808C : 0xFFFFFFFF;
		char num[8];
		std::snprintf(num, sizeof num, "%02d", i + 1);
		putText(screen, 71, b + 2, num, c, 14);
		putText(screen, 101, b + 2, names[i], c, 14);
		putText(screen, 395, b + 2, values[i], c, 14);
	}
	put(screen, find("ScrollBarVisible"), 662, 95, false);
	put(screen, find("ScrollBarKnob"), 663, 108 + 5 * 321 / 13, false);
	int bx = 55;
	const char *bar[][2] = {{"Button_exit", "Exit"},
	                        {"Button_green", " /"},
	                        {"Button_record", "Save"},
	                        {"Button_recall", "Reload"}};
	for (auto &b : bar) {
		const Image &icon = find(b[0]);
		put(screen, icon, bx, 511, true);
		putText(screen, bx + icon.w + 2, 511, b[1], 0xFFE6E6FA, 12);
		bx += icon.w + int(textWidth(gRegular, b[1], 12, 0)) + 8;
	}
	Image mbox = screen;
	put(sheet, screen, 10, 10, false);

	const Image &box = find("InfoBox");
	int ox = (720 - box.w) >> 1, oy = (576 - box.h) >> 1;
	put(mbox, box, ox, oy, true);
	Image boxOnly{box.w, box.h, box.px};
	putText(boxOnly, 0, 10, "Chronavel", 0xFFE89211, 14, 1, 380);
	putText(boxOnly, 0, 67, "Save DST Configuration?", 0xFFC0C0C0, 14, 1, 380);
	put(boxOnly, find("MessageBoxSelectedButtonBackground"), 126 - 50, 120, false);
	putText(boxOnly, 76, 124, "Yes", 0xFF282828, 14, 1, 176);
	fillRect(boxOnly, 252 - 50, 120, 100, 25, 0xFF242424);
	putText(boxOnly, 202, 124, "No", 0xFFE6E6FA, 14, 1, 302);
	put(mbox, boxOnly, ox, oy, false);
	put(sheet, mbox, 10, 10 + 576 + 20, false);

	int x = gridX, y = 10, rowH = 0;
	for (size_t i = 0; i < pics.size(); i++) {
		const Image &img = images[i];
		int w = img.w * zoom, h = img.h * zoom;
		if (pics[i].name == "ScrollBarVisible" || pics[i].name == "ScrollBarInvisible" ||
		    pics[i].name == "InfoBox")
			continue;
		if (x + w > sheet.w - 10) {
			x = gridX;
			y += rowH + 8;
			rowH = 0;
		}
		uint32_t under = pics[i].name.rfind("pfeil", 0) == 0 ? 0xFF2F6DCC : kMenuBackground;
		fillRect(sheet, x - 2, y - 2, w + 4, h + 4, under);
		put(sheet, img, x, y, pics[i].transparent, zoom);
		x += w + 8;
		rowH = std::max(rowH, h);
	}
	y += rowH + 12;
	put(sheet, find("ScrollBarVisible"), gridX, y, false, 2);
	put(sheet, find("ScrollBarInvisible"), gridX + 40, y, false, 2);
	put(sheet, boxOnly, gridX + 80, y, false, 2);
	return writePng(path, sheet);
}

bool loadFonts(const std::string &dir)
{
	if (FT_Init_FreeType(&gFreeType))
		return false;
	std::string bold = dir + "/Carlito-Bold.ttf", regular = dir + "/Carlito-Regular.ttf";
	if (FT_New_Face(gFreeType, bold.c_str(), 0, &gBold) ||
	    FT_New_Face(gFreeType, regular.c_str(), 0, &gRegular)) {
		std::fprintf(stderr, "mkartwork: cannot open Carlito in %s\n", dir.c_str());
		return false;
	}
	return true;
}

} // namespace

const char kUsage[] =
        "usage: mkartwork [--out DIR] [--check DIR] [--sheet FILE.png] [--font-dir DIR]\n"
        "  --out DIR     write the picture sources into DIR\n"
        "  --check DIR   fail unless the sources in DIR are what --out would write\n"
        "  --sheet FILE  write a PNG contact sheet of all pictures\n";

int main(int argc, char **argv)
{
	std::string out, check, sheet, fontDir = "/usr/share/fonts/truetype/crosextra";
	for (int i = 1; i < argc; i++) {
		std::string a = argv[i];
		if (i + 1 < argc && a == "--out")
			out = argv[++i];
		else if (i + 1 < argc && a == "--check")
			check = argv[++i];
		else if (i + 1 < argc && a == "--sheet")
			sheet = argv[++i];
		else if (i + 1 < argc && a == "--font-dir")
			fontDir = argv[++i];
		else {
			std::fputs(kUsage, stderr);
			return 2;
		}
	}
	if (out.empty() && check.empty() && sheet.empty()) {
		std::fputs(kUsage, stderr);
		return 2;
	}
	if (!loadFonts(fontDir))
		return 1;
	std::vector<Picture> pics = pictures();
	std::vector<Image> images;
	int stale = 0;
	for (const Picture &pic : pics) {
		Canvas cv = pic.draw();
		std::vector<uint32_t> px = toArgb(cv, pic.transparent);
		std::vector<uint32_t> stream = encode(px, cv.w, cv.h), back;
		if (!decode(stream, px.size(), &back) || back != px) {
			std::fprintf(stderr, "mkartwork: %s does not decode to itself\n",
			             pic.name.c_str());
			return 1;
		}
		std::string text = sourceText(pic, cv.w, cv.h, stream);
		if (!out.empty() && !writeFile(out + "/" + pic.name + ".cpp", text)) {
			std::fprintf(stderr, "mkartwork: cannot write %s/%s.cpp\n", out.c_str(),
			             pic.name.c_str());
			return 1;
		}
		if (!check.empty() && readFile(check + "/" + pic.name + ".cpp") != text) {
			std::fprintf(stderr,
			             "mkartwork: %s/%s.cpp is not what the generator draws\n",
			             check.c_str(), pic.name.c_str());
			stale++;
		}
		images.push_back({cv.w, cv.h, px});
	}
	if (!sheet.empty() && !writeSheet(sheet, pics, images)) {
		std::fprintf(stderr, "mkartwork: cannot write %s\n", sheet.c_str());
		return 1;
	}
	return stale ? 1 : 0;
}
