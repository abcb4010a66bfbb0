#include <string.h>

#include "wyvex_private.h"

char *LangStrings = NULL;
dword *LangStringPtr = NULL;
dword LangNrStrings = 0;

// Keeps numbers to six digits, so a key such as "en_999998" fits FetchText's 16 bytes.
#define LANG_MAX_STRINGS 1000000u
#define LANG_MAX_TEXT 200
#define LANG_FETCH_TEXT (LANG_MAX_TEXT + 3)

/* "\r" and "\n" stand for CR and LF; any other backslash stays as it is. */
static void ResolveEscapes(char *text)
{
	char *p = strchr(text, '\\');

	while (p) {
		if (p[1] == 'r' || p[1] == 'n') {
			*p = p[1] == 'r' ? '\r' : '\n';
			memmove(p + 1, p + 2, strlen(p + 2) + 1);
		}
		// Doubling a backslash does not protect it: in "\\n" the second one still pairs with the
		// n.
		p = strchr(p + 1, '\\');
	}
}

/* A value is fetched with the three bytes after the limit, so that a cut
 * inside a UTF-8 character can move back to where that character starts. */
static void CutAtCharacter(char *text)
{
	dword start = LANG_MAX_TEXT;
	byte length;

	if (strlen(text) <= LANG_MAX_TEXT)
		return;
	// A three-byte character starting at 199 has a continuation byte at 200, so start moves back
	// to 199 and the text is cut there.
	while (start > LANG_MAX_TEXT - 3 && ((byte)text[start] & 0xC0) == 0x80)
		start--;
	if (start < LANG_MAX_TEXT && isUTF8Char(text + start, &length) &&
	    start + length > LANG_MAX_TEXT)
		text[start] = '\0';
	else
		text[LANG_MAX_TEXT] = '\0';
}

/* The value as INIGetString copies it: up to the line end, at most
 * LANG_FETCH_TEXT bytes. */
static void CopyValue(const char *value, char *text)
{
	dword n = 0;

	while (n < LANG_FETCH_TEXT && value[n] && value[n] != '\r' && value[n] != '\n') {
		text[n] = value[n];
		n++;
	}
	text[n] = '\0';
}

static void SearchText(const char *language, const char *fallback, dword number, char *text)
{
	char key[16];

	TAP_SPrint(key, "%s_%3.3d", language, (int)number);
	INIGetString(key, text, "", LANG_FETCH_TEXT);
	if (!text[0] && fallback) {
		TAP_SPrint(key, "%s_%3.3d", fallback, (int)number);
		INIGetString(key, text, "", LANG_FETCH_TEXT);
	}
}

/* found holds where LangFindTexts found each value; without it each text is
 * searched for by its key. */
static void FetchText(const char *language, const char *fallback, dword number, const dword *found,
                      char *text)
{
	if (found)
		CopyValue(found[number] ? INIBuffer + found[number] : "", text);
	else
		SearchText(language, fallback, number, text);
	CutAtCharacter(text);
	ResolveEscapes(text);
}

/* A text that starts with the selector 0x10 holds its three selector bytes: a
 * bare 0x10 keeps NULs for the other two in its place, so that no reader of
 * it runs on into the next text. */
static dword StoredSize(const char *text)
{
	dword size = (dword)strlen(text) + 1;

	return (byte)text[0] == 0x10 && size < 3 ? 3 : size;
}

/* Both passes fetch the same texts, so the block holds them exactly. The
 * offset table holds where the values were found until the second pass puts
 * each text's offset in its place. */
static int LoadTexts(const char *language, const char *fallback, dword count)
{
	char text[LANG_FETCH_TEXT + 1];
	const dword *found = NULL;
	dword total = 0;
	dword i;

	LangStringPtr = (dword *)TAP_MemAlloc_Chk("LangLoadStrings A", count * sizeof(dword));
	if (!LangStringPtr)
		return 0;
	TAP_MemSet(LangStringPtr, 0, count * sizeof(dword));
	if (LangFindTexts(language, fallback, count, LangStringPtr))
		found = LangStringPtr;
	for (i = 0; i < count; i++) {
		FetchText(language, fallback, i, found, text);
		total += StoredSize(text);
	}
	LangStrings = (char *)TAP_MemAlloc_Chk("LangLoadStrings B", total);
	if (!LangStrings) {
		LangUnloadStrings();
		return 0;
	}
	TAP_MemSet(LangStrings, 0, total);
	total = 0;
	for (i = 0; i < count; i++) {
		FetchText(language, fallback, i, found, text);
		LangStringPtr[i] = total;
		strcpy(LangStrings + total, text);
		total += StoredSize(text);
	}
	return 1;
}

int LangLoadStrings(const char *fileName, dword count, int fallbackLanguage, const char *appName)
{
	const char *language, *fallback = NULL;
	char *savedBuffer;
	dword savedSize;
	int savedPartial, location;
	int32_t dirMark;

	if (LangStrings || LangStringPtr)
		LangUnloadStrings();
	language = iso639_1((dword)TAP_GetSystemVar(SYSVAR_OsdLan));
	if (count == 0 || count >= LANG_MAX_STRINGS || !language || fallbackLanguage >= 20)
		return 0;
	if (fallbackLanguage >= 0)
		fallback = iso639_1((dword)fallbackLanguage);

	savedBuffer = INIBuffer;
	savedSize = BufferSize;
	savedPartial = INIBufferPartial;
	dirMark = HDD_TAP_PushDirMark();
	location = INIOpenFile(fileName, appName);
	if (location >= INILOCATION_AtCurrentDir && LoadTexts(language, fallback, count)) {
		LangNrStrings = count;
	} else {
		/* The menu then shows the built-in texts: the log says why. */
		if (location >= INILOCATION_AtCurrentDir)
			LogEntryWyvexPrintf(0, "LangLoadStrings: no memory for the texts of %s",
			                    fileName);
		location = 0;
	}
	INICloseFile();
	INIBuffer = savedBuffer;
	BufferSize = savedSize;
	INIBufferPartial = savedPartial;
	HDD_TAP_PopDirMark(dirMark);
	return location;
}
