// Names of the remote's keys, as tapsim's --keys and key scripts spell them.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "sim.h"

namespace sim
{
namespace
{

// Translates between key spellings and 32-bit key codes in both directions over one constant
// table. Parsing takes a table name in any letter case or a raw hex number, while the reverse
// lookup knows the table's codes alone, so a hex code outside it parses but has no name. Nothing
// is modified between calls, so they can come in any order.
struct KeyEntry {
	const char *name;
	uint32_t code;
};

const KeyEntry kKeys[] = {
        {"Recall", RKEY_Recall}, {"Left", RKEY_Left},
        {"Up", RKEY_Up},         {"Right", RKEY_Right},
        {"Exit", RKEY_Exit},     {"Down", RKEY_Down},
        {"Ok", RKEY_Ok},         {"Green", RKEY_Green},
        {"Yellow", RKEY_Yellow}, {"Blue", RKEY_Blue},
        {"Record", RKEY_Record}, {"Red", RKEY_Red},
        {"White", RKEY_White},   {"Ab", RKEY_Ab},
        {"PageUp", RKEY_PageUp}, {"PageDown", RKEY_PageDown},
        {"VolUp", RKEY_VolUp},   {"VolDown", RKEY_VolDown},
        {"ChUp", RKEY_ChUp},     {"ChDown", RKEY_ChDown},
};

bool equalNoCase(const std::string &a, const char *b)
{
	size_t n = std::strlen(b);
	if (a.size() != n)
		return false;
	// The casts matter: tolower is undefined for negative char values.
	for (size_t i = 0; i < n; i++)
		if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
			return false;
	return true;
}

// "0x" and one to eight hex digits: any 32-bit param1, flag bits included.
bool parseHex(const std::string &s, uint32_t *code)
{
	if (s.size() < 3 || s.size() > 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
		return false;
	uint32_t v = 0;
	for (size_t i = 2; i < s.size(); i++) {
		if (!std::isxdigit((unsigned char)s[i]))
			return false;
		char digit[2] = {s[i], 0};
		// "0x1F" gives 1, then 1 * 16 + 15 = 31; eight digits at most, so 32 bits never overflow.
		v = v * 16 + uint32_t(std::strtoul(digit, nullptr, 16));
	}
	*code = v;
	return true;
}

} // namespace

bool parseKey(const std::string &name, uint32_t *code)
{
	uint32_t v = 0;
	bool ok = parseHex(name, &v);
	for (const KeyEntry &k : kKeys)
		if (!ok && equalNoCase(name, k.name)) {
			v = k.code;
			ok = true;
		}
	// A null code just tests the name; on failure *code keeps its old value.
	if (ok && code)
		*code = v;
	return ok;
}

const char *keyName(uint32_t code)
{
	for (const KeyEntry &k : kKeys)
		if (k.code == code)
			return k.name;
	// Callers must check for null before building a string from the result.
	return nullptr;
}

std::vector<std::string> keyNames()
{
	std::vector<std::string> names;
	for (const KeyEntry &k : kKeys)
		names.push_back(k.name);
	return names;
}

} // namespace sim
