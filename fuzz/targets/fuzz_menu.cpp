// The whole plug-in driven by an arbitrary sequence of remote keys and idle
// ticks, as the firmware drives it: TAP_Main, then every event through the
// TAP's slot in the TAP table (where the key hook sits). After the sequence
// the program is steered out (Exit, Yes) and must end without holding
// anything of the receiver's; a confirmed save must have written the rule.
//
// Input: [control line] then one byte per event (see kEvents); bytes past
// kMaxEvents are not used. Control words:
// lN the OSD language, mN the receiver's model (23044 has the remote whose
// keys are translated); aN / oK.N a failing host call from start-up on.
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chronavel.h"
#include "harness.h"
#include "wyvex_private.h"

namespace
{

const char kStartDir[] = "/ProgramFiles";
const char kRuleFile[] = "/ProgramFiles/Settings/DST.ini";
const char kJournal[] = "/ProgramFiles/Settings/DST.ini.new";

struct Event {
	word event;
	dword param1;
};

const Event kEvents[] = {
        {EVT_KEY, RKEY_Up},
        {EVT_KEY, RKEY_Down},
        {EVT_KEY, RKEY_Left},
        {EVT_KEY, RKEY_Right},
        {EVT_KEY, RKEY_Ok},
        {EVT_KEY, RKEY_Exit},
        {EVT_KEY, RKEY_Recall},
        {EVT_KEY, RKEY_Record},
        {EVT_KEY, RKEY_Green},
        {EVT_KEY, RKEY_PageUp},
        {EVT_KEY, RKEY_PageDown},
        {EVT_KEY, RKEY_VolUp},
        {EVT_KEY, RKEY_VolDown},
        {EVT_KEY, RKEY_Yellow},
        {EVT_KEY, RKEY_Blue},
        {EVT_KEY, RKEY_Red},
        {EVT_KEY, RKEY_White},
        {EVT_KEY, RKEY_Ab},
        {EVT_KEY, RKEY_ChUp},
        {EVT_KEY, RKEY_ChDown},
        {EVT_IDLE, 0},
        {EVT_KEY, 0x20000u | RKEY_Right},
        {EVT_KEY, 0x10001},
        {0x200, RKEY_Exit},
};
constexpr int kEventCount = int(sizeof kEvents / sizeof kEvents[0]);
// Every event repaints the whole menu: longer inputs would only be slower,
// as any state is reached in fewer events (a page of lines down or up, an
// edit that wraps either way, a question and its answer).
constexpr size_t kMaxEvents = 12;

struct Field {
	byte *value;
	int lo, hi;
	int line;
};

const Field kFields[] = {
        {&currentMode, 0, 2, 0},       {&currentStartOrd, 1, 5, 3},
        {&currentStartDay, 0, 6, 4},   {&currentStartMonth, 1, 12, 5},
        {&currentStartHour, 0, 23, 6}, {&currentStartMin, 0, 59, 7},
        {&currentEndOrd, 1, 5, 9},     {&currentEndDay, 0, 6, 10},
        {&currentEndMonth, 1, 12, 11}, {&currentEndHour, 0, 23, 12},
        {&currentEndMin, 0, 59, 13},
};

dword deliver(word event, dword param1)
{
	FwTapTask *task = sim::currentTapTask();
	FUZZ_CHECK(task && task->eventHandler, "no handler in the TAP's slot");
	return task->eventHandler(event, param1, 0);
}

void checkState(bool strict)
{
	FUZZ_CHECK(State >= 0 && State <= 5, "state %d", (int)State);
	for (const Field &f : kFields)
		FUZZ_CHECK(*f.value >= f.lo && *f.value <= f.hi, "line %d holds %d", f.line,
		           *f.value);
	if (!strict)
		return;
	if (State == 1 || State == 2 || State == 3) {
		const MenuRecord &m = Menu[0];
		FUZZ_CHECK(OSDRgn && sim::region(OSDRgn), "the menu has no region");
		FUZZ_CHECK(m.itemCount == 14, "%d lines", (int)m.itemCount);
		int cur = m.currentItem;
		FUZZ_CHECK(cur >= 0 && cur < 14 && m.items[cur].selectable, "cursor on line %d",
		           cur);
		for (const Field &f : kFields)
			FUZZ_CHECK(m.items[f.line].id == *f.value, "line %d shows %d, holds %d",
			           f.line, (int)m.items[f.line].id, *f.value);
		FUZZ_CHECK(!std::strcmp(m.items[2].value, dstStartString) &&
		                   !std::strcmp(m.items[8].value, dstEndString),
		           "transition lines are stale");
	}
	if (State == 2 || State == 3)
		FUZZ_CHECK(OSDMenuMessageBoxIsVisible(), "a question without its box");
}

// The file a save writes from the demo's DST.ini: each key's line gets its
// new value, every other line stays.
std::string expectedSave(const std::string &old)
{
	const uint8_t fields[11] = {currentMode,       currentStartOrd,  currentStartDay,
	                            currentStartMonth, currentStartHour, currentStartMin,
	                            currentEndOrd,     currentEndDay,    currentEndMonth,
	                            currentEndHour,    currentEndMin};
	const std::array<std::string, 3> lines = fuzz::ruleLines(fields);
	std::string out;
	size_t at = 0;
	while (at < old.size()) {
		size_t eol = old.find_first_of("\r\n", at);
		if (eol == std::string::npos)
			eol = old.size();
		std::string line = old.substr(at, eol - at);
		for (const std::string &l : lines)
			if (line.compare(0, l.find('=') + 1, l, 0, l.find('=') + 1) == 0)
				line = l;
		out += line;
		size_t next = eol;
		while (next < old.size() && (old[next] == '\r' || old[next] == '\n') &&
		       next - eol < 2)
			next++;
		out += old.substr(eol, next - eol);
		at = next;
	}
	return out;
}

// The code points of a text, read as the glyph lookup reads it.
std::set<uint32_t> codePoints(const std::string &text)
{
	std::set<uint32_t> out;
	for (const char *p = text.c_str(); *p;) {
		byte n = 1;
		out.insert(UTF8ToUTF32(p, &n));
		p += n ? n : 1;
	}
	return out;
}

// Small fonts keep a repaint cheap (glyph drawing itself is fuzz_font's):
// every printable ASCII character and every character of the translations
// a glyph of 2 x 3 pixels, with full and partial coverage. A text without its
// glyphs would log them missing again for every input.
std::string smallFont(const std::string &translations)
{
	std::string glyphs, bitmaps;
	auto put32 = [](std::string &s, uint32_t v) {
		for (int i = 0; i < 4; i++)
			s += char(v >> (8 * i) & 0xFF);
	};
	std::set<uint32_t> cps = codePoints(translations);
	for (uint32_t cp = 0x20; cp < 0x7F; cp++)
		cps.insert(cp);
	for (auto it = cps.begin(); it != cps.end();)
		it = *it < 0x20 || (*it >= 0x7F && *it < 0xA0) ? cps.erase(it) : std::next(it);
	uint32_t offset = 8 + 12 * uint32_t(cps.size());
	for (uint32_t cp : cps) {
		put32(glyphs, cp);
		put32(glyphs, offset);
		put32(glyphs, 2 | 3 << 16);
		for (int i = 0; i < 6; i++)
			bitmaps += char(i % 3 ? 0xFF : (cp * 37 + i) & 0xFF);
		offset += 6;
	}
	std::string file = "UFNT";
	put32(file, uint32_t(cps.size()));
	return file + glyphs + bitmaps;
}

} // namespace

