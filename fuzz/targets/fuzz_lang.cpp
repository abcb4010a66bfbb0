// The language loader on arbitrary file bytes, with a caller's INI file open
// around it (whose state must come back unchanged).
//
// Input: [control line] then the language file's bytes. Control words: lN
// the receiver's OSD language, fN the fallback language (-1 none), cN the
// number of strings (default 47), pN where the file lies (as fuzz_ini);
// aN / oK.N a failing host call.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "harness.h"
#include "wyvex_private.h"

namespace
{

const char kName[] = "Fuzz.lng";
const char kApp[] = "Chronavel";
const char kStartDir[] = "/ProgramFiles/Settings/Fonts";
const char kKeep[] = "Keep.ini"; // the caller's open file
// Runs parallel to kCodes: entry p is the folder the file is put in, and kCodes[p] the result the
// loader must give for it. Without a p word p is 2, so the file lies in /ProgramFiles/Settings and
// INILOCATION_AtSettings is expected.
const char *const kPlaces[4] = {"/ProgramFiles/Settings/Fonts", "/ProgramFiles/Settings/Chronavel",
                                "/ProgramFiles/Settings", "/ProgramFiles"};
const int kCodes[4] = {INILOCATION_AtCurrentDir, INILOCATION_AtAppName, INILOCATION_AtSettings,
                       INILOCATION_AtProgramFiles};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	sim::Config cfg;
	cfg.startDir = kStartDir;
	fuzz::setUp(cfg, [](const std::string &root) {
		std::string app = root + "/ProgramFiles/Settings/Chronavel";
		if (mkdir(app.c_str(), 0755) != 0)
			fuzz::die("cannot make %s", app.c_str());
		// Written into the start folder, because each run opens it by bare name and expects
		// INILOCATION_AtCurrentDir.
		FILE *keep = std::fopen((root + kStartDir + "/" + kKeep).c_str(), "wb");
		if (!keep || std::fputs("caller=1\r\n", keep) < 0 || std::fclose(keep) != 0)
			fuzz::die("cannot write %s", kKeep);
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::Control c = fuzz::parseControl(data, size);
	// The mask keeps the index inside both tables: p5 gives 1.
	int p = int(c.get('p', 2) & 3);
	long language = c.get('l', 0), fallback = c.get('f', 0), count = c.get('c', 47);
	if (language < 0 || language > 30 || fallback < -1 || fallback > 30 || count < 0 ||
	    count > 2000)
		return 0;
	sim::Config cfg = fuzz::baseConfig();
	cfg.language = int(language);
	fuzz::fresh(&cfg);
	fuzz::put(std::string(kPlaces[p]) + "/" + kName, std::string((const char *)data, size));

	FUZZ_CHECK(INIOpenFile(kKeep, nullptr) == INILOCATION_AtCurrentDir, "the caller's file");
	// The pointer shows that the same buffer is back, the text copy that its contents were not
	// altered in place.
	char *keptBuffer = INIBuffer;
	dword keptSize = BufferSize;
	std::string keptText = INIBuffer;

	// Armed only after the caller's file is open, so that a failing call falls within the load
	// itself.
	fuzz::arm(c);
	int r = LangLoadStrings(kName, dword(count), int(fallback), kApp);
	bool hit = fuzz::faultHit();
	fuzz::disarm();

	FUZZ_CHECK(INIBuffer == keptBuffer && BufferSize == keptSize && keptText == INIBuffer,
	           "the caller's INI state is back");
	// These arguments must give 0 whatever the file holds: l20 is refused, l19 with f-1 and c47 is
	// not. If a host call failed in an accepted load, either result passes, but the checks below
	// still hold it to a consistent state.
	bool refused = count == 0 || language >= 20 || fallback >= 20;
	if (refused || !hit)
		FUZZ_CHECK(r == (refused ? 0 : kCodes[p]), "loaded with %d (file at %d)", r,
		           kCodes[p]);
	if (r == 0) {
		FUZZ_CHECK(LangNrStrings == 0 && !LangStrings, "nothing loaded after a failure");
	} else {
		FUZZ_CHECK(LangNrStrings == dword(count), "%u strings for %ld", LangNrStrings,
		           count);
	}
	// Does not run after a failed load, as the count is then 0.
	for (dword i = 0; i < LangNrStrings; i++) {
		const char *text = LangGetString(i);
		size_t n = std::strlen(text);
		FUZZ_CHECK(n <= 200, "string %u has %zu characters", i, n);
		// Written as k + 1 < n because n is unsigned: n - 1 would wrap for an empty text.
		for (size_t k = 0; k + 1 < n; k++)
			FUZZ_CHECK(!(text[k] == '\\' && (text[k + 1] == 'r' || text[k + 1] == 'n')),
			           "string %u keeps an escape at %zu", i, k);
		const char *shown = LangGetStringDefault(i, "default");
		FUZZ_CHECK(shown == (n ? text : nullptr) || (!n && !strcmp(shown, "default")),
		           "string %u: a text or its default", i);
	}
	// The count itself is the first index out of range; after a failed load that is index 0.
	FUZZ_CHECK(!*LangGetString(LangNrStrings), "no string past the count");
	FUZZ_CHECK(!strcmp(LangGetStringDefault(LangNrStrings, "d"), "d"),
	           "default past the count");
	FUZZ_CHECK(*LangGetStringDefault(LangNrStrings, nullptr) == 0, "no default, empty text");

	// Also reached when nothing was loaded, so unloading has to cope with an empty table.
	LangUnloadStrings();
	FUZZ_CHECK(LangNrStrings == 0 && !LangStrings && !LangStringPtr, "unloaded");
	// Closes the caller's Keep.ini, open since before the load, ahead of the final check.
	INICloseFile();
	fuzz::checkClean("after unloading", kStartDir);
	return 0;
}
