// Random searches for stricstr and the search as its description reads, one
// candidate at a time: the fast search must find exactly the same first match
// in every text. Plain C-style code only, so that a program without the C++
// runtime (tests/byteorder) plays the same rounds.
#pragma once

#include "wyvex_private.h"

namespace stricstrcheck
{

inline const char *plainSearch(const char *text, const char *search)
{
	auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
	text = SkipCharTableBytes(text);
	search = SkipCharTableBytes(search);
	if (!*search)
		return nullptr;
	while (*text) {
		if (lower(*text) == lower(*search)) {
			size_t i = 1;
			while (search[i] && lower(text[i]) == lower(search[i]))
				i++;
			if (!search[i])
				return text;
			byte n;
			isUTF8Char(text, &n);
			text += n;
		} else {
			text++;
		}
	}
	return nullptr;
}

// Few distinct bytes, so that near misses, overlaps and repeats are common;
// both cases, a UTF-8 letter, its lone continuation byte, '='. Texts start at
// every offset of a 16-byte line, some of them long.
struct Rounds {
	uint32_t seed = 12345;
	char buffer[600] = {};
	char search[12] = {};
	const char *text = nullptr;

	uint32_t next(uint32_t n)
	{
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) % n;
	}
	void make(int round)
	{
		static const char alphabet[] = {'a', 'A',    'b',    'B', '_',
		                                '=', '\xC3', '\xA9', '0', '\x1F'};
		size_t offset = next(16), length = next(round % 10 == 0 ? 560 : 40);
		for (size_t i = 0; i < length; i++)
			buffer[offset + i] = alphabet[next(sizeof alphabet)];
		buffer[offset + length] = '\0';
		size_t m = 1 + next(8);
		for (size_t i = 0; i < m; i++)
			search[i] = next(3) == 0 && length ? buffer[offset + next(uint32_t(length))]
			                                   : alphabet[next(sizeof alphabet)];
		search[m] = '\0';
		text = buffer + offset;
	}
};

constexpr int kRounds = 20000;

} // namespace stricstrcheck
