// UTF-8 as the simulator and the tools read it, one character at a time and
// strictly: no overlong form, no surrogate, nothing above U+10FFFF. Header
// only, for tools that link nothing of the simulator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim
{

// The length (1 to 4) of the valid UTF-8 character at s, of which n bytes
// are there, with its code point in *cp; 0 when none starts there.
inline size_t utf8Decode(const char *s, size_t n, uint32_t *cp)
{
	if (n == 0)
		return 0;
	unsigned char c = (unsigned char)s[0];
	size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
	if (len == 0 || len > n)
		return 0;
	uint32_t v = len == 1 ? c : c & (0x7Fu >> len);
	for (size_t k = 1; k < len; k++) {
		unsigned char t = (unsigned char)s[k];
		if ((t >> 6) != 2)
			return 0;
		v = v << 6 | (t & 0x3F);
	}
	static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
	if (v < least[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
		return 0;
	*cp = v;
	return len;
}

inline size_t utf8Length(const char *s, size_t n)
{
	uint32_t cp;
	return utf8Decode(s, n, &cp);
}

} // namespace sim
