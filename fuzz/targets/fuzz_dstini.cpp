// DST.ini on arbitrary bytes through the plug-in's own load and save: the
// rule stays inside its bounds, the transition texts are built from it, and a
// save followed by a load gives the same rule back; after a failing host
// call during a save and the next load, DST.ini is the old file or the new
// one, whole (or the rule alone, when the failing call hid the old file).
//
// Input: [control line] then the file's bytes. Control words: pN where the
// only copy lies (0 /ProgramFiles/Settings, 1 /ProgramFiles, 2 the folder
// Chronavel in Settings); sN which step gets the failing call (0 the load,
// 1 the save); aN / oK.N the failing call.
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "chronavel.h"
#include "harness.h"

namespace
{

const char kStartDir[] = "/ProgramFiles";
const char *const kPlaces[3] = {"/ProgramFiles/Settings/DST.ini", "/ProgramFiles/DST.ini",
                                "/ProgramFiles/Settings/Chronavel/DST.ini"};
const char kSaved[] = "/ProgramFiles/Settings/DST.ini";
const char kTemp[] = "/ProgramFiles/Settings/DST.ini.tmp";
const char kJournal[] = "/ProgramFiles/Settings/DST.ini.new";
const char *const kKeys[3] = {"defaultrule=", "dststartrule=", "dstendrule="};

struct Rule {
	byte f[11];
	bool operator==(const Rule &o) const
	{
		return !std::memcmp(f, o.f, sizeof f);
	}
};

Rule rule()
{
	return Rule{{currentMode, currentStartOrd, currentStartDay, currentStartMonth,
	             currentStartHour, currentStartMin, currentEndOrd, currentEndDay,
	             currentEndMonth, currentEndHour, currentEndMin}};
}

void checkBounds()
{
	static const byte top[11] = {2, 5, 6, 12, 23, 59, 5, 6, 12, 23, 59};
	Rule r = rule();
	for (int i = 0; i < 11; i++)
		FUZZ_CHECK(r.f[i] <= top[i], "field %d is %d", i, r.f[i]);
}

void checkTexts()
{
	updateTransitionStrings();
	FUZZ_CHECK(memchr(dstStartString, 0, sizeof dstStartString) &&
	                   memchr(dstEndString, 0, sizeof dstEndString),
	           "transition texts end inside their buffers");
	for (const char *t :
	     {dstStartHourString, dstStartMinString, dstEndHourString, dstEndMinString})
		FUZZ_CHECK(std::strlen(t) == 2 && t[0] >= '0' && t[0] <= '9', "two digits: %s", t);
}

size_t count(const std::string &text, const std::string &lowerNeedle)
{
	std::string low = text;
	for (char &ch : low)
		if (ch >= 'A' && ch <= 'Z')
			ch = char(ch - 'A' + 'a');
	size_t n = 0;
	for (size_t at = low.find(lowerNeedle); at != std::string::npos;
	     at = low.find(lowerNeedle, at + 1))
		n++;
	return n;
}

// The file a save writes when its open finds no file: the three keys.
std::string savedFromNothing(const Rule &r)
{
	std::string text;
	for (const std::string &line : fuzz::ruleLines(r.f))
		text += line + "\r\n";
	return text;
}

void restore(const std::optional<std::string> &content)
{
	fuzz::remove(kTemp);
	fuzz::remove(kJournal);
	if (content)
		fuzz::put(kSaved, *content);
	else
		fuzz::remove(kSaved);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	sim::Config cfg;
	cfg.startDir = kStartDir;
	fuzz::setUp(cfg, [](const std::string &root) {
		std::string app = root + "/ProgramFiles/Settings/Chronavel";
		if (mkdir(app.c_str(), 0755) != 0)
			fuzz::die("cannot make %s", app.c_str());
		std::remove((root + kSaved).c_str());
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::Control c = fuzz::parseControl(data, size);
	fuzz::fresh();
	int p = int((c.get('p', 0) % 3 + 3) % 3);
	bool faultInSave = c.get('s', 0) == 1;
	std::string file((const char *)data, size);
	fuzz::put(kPlaces[p], file);

	if (!faultInSave)
		fuzz::arm(c);
	loadINISettings();
	bool loadHit = fuzz::faultHit();
	fuzz::disarm();
	checkBounds();
	fuzz::checkClean("after the load", kStartDir);
	if (p == 2 && !loadHit) {
		// Only the application folder holds a copy: the load ignores it.
		Rule defaults{{0, 1, 6, 10, 2, 0, 1, 6, 4, 3, 0}};
		FUZZ_CHECK(rule() == defaults, "a copy in the application folder was read");
	}
	checkTexts();
	// The first change of folder learns the host's success value; when that
	// very call is refused, every later change is judged the wrong way round
	// for the program's life, and the save cannot find its folders.
	if (loadHit && c.faultOp == int(sim::FileOp::ChangeDir))
		return 0;

	Rule before = rule();
	std::optional<std::string> old = fuzz::get(kSaved);
	int done = saveINISettings();
	fuzz::checkClean("after the save", kStartDir);
	std::optional<std::string> saved = fuzz::get(kSaved);
	// A file with a NUL byte before its end is read up to it and never
	// saved over: the bytes after it would be lost.
	if (std::string(file.c_str()).size() < file.size()) {
		FUZZ_CHECK(!done && saved == old && fuzz::get(kPlaces[p]) == file,
		           "a save over a file with a NUL");
		return 0;
	}
	FUZZ_CHECK(saved.has_value(), "the save wrote no file");
	FUZZ_CHECK(fuzz::get(kPlaces[p]) == (p == 0 ? saved : std::optional<std::string>(file)),
	           "the copy the save read from changed");

	// What the file held before the keys stays as it was.
	std::string visible = file.c_str();
	size_t firstKey = visible.size();
	for (const char *k : kKeys) {
		std::string low = visible;
		for (char &ch : low)
			ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
		firstKey = std::min(firstKey, low.find(k) == std::string::npos ? visible.size()
		                                                               : low.find(k));
	}
	FUZZ_CHECK(saved->compare(0, firstKey, visible, 0, firstKey) == 0,
	           "the text before the keys changed");

	loadINISettings();
	// A key matches as text anywhere, also inside another key's value, and
	// a later set can replace the line an earlier one wrote. With every key
	// at most once in the old text and once in the new one, each was
	// written where it is read.
	bool unique = true;
	for (const char *k : kKeys)
		unique = unique && count(visible, k) <= 1 && count(*saved, k) == 1;
	if (unique)
		FUZZ_CHECK(rule() == before,
		           "the rule read back from %s differs from the rule saved",
		           fuzz::quoted(*saved).c_str());
	else
		FUZZ_CHECK(std::memcmp(rule().f + 6, before.f + 6, 5) == 0,
		           "the end rule, set last, read back differs");

	if (faultInSave && (c.allocNth || c.faultOp >= 0)) {
		// The same save once more from the old file, with the failing call.
		restore(old);
		currentMode = before.f[0], currentStartOrd = before.f[1],
		currentStartDay = before.f[2];
		currentStartMonth = before.f[3], currentStartHour = before.f[4];
		currentStartMin = before.f[5], currentEndOrd = before.f[6];
		currentEndDay = before.f[7], currentEndMonth = before.f[8];
		currentEndHour = before.f[9], currentEndMin = before.f[10];
		fuzz::arm(c);
		saveINISettings();
		fuzz::disarm();
		fuzz::checkClean("after the failing save", kStartDir);
		// A save cut short is finished or dropped by the next open of the
		// file: from then on DST.ini is the old file or the new one, whole,
		// and nothing of the save is left.
		loadINISettings();
		fuzz::checkClean("after the open that follows", kStartDir);
		// A failing Exist or Open while the save looks for the file never
		// makes the file look missing (the rule alone would be saved).
		auto now = fuzz::get(kSaved);
		FUZZ_CHECK(now == old || now == saved || (!old && now == savedFromNothing(before)),
		           "after a failing save and an open DST.ini is neither the old nor the "
		           "new one: %s",
		           now ? fuzz::quoted(*now).c_str() : "none");
		FUZZ_CHECK(!fuzz::get(kJournal), "the journal outlives the next open");
	}
	return 0;
}
