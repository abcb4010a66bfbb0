// StrToUTF8 of 1 MiB of 8-bit text against glibc's iconv on the same bytes,
// and against the floor: a plain loop that writes each byte's UTF-8 from a
// 256-entry table (for ISO 6937, an accent and its letter from a second
// table), for ISO 8859-9 (Turkish) and ISO 6937 (accents written before the
// letter). The texts hold only characters on which the converters agree, and
// no byte pair that is valid UTF-8 (which StrToUTF8 keeps as it is), so all
// must give the same output; each benchmark checks that first.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "benchdisk.h"
#include "wyvex_private.h"

namespace
{

constexpr size_t kTextBytes = 1 << 20;

struct Lcg {
	uint32_t s = 12345;
	uint32_t next(uint32_t n)
	{
		s = s * 1103515245u + 12345u;
		return (s >> 16) % n;
	}
};

// Words of lower-case letters, about one letter in eight taken from the
// table's own letters, with a capital now and then and punctuation between.
std::string makeText(const std::vector<std::string> &specials, unsigned specialOneIn)
{
	Lcg rng;
	std::string t;
	t.reserve(kTextBytes + 16);
	while (t.size() < kTextBytes) {
		int letters = 2 + int(rng.next(9));
		for (int i = 0; i < letters; i++) {
			if (rng.next(specialOneIn) == 0) {
				const std::string &s =
				        specials[rng.next(uint32_t(specials.size()))];
				// A byte of 0x80 to 0xBF after a lead byte would read as UTF-8.
				bool afterLead = !t.empty() && byte(t.back()) >= 0xC0;
				if (!(afterLead && byte(s[0]) < 0xC0)) {
					t += s;
					continue;
				}
			}
			char c = char('a' + rng.next(26));
			t += i == 0 && rng.next(6) == 0 ? char(c - 'a' + 'A') : c;
		}
		t += rng.next(12) == 0 ? ". " : " ";
	}
	t.resize(kTextBytes);
	if (byte(t.back()) >= 0x80)
		t.back() = ' '; // no accent left without its letter
	return t;
}

std::string text8859_9()
{
	// ç ğ ı ö ş ü Ç Ğ İ Ö Ş Ü
	return makeText({"\xE7", "\xF0", "\xFD", "\xF6", "\xFE", "\xFC", "\xC7", "\xD0", "\xDD",
	                 "\xD6", "\xDE", "\xDC"},
	                8);
}

std::string text6937()
{
	// é è ê à ç ô û ä ö ü ß Ä Ö Ü É, quotes, guillemets, ø æ œ; octal
	// escapes, since a hex escape would swallow the letter after it.
	return makeText({"\302e", "\301e", "\303e", "\301a", "\313c", "\303o", "\303u", "\310a",
	                 "\310o", "\310u", "\373",  "\310A", "\310O", "\310U", "\302E", "\251",
	                 "\271",  "\253",  "\273",  "\371",  "\361",  "\372"},
	                8);
}

bool iconvConvert(iconv_t cd, const std::string &in, std::vector<char> &out)
{
	iconv(cd, nullptr, nullptr, nullptr, nullptr);
	char *src = const_cast<char *>(in.data());
	size_t srcLeft = in.size();
	char *dst = out.data();
	size_t dstLeft = out.size() - 1;
	if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1))
		return false;
	*dst = 0;
	return true;
}

