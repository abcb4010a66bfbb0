#include <string.h>

#include "wyvex_private.h"

/* The selector 0x10 0x00 nn holds a zero byte at which strncpy would stop, so
 * the selector is copied as a block first. */
char *strncpyUC(char *destination, const char *source, size_t n)
{
	size_t selector;

	if (!destination || !source)
		return NULL;
	selector = (size_t)(SkipCharTableBytes(source) - source);
	if (selector >= n) {
		memcpy(destination, source, n);
		return destination;
	}
	memcpy(destination, source, selector);
	strncpy(destination + selector, source + selector, n - selector);
	return destination;
}
