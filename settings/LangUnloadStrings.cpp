/*
 * Frees the text blocks and clears the globals LangGetString tests.
 */
#include "wyvex_private.h"

void LangUnloadStrings(void)
{
	if (LangStrings)
		TAP_MemFree(LangStrings);
	if (LangStringPtr)
		TAP_MemFree(LangStringPtr);
	LangStrings = NULL;
	LangStringPtr = NULL;
	LangNrStrings = 0;
}
