// Compares two PNG pictures pixel by pixel, as the docs tests need:
//   pngdiff DRAWN COMMITTED   exits 0 when every pixel is the same, 1 otherwise
#include <cstdio>
#include <string>
#include <vector>

#include "sim.h"

int main(int argc, char **argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: pngdiff DRAWN.png COMMITTED.png\n");
		return 2;
	}
	std::vector<uint32_t> a, b;
	int aw = 0, ah = 0, bw = 0, bh = 0;
	std::string error;
	for (int i = 1; i <= 2; i++)
		if (!sim::readPng(argv[i], i == 1 ? &a : &b, i == 1 ? &aw : &bw, i == 1 ? &ah : &bh,
		                  &error)) {
			std::fprintf(stderr, "pngdiff: %s: %s\n", argv[i], error.c_str());
			return 2;
		}
	if (aw != bw || ah != bh) {
		std::fprintf(stderr, "pngdiff: %s is %dx%d, %s is %dx%d\n", argv[1], aw, ah,
		             argv[2], bw, bh);
		return 1;
	}
	long count = 0, first = -1;
	for (size_t i = 0; i < a.size(); i++)
		if (a[i] != b[i] && count++ == 0)
			first = long(i);
	if (!count)
		return 0;
	std::fprintf(stderr, "pngdiff: %ld pixels of %s differ from %s, the first at (%ld, %ld)\n",
	             count, argv[1], argv[2], first % aw, first / aw);
	return 1;
}
