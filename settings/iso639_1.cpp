/*
 * Maps a language index to its two-letter code; an index of 20 or more gives NULL.
 */
#include "wyvex_private.h"

static const char LanguageCodes[20][3] = {
        "en", "fr", "de", "it", "es", "ar", "el", "tr", "da", "sv",
        "no", "nl", "ru", "pl", "fa", "fi", "sk", "th", "cs", "bg",
};

const char *iso639_1(dword languageIndex)
{
	if (languageIndex >= sizeof(LanguageCodes) / sizeof(LanguageCodes[0]))
		return NULL;
	return LanguageCodes[languageIndex];
}
