#include <string.h>

#include "wyvex_private.h"

/* The block size that holds needed bytes: the current one, or one growth
 * step of 1 KiB; 0 when even the grown block would be too small. */
static dword SizeFor(dword needed)
{
	dword grown;

	if (BufferSize >= needed)
		return BufferSize;
	grown = (BufferSize / 1024 + 1) * 1024;
	return grown >= needed ? grown : 0;
}

static char *NewBlock(dword size)
{
	char *block = (char *)TAP_MemAlloc(size);

	if (block)
		TAP_MemSet(block, 0, size);
	return block;
}

static void UseBlock(char *block, dword size)
{
	TAP_MemFree(INIBuffer);
	INIBuffer = block;
	BufferSize = size;
}

/* The new text is built in a fresh block: the value may be longer or
 * shorter than the one it replaces. */
static int Replace(char *start, char *end, const char *search, const char *value)
{
	dword oldLength = (dword)strlen(INIBuffer);
	dword prefix = (dword)(start - INIBuffer);
	dword ns = (dword)strlen(search), nv = (dword)strlen(value);
	const char *rest = end + 1;
	dword size = SizeFor(oldLength - (dword)(end - start) + ns + nv + 1);
	char *block;

	if (!size || !(block = NewBlock(size)))
		return 0;
	memcpy(block, INIBuffer, prefix);
	memcpy(block + prefix, search, ns);
	memcpy(block + prefix + ns, value, nv);
	strcpy(block + prefix + ns + nv, rest);
	UseBlock(block, size);
	return 1;
}

static int Append(const char *search, const char *value)
{
	dword oldLength = (dword)strlen(INIBuffer);
	dword size = SizeFor(oldLength + (dword)strlen(search) + (dword)strlen(value) + 3);
	char *block;

	if (!size)
		return 0;
	if (size != BufferSize) {
		if (!(block = NewBlock(size)))
			return 0;
		memcpy(block, INIBuffer, BufferSize);
		UseBlock(block, size);
	}
	strcat(INIBuffer, search);
	strcat(INIBuffer, value);
	strcat(INIBuffer, "\r\n");
	return 1;
}

int INISetString(const char *key, const char *value)
{
	char search[INI_KEY_MAX + 2];
	char *start, *end;

	if (!key || !value || !INIBuffer)
		return 0;
	INIMakeSearchText(search, key);
	INIFindStartEnd(search, &start, &end, BufferSize);
	if (start && end)
		return Replace(start, end, search, value);
	return Append(search, value);
}
