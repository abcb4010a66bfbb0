// Helpers shared by the menu tests (end-to-end and unit): a temporary demo
// disk, block fonts whose glyphs are solid rectangles (so that every text
// lands on exactly predictable pixels), and pixel probes.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sim.h"
#include "support/temp_disk.h"

namespace menutest
{

namespace fs = std::filesystem;

// A receiver disk laid out as the demo disk in a fresh temporary folder.
struct TempDisk : support::TempDisk {
	TempDisk() : support::TempDisk("menu-test", Demo)
	{
	}
	fs::path settings() const
	{
		return root / "ProgramFiles" / "Settings";
	}
	fs::path fonts() const
	{
		return settings() / "Fonts";
	}
};

inline const char *const kFontFiles[7] = {"Calibri_10.ufnt", "Calibri_12.ufnt", "Calibri_14.ufnt",
                                          "Calibri_16.ufnt", "Calibri_18.ufnt", "Calibri_20.ufnt",
                                          "Calibri_20B.ufnt"};

// Block font geometry: every printable ASCII character is a solid block
// kBlockW wide and kBlockH high; a text of n characters is 3 n pixels wide
// (other widths in two slots: installBlockFonts).
constexpr int kBlockW = 3, kBlockH = 4;

inline void put32(std::string &s, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		s += char((v >> (8 * i)) & 0xFF);
}

inline void put16(std::string &s, uint32_t v)
{
	s += char(v & 0xFF);
	s += char((v >> 8) & 0xFF);
}

// A UFNT file holding the given glyphs, each w x h of full coverage.
inline std::string blockFont(int w = kBlockW, int h = kBlockH)
{
	const int first = 0x20, last = 0x7E, n = last - first + 1;
	std::string s = "UFNT";
	put32(s, n);
	uint32_t offset = 8 + 12 * n;
	for (int cp = first; cp <= last; cp++) {
		put32(s, cp);
		put32(s, offset);
		put16(s, w);
		put16(s, h);
		offset += w * h;
	}
	s += std::string(size_t(n) * w * h, char(0xFF));
	return s;
}

inline bool writeFile(const fs::path &path, const std::string &bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
	return bool(out);
}

inline std::string readFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The button labels' 12 slot and the title's 20 slot get blocks of their
// own widths, so that a text measured in the wrong slot shows.
constexpr int kBlockW12 = 2, kBlockW20 = 4;

inline int blockWidth(const char *fontFile)
{
	std::string name = fontFile;
	return name == "Calibri_12.ufnt"   ? kBlockW12
	       : name == "Calibri_20.ufnt" ? kBlockW20
	                                   : kBlockW;
}

inline bool installBlockFonts(const TempDisk &disk)
{
	for (const char *name : kFontFiles)
		if (!writeFile(disk.fonts() / name, blockFont(blockWidth(name))))
			return false;
	return true;
}

inline void removeFonts(const TempDisk &disk)
{
	std::error_code ec;
	for (const char *name : kFontFiles)
		fs::remove(disk.fonts() / name, ec);
}

// The smallest rectangle holding every pixel of the region inside the
// search box that has the given colour where the picture under the text
// (when given) does not already have it; w = 0 when there is none.
struct Box {
	int x = 0, y = 0, w = 0, h = 0;
	bool operator==(const Box &o) const
	{
		return x == o.x && y == o.y && w == o.w && h == o.h;
	}
};

inline std::ostream &operator<<(std::ostream &os, const Box &b)
{
	return os << "{" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << "}";
}

using Under = std::function<uint32_t(int x, int y)>;

// The bounding box of the pixels of x0..x1, y0..y1 (inside the region) that
// are ink.
inline Box boundingBox(const sim::Region *r, int x0, int y0, int x1, int y1,
                       const std::function<bool(int x, int y)> &isInk)
{
	int minX = x1, minY = y1, maxX = -1, maxY = -1;
	if (!r)
		return {};
	for (int y = std::max(0, y0); y < std::min(y1, r->h); y++)
		for (int x = std::max(0, x0); x < std::min(x1, r->w); x++)
			if (isInk(x, y)) {
				minX = std::min(minX, x);
				maxX = std::max(maxX, x);
				minY = std::min(minY, y);
				maxY = std::max(maxY, y);
			}
	if (maxX < 0)
		return {};
	return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

inline Box inkBox(const sim::Region *r, uint32_t color, int x0, int y0, int x1, int y1,
                  const Under &under = {})
{
	return boundingBox(r, x0, y0, x1, y1, [&](int x, int y) {
		return r->at(x, y) == color && !(under && under(x, y) == color);
	});
}

// Pixels of a w x h block of a region, row by row.
inline std::vector<uint32_t> block(const sim::Region *r, int x, int y, int w, int h)
{
	std::vector<uint32_t> out;
	for (int j = 0; j < h; j++)
		for (int i = 0; i < w; i++)
			out.push_back(r->at(x + i, y + j));
	return out;
}

// The pixels the host draws for a picture: put into a scratch region over
// a background (opaque or with transparency), read back, region deleted.
inline std::vector<uint32_t> picture(const TapImage *gd, uint32_t background = 0, int sprite = 0)
{
	int rgn = TAP_Osd_Create(0, 0, gd->width, gd->height, 0, OSD_FLAG_HIDDEN);
	TAP_Osd_FillBox(rgn, 0, 0, gd->width, gd->height, background);
	TAP_Osd_PutGd(rgn, 0, 0, gd, sprite);
	std::vector<uint32_t> out = block(sim::region(rgn), 0, 0, gd->width, gd->height);
	TAP_Osd_Delete(rgn);
	return out;
}

} // namespace menutest
