/*
 * Gives the caller's default where the loaded text is empty.
 */
#include "wyvex_private.h"

const char *LangGetStringDefault(dword number, const char *defaultText)
{
	const char *text = LangGetString(number);

	if (text[0])
		return text;
	return defaultText ? defaultText : "";
}