// Composing the whole screen on every sync costs more than the rest of an
// event; nothing here looks at the screen, so syncs are only counted.
int syncs;
int countSync()
{
	syncs++;
	return 0;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	TAP_Osd_Sync = countSync;
	sim::Config cfg;
	cfg.startDir = kStartDir;
	fuzz::setUp(cfg, [](const std::string &root) {
		std::ifstream lng(root + kStartDir + "/Settings/Chronavel.lng", std::ios::binary);
		std::ostringstream texts;
		texts << lng.rdbuf();
		const std::string font = smallFont(texts.str());
		for (const char *name : {"Calibri_10", "Calibri_12", "Calibri_14", "Calibri_16",
		                         "Calibri_18", "Calibri_20", "Calibri_20B"}) {
			std::string path = root + FONT_FOLDER + "/" + name + ".ufnt";
			FILE *f = std::fopen(path.c_str(), "wb");
			if (!f || std::fwrite(font.data(), 1, font.size(), f) != font.size() ||
			    std::fclose(f) != 0)
				fuzz::die("cannot write %s", path.c_str());
		}
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::Control c = fuzz::parseControl(data, size);
	if (size > kMaxEvents)
		size = kMaxEvents;
	sim::Config cfg = fuzz::baseConfig();
	cfg.language = int(c.get('l', 0) & 31);
	cfg.model = int(c.get('m', sim::kDefaultModel) & 0xFFFF);
	fuzz::fresh(&cfg);
	const std::string old = *fuzz::get(kRuleFile);
	std::optional<std::string> expected;

	sim::currentTapTask()->eventHandler = TAP_EventHandler;
	fuzz::arm(c);
	FUZZ_CHECK(TAP_Main() == 1, "TAP_Main stays resident");
	checkState(!fuzz::faultHit());

	// Only Yes to the save question (or to its question again after a failed
	// save) saves: the file it writes has the values as they were before the
	// answer. A save that failed may have left its journal.
	auto step = [&](word event, dword param1) {
		bool yes = State == 3 && OSDMenuMessageBoxIsVisible() &&
		           MessageBox.currentButton == 0 && event == EVT_KEY && param1 == RKEY_Ok;
		std::string wouldSave = yes ? expectedSave(old) : std::string();
		deliver(event, param1);
		if (yes)
			expected = wouldSave;
		checkState(!fuzz::faultHit());
	};
	for (size_t i = 0; i < size && !sim::exited(); i++) {
		const Event &e = kEvents[data[i] % kEventCount];
		step(e.event, e.param1);
	}
	// Out by the exit question: Exit in the menu, Yes, one more event.
	for (int n = 0; n < 64 && !sim::exited(); n++) {
		if (State == 1)
			step(EVT_KEY, RKEY_Exit);
		else if (State == 2)
			step(EVT_KEY, MessageBox.currentButton == 0 ? RKEY_Ok : RKEY_Left);
		else if (State == 3 || State == 5)
			step(EVT_KEY, RKEY_Exit);
		else
			step(EVT_IDLE, 0);
	}
	bool hit = fuzz::faultHit();
	fuzz::disarm();
	FUZZ_CHECK(sim::exited(), "the program did not end");
	fuzz::checkClean("after TAP_Exit", kStartDir);
	FUZZ_CHECK(sim::regions().empty() && sim::normalMode(), "regions left after TAP_Exit");

	auto now = fuzz::get(kRuleFile);
	if (!expected) {
		FUZZ_CHECK(now == old, "DST.ini changed without a save");
	} else if (hit) {
		// A save cut short by the failing call may leave its journal for
		// the next start to finish: after that start's open, DST.ini is the
		// old file or the new one, whole, and the journal is gone.
		loadINISettings();
		fuzz::checkClean("after the next start's open", kStartDir);
		now = fuzz::get(kRuleFile);
		FUZZ_CHECK(now == old || now == expected, "DST.ini is neither old nor new: %s",
		           now ? fuzz::quoted(*now).c_str() : "none");
		FUZZ_CHECK(!fuzz::get(kJournal), "the journal outlives the next open");
	} else {
		FUZZ_CHECK(now == expected, "the save did not write the rule");
	}
	return 0;
}
