#include "wyvex_private.h"

void *ConvertToValidUTF8StrAddress = NULL;

void *FIS_fwAppl_ConvertToValidUTF8Str(void)
{
	if (!ConvertToValidUTF8StrAddress)
		ConvertToValidUTF8StrAddress = TryResolve(FW_SYM_CONVERT_UTF8);
	return ConvertToValidUTF8StrAddress;
}
