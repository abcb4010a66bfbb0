// The language loader's one pass over the file against the search for each
// key: generated files full of the forms the search treats specially must
// give every text the same value.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"

namespace
{

template <size_t N> const char *pick(std::mt19937 &rng, const char *const (&from)[N])
{
	return from[rng() % N];
}

// A key as a file may hold it: the loader's own codes in any case, others,
// numbers of every width, with and without what disables it or what makes it
// part of something longer.
std::string randomKey(std::mt19937 &rng, dword count)
{
	static const char *const codes[] = {"en", "de", "EN",  "De", "bg", "eN", "dd", "ee",
	                                    "e",  "",   "xen", "n",  "bG", "fr", "_e"};
	static const char *const before[] = {"",   "",   "",  "",    "#", ";", " ",   "x",
	                                     "##", "#;", "=", "en_", "_", "1", "\t#", "\x05"};
	static const char *const after[] = {"=", "=", "=", "=", "=", " =", "==", "", "_=", "0="};
	std::string number;
	switch (rng() % 8) {
	case 0:
		number = std::to_string(rng() % 10000);
		break;
	case 1:
		number = std::to_string(rng() % 1000000 + 1000);
		break;
	case 2:
		number = "0" + std::to_string(1000 + rng() % 200);
		break;
	default: {
		char three[8];
		std::snprintf(three, sizeof three, "%3.3d", int(rng() % (count + 3)));
		number = three;
	}
	}
	return std::string(pick(rng, before)) + pick(rng, codes) + "_" + number + pick(rng, after);
}

std::string randomValue(std::mt19937 &rng, dword count)
{
	static const char *const pieces[] = {"text",     "",         " ",    "\\n", "#", ";",  "=",
	                                     "\xc3\xa9", "\xd0\x91", "\x10", "DE",  "_", "000"};
	std::string v;
	for (int n = int(rng() % 5); n > 0; n--)
		v += rng() % 4 ? pick(rng, pieces) : randomKey(rng, count);
	return v;
}

std::string randomFile(std::mt19937 &rng, dword count)
{
	static const char *const ends[] = {"\r\n", "\r\n", "\n", "\r", "", "\r\n\r\n"};
	static const char *const starts[] = {"",    "", "", "\x05", "\x1f\x01", "\x10\x01\x02",
	                                     "\x10"};
	std::string file = pick(rng, starts);
	for (int line = int(rng() % 40); line > 0; line--)
		file += randomKey(rng, count) + randomValue(rng, count) + pick(rng, ends);
	// A NUL ends the text where it stands: nothing after it is read.
	if (rng() % 8 == 0)
		file.insert(rng() % (file.size() + 1), 1, '\0');
	return file;
}

std::string perKeySearch(const char *code, dword number)
{
	char key[16];
	std::string out(70000, '\x7f');
	std::snprintf(key, sizeof key, "%s_%3.3d", code, int(number));
	INIGetString(key, out.data(), "", dword(out.size() - 1));
	return out.c_str();
}

// What the pass found: the value from its offset to the line end.
std::string passValue(dword offset)
{
	if (!offset)
		return "";
	const char *v = INIBuffer + offset;
	return std::string(v, std::strcspn(v, "\r\n"));
}

} // namespace

TEST_F(DiskTest, LanguagePassFindsWhatEachKeySearchFinds)
{
	static const char *const languages[] = {"en", "de", "bg", "ee", "fr"};
	std::mt19937 rng(2512);
	for (int round = 0; round < 4000; round++) {
		SCOPED_TRACE(round);
		const dword count = rng() % 10 ? rng() % 60 + 1 : rng() % 200 + 990;
		const char *language = pick(rng, languages);
		const char *fallback = rng() % 4 ? pick(rng, languages) : nullptr;
		put("/DataFiles/t.lng", randomFile(rng, count));
		ASSERT_EQ(INIOpenFile("t.lng", nullptr), INILOCATION_AtCurrentDir);

		// Room behind the count's entries, which the pass must leave alone.
		std::vector<dword> found(count + 8, 0xDEADBEEF);
		ASSERT_EQ(LangFindTexts(language, fallback, count, found.data()), 1);
		EXPECT_EQ(std::vector<dword>(found.begin() + count, found.end()),
		          std::vector<dword>(8, 0xDEADBEEF));
		for (dword i = 0; i < count; i++) {
			std::string expected = perKeySearch(language, i);
			if (expected.empty() && fallback)
				expected = perKeySearch(fallback, i);
			ASSERT_EQ(passValue(found[i]), expected)
			        << "text " << i << " of " << language << "/"
			        << (fallback ? fallback : "-") << " in\n"
			        << testing::PrintToString(text());
		}
		INICloseFile();
	}
}

// The pass refuses what it cannot take, and the loader then searches for
// each key; an empty text has no key at all.
TEST_F(DiskTest, LanguagePassRefusesWhatItCannotTake)
{
	char open[] = "en_000=zero";
	char empty[] = "";
	char lineEnd[] = "en_000=zero\n";
	dword found[2] = {99, 99};
	const struct {
		char *buffer;
		const char *language, *fallback;
		int result;
	} cases[] = {
	        {open, "en", nullptr, 0},    {lineEnd, "EN", nullptr, 0},
	        {lineEnd, "e", nullptr, 0},  {lineEnd, "en", "deu", 0},
	        {nullptr, "en", nullptr, 0}, {empty, "en", "de", 1},
	        {lineEnd, "en", nullptr, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.language << (c.buffer ? c.buffer : "(none)"));
		INIBuffer = c.buffer;
		EXPECT_EQ(LangFindTexts(c.language, c.fallback, 2, found), c.result);
	}
	EXPECT_EQ(found[0], 7u); // where "zero" starts
	EXPECT_EQ(found[1], 0u);
	INIBuffer = nullptr;
}
