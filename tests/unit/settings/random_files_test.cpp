// Any bytes as a settings file or language file: defaults or refusals, never
// a read or write outside a block (the sanitizer build checks that).
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "fixture.h"

namespace
{

// Random text biased towards the bytes the engine treats specially.
std::string randomText(std::mt19937 &rng, size_t maxLength)
{
	// A brace list of single characters has no hidden terminator, so sizeof is exactly the number
	// of choices and the NUL in it is a deliberate one.
	static const char special[] = {'#',    ';',    '=',    '\r',   '\n', '\0', '\\',
	                               'n',    'r',    'K',    'k',    '_',  '0',  '\x10',
	                               '\x1f', '\xc3', '\xa9', '\xff', ' '};
	std::string s(rng() % (maxLength + 1), '\0');
	for (char &c : s)
		c = rng() % 3 ? special[rng() % sizeof special] : char(rng());
	return s;
}

} // namespace

TEST_F(DiskTest, RandomSettingsFiles)
{
	std::mt19937 rng(4711);
	const char *keys[] = {"K", "k=", "KK", "en_000", "#K", "", "K\r"};
	for (int round = 0; round < 300; round++) {
		SCOPED_TRACE(round);
		const std::string original = randomText(rng, round < 50 ? 40 : 3000);
		put("/DataFiles/r.ini", original);
		int code = INIOpenFile("r.ini", nullptr);
		// A text that stops at a NUL before the file's end is never saved
		// over the file: the bytes after it would be lost.
		const bool partial = original.find('\0') != std::string::npos &&
		                     original.find('\0') < original.size();
		EXPECT_EQ(INIBufferPartial, code && partial);
		ASSERT_TRUE(code == 2 || code == 0);
		ASSERT_NE(INIBuffer, nullptr);
		for (const char *key : keys) {
			for (dword max : {1u, 2u, 63u, 200u}) {
				std::string out(max + 1, '\x7f');
				INIGetString(key, out.data(), "default", max);
				EXPECT_LE(std::strlen(out.c_str()), max);
			}
			std::string v = randomText(rng, 1500);
			v.erase(std::remove(v.begin(), v.end(), '\0'), v.end());
			INISetString(key, v.c_str());
			ASSERT_LT(std::strlen(INIBuffer), BufferSize);
		}
		if (INIBufferPartial) {
			EXPECT_EQ(INISaveFile("r.ini", 2, nullptr), 0);
			EXPECT_EQ(get("/DataFiles/r.ini"), original);
		} else {
			ASSERT_EQ(INISaveFile("r.ini", 2, nullptr), 1);
			EXPECT_EQ(get("/DataFiles/r.ini"), text());
		}
		INICloseFile();
	}
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

TEST_F(DiskTest, RandomLanguageFiles)
{
	std::mt19937 rng(815);
	for (int round = 0; round < 200; round++) {
		SCOPED_TRACE(round);
		std::string file;
		for (int line = 0; line < 20; line++)
			file += "en_0" + std::to_string(rng() % 60) + "=" + randomText(rng, 300) +
			        (rng() % 2 ? "\r\n" : "");
		put("/DataFiles/r.lng", file + randomText(rng, 200));
		int code = LangLoadStrings("r.lng", 60, rng() % 2 ? 0 : -1, nullptr);
		EXPECT_EQ(code, code ? INILOCATION_AtCurrentDir : 0);
		// Index 60 is one past the 60 strings asked for, and after a refused load every index is
		// out of range; each must still give a readable text.
		for (dword i = 0; i < 61; i++)
			EXPECT_LE(std::strlen(LangGetString(i)), 200u);
		LangUnloadStrings();
	}
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}
