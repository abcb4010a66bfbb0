// Screenshots as PNG files, and PNG files read back to compare them. A build
// without libpng writes and reads none: writePng and readPng report false.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "hostfile.h"
#include "internal.h"

#ifdef SIM_HAVE_PNG
#include <png.h>
#endif

namespace sim
{

bool writePng(const std::string &path, const std::vector<uint32_t> &argb, int w, int h)
{
#ifdef SIM_HAVE_PNG
	// A vector longer than w * h is accepted and the surplus ignored; a shorter one would be read
	// past its end below.
	if (w <= 0 || h <= 0 || argb.size() < size_t(w) * size_t(h))
		return false;
	std::string why;
	int fd = createHostFile(path, &why);
	FILE *f = fd < 0 ? nullptr : fdopen(fd, "wb");
	if (!f) {
		// Without a stream nothing else owns the descriptor; once fdopen succeeds, fclose closes
		// it too.
		if (fd >= 0)
			close(fd);
		return false;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	// Built before setjmp, so that a jump back out of libpng does not skip its destructor.
	std::vector<png_byte> row(size_t(w) * 4);
	// Set after setjmp: kept in memory, where the jump back cannot undo it.
	volatile bool ok = false;
	// A libpng error in the block below comes back here with a nonzero value, skips to the cleanup
	// and leaves ok false.
	if (info && !setjmp(png_jmpbuf(png))) {
		png_init_io(png, f);
		png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
		             PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		             PNG_FILTER_TYPE_DEFAULT);
		png_write_info(png, info);
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				uint32_t p = argb[size_t(y) * w + x];
				// The word is 0xAARRGGBB and the file wants R, G, B, A: 0x80112233 becomes 11 22
				// 33 80.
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
	// fclose comes first so that the stream is closed even when ok is false; it also flushes, so a
	// full disk may show only here.
	return std::fclose(f) == 0 && ok;
#else
	(void)path;
	(void)argb;
	(void)w;
	(void)h;
	return false;
#endif
}

bool readPng(const std::string &path, std::vector<uint32_t> *argb, int *w, int *h,
             std::string *error)
{
	std::string sink;
	if (!error)
		error = &sink;
#ifdef SIM_HAVE_PNG
	std::string file;
	if (readHostFile(path, &file, error) != HostFile::Read)
		return false;
	png_image image;
	std::memset(&image, 0, sizeof image);
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
		*error = image.message;
		return false;
	}
	// libpng converts whatever the file holds to four 8-bit channels, so grey or palette pictures
	// take the same path.
	image.format = PNG_FORMAT_BGRA;
	std::vector<uint32_t> px(size_t(image.width) * image.height);
	std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
		*error = image.message;
		png_image_free(&image);
		return false;
	}
	for (size_t i = 0; i < px.size(); i++) {
		const png_byte *b = &bytes[i * 4];
		// Shifts give the same word on either byte order: 33 22 11 80 becomes 0x80112233.
		px[i] = uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
	}
	// The outputs are set only after a full decode; a failed read leaves them untouched.
	if (argb)
		*argb = std::move(px);
	if (w)
		*w = int(image.width);
	if (h)
		*h = int(image.height);
	return true;
#else
	(void)path;
	(void)argb;
	(void)w;
	(void)h;
	*error = "this build reads no PNG files";
	return false;
#endif
}

bool writeScreenPng(const std::string &path)
{
	// screen() shows the regions as of the last sync, so drawing done since then is not in the
	// picture.
	return writePng(path, screen(), kScreenW, kScreenH);
}

} // namespace sim
