#include <string.h>

#include "wyvex.h"

/* The selector is copied as a block first, the text behind it as by strncpy;
 * a selector never reaches past the text's NUL. */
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
