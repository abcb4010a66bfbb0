/*
 * Looks up a loaded text by number, empty when none.
 */
#include "wyvex_private.h"

const char *LangGetString(dword number)
{
	if (!LangStrings || !LangStringPtr || number >= LangNrStrings)
		return "";
	return LangStrings + LangStringPtr[number];
}
