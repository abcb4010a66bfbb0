// Screenshots as PNG files. The cross build has no libpng: there the
// screenshots are left out and writePng reports false.
#include <cstdio>

#include "internal.h"

#ifdef SIM_HAVE_PNG
#include <png.h>
#endif

namespace sim
{

bool writePng(const std::string &path, const std::vector<uint32_t> &argb, int w, int h)
{
#ifdef SIM_HAVE_PNG
	if (w <= 0 || h <= 0 || argb.size() < size_t(w) * size_t(h))
		return false;
	FILE *f = std::fopen(path.c_str(), "wb");
	if (!f)
		return false;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	std::vector<png_byte> row(size_t(w) * 4);
	bool ok = false;
	if (info && !setjmp(png_jmpbuf(png))) {
		png_init_io(png, f);
		png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
		             PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		             PNG_FILTER_TYPE_DEFAULT);
		png_write_info(png, info);
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				uint32_t p = argb[size_t(y) * w + x];
				row[size_t(x) * 4 + 0] = png_byte(p >> 16);
				row[size_t(x) * 4 + 1] = png_byte(p >> 8);
				row[size_t(x) * 4 + 2] = png_byte(p);
				row[size_t(x) * 4 + 3] = png_byte(p >> 24);
			}
			png_write_row(png, row.data());
		}
		png_write_end(png, nullptr);
		ok = true;
	}
	png_destroy_write_struct(&png, info ? &info : nullptr);
	return std::fclose(f) == 0 && ok;
#else
	(void)path;
	(void)argb;
	(void)w;
	(void)h;
	return false;
#endif
}

bool writeScreenPng(const std::string &path)
{
	return writePng(path, screen(), kScreenW, kScreenH);
}

} // namespace sim