void benchStrToUTF8(benchmark::State &state, const std::string &text, byte table)
{
	bench::resetReceiver();
	std::vector<char> out(3 * text.size() + 1);
	for (auto _ : state) {
		StrToUTF8(text.c_str(), out.data(), table);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void benchIconv(benchmark::State &state, const std::string &text, const char *charset, byte table)
{
	bench::resetReceiver();
	iconv_t cd = iconv_open("UTF-8", charset);
	if (cd == iconv_t(-1)) {
		state.SkipWithError("iconv has no such character set");
		return;
	}
	std::vector<char> ours(3 * text.size() + 1), theirs(3 * text.size() + 1);
	StrToUTF8(text.c_str(), ours.data(), table);
	if (!iconvConvert(cd, text, theirs) || std::strcmp(ours.data(), theirs.data()) != 0) {
		state.SkipWithError("StrToUTF8 and iconv disagree on the text");
		iconv_close(cd);
		return;
	}
	for (auto _ : state) {
		iconvConvert(cd, text, theirs);
		benchmark::DoNotOptimize(theirs.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
	iconv_close(cd);
}

// The floor's tables, made from StrToUTF8 itself one character at a time
// (after an ASCII letter, so that no byte is read as a selector).
struct Entry {
	char utf8[7];
	byte length;
};

struct Floor {
	Entry single[256];
	Entry pair[16][256]; // ISO 6937 accent 0xC0 to 0xCF and the next byte
	bool accents;
};

Entry entryOf(const char *bytes, byte table)
{
	char in[4] = {'x', bytes[0], bytes[1], 0}, out[16];
	StrToUTF8(in, out, table);
	Entry e = {};
	e.length = byte(std::strlen(out + 1));
	std::memcpy(e.utf8, out + 1, e.length < sizeof e.utf8 ? e.length : sizeof e.utf8);
	return e;
}

// Accent pairs only for those in the text: StrToUTF8 logs every pair it
// does not know.
void makeFloor(Floor *f, const std::string &text, byte table, bool accents)
{
	*f = Floor{};
	f->accents = accents;
	for (int b = 1; b < 256; b++) {
		char one[2] = {char(b), 0};
		f->single[b] = entryOf(one, table);
	}
	for (size_t i = 0; accents && i + 1 < text.size(); i++) {
		byte a = byte(text[i]), b = byte(text[i + 1]);
		if (a >= 0xC0 && a <= 0xCF && b && !f->pair[a - 0xC0][b].length) {
			char two[2] = {char(a), char(b)};
			f->pair[a - 0xC0][b] = entryOf(two, table);
		}
	}
}

void floorConvert(const Floor &f, const std::string &in, char *out)
{
	const byte *s = reinterpret_cast<const byte *>(in.c_str());
	while (*s) {
		const Entry *e;
		if (f.accents && *s >= 0xC0 && *s <= 0xCF && s[1]) {
			e = &f.pair[*s - 0xC0][s[1]];
			s += 2;
		} else {
			e = &f.single[*s++];
		}
		std::memcpy(out, e->utf8, 4);
		out += e->length;
	}
	*out = 0;
}

void benchFloor(benchmark::State &state, const std::string &text, byte table, bool accents)
{
	bench::resetReceiver();
	static Floor f;
	makeFloor(&f, text, table, accents);
	std::vector<char> ours(3 * text.size() + 8), theirs(3 * text.size() + 8);
	StrToUTF8(text.c_str(), ours.data(), table);
	floorConvert(f, text, theirs.data());
	if (std::strcmp(ours.data(), theirs.data()) != 0) {
		state.SkipWithError("StrToUTF8 and the table loop disagree on the text");
		return;
	}
	for (auto _ : state) {
		floorConvert(f, text, theirs.data());
		benchmark::DoNotOptimize(theirs.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

const std::string &turkish()
{
	static const std::string t = text8859_9();
	return t;
}

const std::string &french()
{
	static const std::string t = text6937();
	return t;
}

void BM_StrToUTF8_ISO8859_9(benchmark::State &state)
{
	benchStrToUTF8(state, turkish(), 9);
}
BENCHMARK(BM_StrToUTF8_ISO8859_9);

void BM_iconv_ISO8859_9(benchmark::State &state)
{
	benchIconv(state, turkish(), "ISO-8859-9", 9);
}
BENCHMARK(BM_iconv_ISO8859_9);

void BM_table_ISO8859_9(benchmark::State &state)
{
	benchFloor(state, turkish(), 9, false);
}
BENCHMARK(BM_table_ISO8859_9);

void BM_table_ISO6937(benchmark::State &state)
{
	benchFloor(state, french(), 0, true);
}
BENCHMARK(BM_table_ISO6937);

void BM_StrToUTF8_ISO6937(benchmark::State &state)
{
	benchStrToUTF8(state, french(), 0);
}
BENCHMARK(BM_StrToUTF8_ISO6937);

void BM_iconv_ISO6937(benchmark::State &state)
{
	benchIconv(state, french(), "ISO_6937", 0);
}
BENCHMARK(BM_iconv_ISO6937);

} // namespace
