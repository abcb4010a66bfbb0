// Lookups in the 20-language file: INIGetString of the file's last key
// against inih parsing the same text for the same key, and the start-up load
// of all 47 texts of the last language (LangLoadStrings, disk reads
// included) against inih reading the file once into a table.
#include <benchmark/benchmark.h>
#include <ini.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "benchdisk.h"
#include "wyvex.h"

namespace
{

const char kLastKey[] = "bg_046";
constexpr int kTexts = 47;
constexpr size_t kMaxText = 200;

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

std::string readHostFile(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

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

void BM_inih_GetKey(benchmark::State &state)
{
	bench::resetReceiver();
	std::string text = readHostFile(bench::lang20HostPath());
	// The same answer as the engine's, or the race is not fair.
	char ours[kMaxText + 1];
	INIOpenFile("Chronavel.lng", "Chronavel");
	INIGetString(kLastKey, ours, "", kMaxText);
	INICloseFile();
	ini_stop_on_first_error = true;
	Lookup l{kLastKey, {}, false};
	ini_parse_string(text.c_str(), findKey, &l);
	if (!l.found || std::strcmp(l.value, ours) != 0) {
		state.SkipWithError("inih finds another value");
		return;
	}
	for (auto _ : state) {
		l.found = false;
		ini_parse_string(text.c_str(), findKey, &l);
		benchmark::DoNotOptimize(l.value);
	}
}
BENCHMARK(BM_inih_GetKey);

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
// texts of the receiver's language and of the fallback, then the table.
struct Table {
	char own[kTexts][kMaxText + 1];
	char fallback[kTexts][kMaxText + 1];
	const char *text[kTexts];
};

int keepText(void *user, const char *, const char *name, const char *value)
{
	auto *t = static_cast<Table *>(user);
	int number;
	char code[3];
	if (std::sscanf(name, "%2[a-z]_%3d", code, &number) != 2 || number < 0 || number >= kTexts)
		return 1;
	if (std::strcmp(code, "bg") == 0)
		std::snprintf(t->own[number], kMaxText + 1, "%s", value);
	else if (std::strcmp(code, "en") == 0)
		std::snprintf(t->fallback[number], kMaxText + 1, "%s", value);
	return 1;
}

void BM_inih_LoadStrings(benchmark::State &state)
{
	static Table t;
	ini_stop_on_first_error = false;
	const std::string &path = bench::lang20HostPath();
	for (auto _ : state) {
		for (int i = 0; i < kTexts; i++)
			t.own[i][0] = t.fallback[i][0] = 0;
		if (ini_parse(path.c_str(), keepText, &t) < 0) {
			state.SkipWithError("inih cannot read the file");
			break;
		}
		for (int i = 0; i < kTexts; i++)
			t.text[i] = t.own[i][0] ? t.own[i] : t.fallback[i];
		benchmark::DoNotOptimize(t.text);
	}
}
BENCHMARK(BM_inih_LoadStrings);

} // namespace
