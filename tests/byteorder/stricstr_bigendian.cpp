// stricstr on a big-endian host with 64-bit words, whose word order the
// search must not take for little-endian: the random rounds of the unit
// tests, built for aarch64_be without a C library and run under qemu. Exit
// status 0 when every round finds what the plain search finds, 1 with the
// first round that does not.
#include "support/stricstr_rounds.h"

static_assert(sizeof(void *) == 8 && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__,
              "a big-endian host with 64-bit words");

namespace
{

long linuxCall(long number, long a, long b, long c)
{
	register long x8 __asm__("x8") = number;
	register long x0 __asm__("x0") = a;
	register long x1 __asm__("x1") = b;
	register long x2 __asm__("x2") = c;
	__asm__ volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2) : "memory");
	return x0;
}

void say(const char *text)
{
	long n = 0;
	while (text[n])
		n++;
	linuxCall(64, 1, long(text), n); // write
}

void sayNumber(long v)
{
	char digits[24];
	int i = sizeof digits - 1;
	digits[i] = '\0';
	do
		digits[--i] = char('0' + v % 10);
	while (v /= 10);
	say(digits + i);
}

[[noreturn]] void leave(int status)
{
	linuxCall(93, status, 0, 0); // exit
	__builtin_unreachable();
}

} // namespace

// What the compiler may call for the buffers' set-up.
extern "C" void *memset(void *p, int c, size_t n)
{
	for (size_t i = 0; i < n; i++)
		static_cast<char *>(p)[i] = char(c);
	return p;
}

extern "C" void *memcpy(void *to, const void *from, size_t n)
{
	for (size_t i = 0; i < n; i++)
		static_cast<char *>(to)[i] = static_cast<const char *>(from)[i];
	return to;
}

extern "C" [[noreturn]] void _start()
{
	stricstrcheck::Rounds r;
	for (int round = 0; round < stricstrcheck::kRounds; round++) {
		r.make(round);
		if (stricstr(r.text, r.search) != stricstrcheck::plainSearch(r.text, r.search)) {
			say("round ");
			sayNumber(round);
			say(": stricstr finds another place than the plain search\n");
			leave(1);
		}
	}
	sayNumber(stricstrcheck::kRounds);
	say(" rounds, each as the plain search finds it\n");
	leave(0);
}
