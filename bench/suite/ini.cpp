// Lookups in the 20-language file, each pair checked to give the same
// answer before it is timed:
// - INIOpenFile + INIGetString of the file's last key + INICloseFile against
//   one inih parse of the file that stops at that key (both read the file);
// - INIGetString on the open file against glibc strcasestr on the same block
//   and a copy of the value behind the match (both search text in memory);
// - the start-up load of all 47 texts of the last language (LangLoadStrings,
//   disk reads included) against one inih pass that makes the same 47 texts.
#include <benchmark/benchmark.h>
#include <ini.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "benchdisk.h"
#include "wyvex_private.h"

namespace
{

using bench::kLastKey;
using bench::kLastSearch;
using bench::strcasestrValue;
constexpr int kTexts = 47;
constexpr size_t kMaxText = bench::kMaxValue;

struct Lookup {
	const char *key;
	char value[kMaxText + 1];
	bool found;
};

// Stops the parse at the key: with ini_stop_on_first_error set, a handler
// result of 0 ends it, the quickest inih can be.
int findKey(void *user, const char *, const char *name, const char *value)
{
	auto *l = static_cast<Lookup *>(user);
	if (strcasecmp(name, l->key) != 0)
		return 1;
	std::snprintf(l->value, sizeof(l->value), "%s", value);
	l->found = true;
	return 0;
}

// The engine's answer for the last key, with the file opened for it.
std::string engineValue()
{
	char value[kMaxText + 1];
	INIOpenFile("Chronavel.lng", "Chronavel");
	INIGetString(kLastKey, value, "", kMaxText);
	INICloseFile();
	return value;
}

void BM_INIOpenGetClose(benchmark::State &state)
{
	bench::resetReceiver();
	char value[kMaxText + 1];
	for (auto _ : state) {
		if (INIOpenFile("Chronavel.lng", "Chronavel") < INILOCATION_AtCurrentDir) {
			state.SkipWithError("no language file");
			break;
		}
		INIGetString(kLastKey, value, "", kMaxText);
		INICloseFile();
		benchmark::DoNotOptimize(value);
	}
}
BENCHMARK(BM_INIOpenGetClose);

void BM_inih_ParseFile(benchmark::State &state)
{
	bench::resetReceiver();
	const std::string &path = bench::lang20HostPath();
	ini_stop_on_first_error = true;
	Lookup l{kLastKey, {}, false};
	ini_parse(path.c_str(), findKey, &l);
	if (!l.found || engineValue() != l.value) {
		state.SkipWithError("inih finds another value");
		return;
	}
	for (auto _ : state) {
		l.found = false;
		ini_parse(path.c_str(), findKey, &l);
		benchmark::DoNotOptimize(l.value);
	}
}
BENCHMARK(BM_inih_ParseFile);

void BM_INIGetString(benchmark::State &state)
{
	bench::resetReceiver();
	if (INIOpenFile("Chronavel.lng", "Chronavel") < INILOCATION_AtCurrentDir) {
		state.SkipWithError("no language file");
		return;
	}
	char value[kMaxText + 1];
	for (auto _ : state) {
		INIGetString(kLastKey, value, "", kMaxText);
		benchmark::DoNotOptimize(value);
	}
	INICloseFile();
}
BENCHMARK(BM_INIGetString);

void BM_strcasestr(benchmark::State &state)
{
	bench::resetReceiver();
	std::string expected = engineValue();
	// The same block the engine searches, with no key before it disabled
	// (which strcasestr would not know to skip).
	INIOpenFile("Chronavel.lng", "Chronavel");
	std::string block = INIBuffer;
	INICloseFile();
	const char *ours = stricstr(block.c_str(), kLastSearch);
	char value[kMaxText + 1];
	strcasestrValue(block.c_str(), value);
	if (!ours || ours != strcasestr(block.c_str(), kLastSearch) || expected != value ||
	    (ours > block.c_str() && (ours[-1] == '#' || ours[-1] == ';'))) {
		state.SkipWithError("strcasestr finds another value");
		return;
	}
	for (auto _ : state) {
		strcasestrValue(block.c_str(), value);
		benchmark::DoNotOptimize(value);
	}
}
BENCHMARK(BM_strcasestr);

void BM_LangLoadStrings(benchmark::State &state)
{
	bench::resetReceiver(bench::kBulgarian);
	for (auto _ : state) {
		if (LangLoadStrings("Chronavel.lng", kTexts, 0, "Chronavel") < 2) {
			state.SkipWithError("the language file did not load");
			break;
		}
	}
	LangUnloadStrings();
}
BENCHMARK(BM_LangLoadStrings);

// What a developer with inih writes: one pass over the file keeping the
// texts of the receiver's language and of the fallback, each cut to 200
// characters with the escapes \r and \n resolved, then the table.
struct Table {
	char own[kTexts][kMaxText + 1];
	char fallback[kTexts][kMaxText + 1];
	const char *text[kTexts];
};

void keepValue(char *out, const char *value)
{
	size_t n = 0;
	for (; n < kMaxText && value[n]; n++)
		out[n] = value[n];
	out[n] = '\0';
	char *w = out;
	for (const char *r = out; *r; r++) {
		if (r[0] == '\\' && (r[1] == 'r' || r[1] == 'n')) {
			*w++ = r[1] == 'r' ? '\r' : '\n';
			r++;
		} else {
			*w++ = *r;
		}
	}
	*w = '\0';
}

int keepText(void *user, const char *, const char *name, const char *value)
{
	auto *t = static_cast<Table *>(user);
	int number;
	char code[3];
	if (std::sscanf(name, "%2[a-zA-Z]_%3d", code, &number) != 2 || number < 0 ||
	    number >= kTexts)
		return 1;
	// The first line of a key counts, as in the engine's search.
	if (strcasecmp(code, "bg") == 0 && !t->own[number][0])
		keepValue(t->own[number], value);
	else if (strcasecmp(code, "en") == 0 && !t->fallback[number][0])
		keepValue(t->fallback[number], value);
	return 1;
}

bool inihLoad(const std::string &path, Table *t)
{
	for (int i = 0; i < kTexts; i++)
		t->own[i][0] = t->fallback[i][0] = 0;
	if (ini_parse(path.c_str(), keepText, t) < 0)
		return false;
	for (int i = 0; i < kTexts; i++)
		t->text[i] = t->own[i][0] ? t->own[i] : t->fallback[i];
	return true;
}

void BM_inih_LoadStrings(benchmark::State &state)
{
	static Table t;
	ini_stop_on_first_error = false;
	const std::string &path = bench::lang20HostPath();
	// The same 47 texts as the loader's, or the race is not fair.
	bench::resetReceiver(bench::kBulgarian);
	bool same =
	        LangLoadStrings("Chronavel.lng", kTexts, 0, "Chronavel") >= 2 && inihLoad(path, &t);
	for (int i = 0; same && i < kTexts; i++)
		same = std::strcmp(LangGetString(dword(i)), t.text[i]) == 0;
	LangUnloadStrings();
	if (!same) {
		state.SkipWithError("inih makes other texts");
		return;
	}
	for (auto _ : state) {
		if (!inihLoad(path, &t)) {
			state.SkipWithError("inih cannot read the file");
			break;
		}
		benchmark::DoNotOptimize(t.text);
	}
}
BENCHMARK(BM_inih_LoadStrings);

} // namespace
