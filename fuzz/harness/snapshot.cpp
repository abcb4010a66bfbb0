// The layer's and the plug-in's globals are plain globals with load-time
// values, some of them private to their source file. The fuzz targets link
// those objects between two sentinel objects (sentinel_begin.cpp and
// sentinel_end.cpp); the linker lays out .data and .bss file by file in link
// order, so everything between the sentinels is exactly those globals. The
// image taken at start is copied back before every input.
//
// Built without sanitizers: the copies run over the redzones that
// AddressSanitizer keeps between instrumented globals, and volatile accesses
// keep the compiler from turning the loops into intercepted memcpy calls.
#include <cstdint>
#include <cstdlib>

#include "harness.h"

extern "C" char fuzz_data_begin[16], fuzz_data_end[16], fuzz_bss_begin[16], fuzz_bss_end[16];

namespace fuzz
{

namespace
{

unsigned char *image;
uintptr_t dataBegin, dataEnd, bssBegin, bssEnd;

// Word by word where both ends are aligned, the rest byte by byte.
void copyBytes(uintptr_t to, uintptr_t from, uintptr_t n)
{
	uintptr_t i = 0;
	if (((to | from) & 7) == 0) {
		volatile uint64_t *d = (volatile uint64_t *)to;
		const volatile uint64_t *s = (const volatile uint64_t *)from;
		for (; i + 8 <= n; i += 8)
			d[i / 8] = s[i / 8];
	}
	volatile unsigned char *d = (volatile unsigned char *)to;
	const volatile unsigned char *s = (const volatile unsigned char *)from;
	for (; i < n; i++)
		d[i] = s[i];
}

void zeroBytes(uintptr_t to, uintptr_t n)
{
	uintptr_t i = 0;
	if ((to & 7) == 0) {
		volatile uint64_t *d = (volatile uint64_t *)to;
		for (; i + 8 <= n; i += 8)
			d[i / 8] = 0;
	}
	volatile unsigned char *d = (volatile unsigned char *)to;
	for (; i < n; i++)
		d[i] = 0;
}

} // namespace

void snapshotTake()
{
	dataBegin = (uintptr_t)fuzz_data_begin;
	dataEnd = (uintptr_t)fuzz_data_end + sizeof fuzz_data_end;
	bssBegin = (uintptr_t)fuzz_bss_begin;
	bssEnd = (uintptr_t)fuzz_bss_end + sizeof fuzz_bss_end;
	if (dataEnd <= dataBegin || bssEnd <= bssBegin)
		die("snapshot: sentinels out of order (data %p..%p, bss %p..%p)", (void *)dataBegin,
		    (void *)dataEnd, (void *)bssBegin, (void *)bssEnd);
	image = (unsigned char *)std::malloc(dataEnd - dataBegin);
	if (!image)
		die("snapshot: no memory for %lu bytes", (unsigned long)(dataEnd - dataBegin));
	copyBytes((uintptr_t)image, dataBegin, dataEnd - dataBegin);
}

void snapshotRestore()
{
	copyBytes(dataBegin, (uintptr_t)image, dataEnd - dataBegin);
	zeroBytes(bssBegin, bssEnd - bssBegin);
}

bool snapshotHolds(const void *address)
{
	uintptr_t a = (uintptr_t)address;
	return (a >= dataBegin && a < dataEnd) || (a >= bssBegin && a < bssEnd);
}

} // namespace fuzz
