// Start-up of the whole plug-in on arbitrary files: the language file, the
// rule file and the model table come from the input, the firmware's zone and
// DST flag from the control line. The menu is built and drawn with the disk's
// fonts, their glyphs cut short (so every translated text goes through the
// renderer, measured as on the receiver), a value is edited and the program
// is left through the exit question; nothing of the receiver's may be held
// afterwards and, without a save, DST.ini stays as it was.
//
// Input: [control line] then the language file, a line "=====", the rule
// file, a line "=====", the model table (the demo's when this part is
// missing). Control words: lN the OSD language, mN the model, tN the zone
// offset in minutes, dN the DST flag; aN / oK.N a failing host call.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "chronavel.h"
#include "harness.h"
#include "wyvex_private.h"

namespace
{

const char kStartDir[] = "/ProgramFiles";
const char kSettings[] = "/ProgramFiles/Settings/";
const char kSeparator[] = "\n=====\n";

// Composing the whole screen on every sync is the simulator's work, not the
// plug-in's: syncs are only counted.
int syncs;
int countSync()
{
	syncs++;
	return 0;
}

dword deliver(word event, dword param1)
{
	FwTapTask *task = sim::currentTapTask();
	FUZZ_CHECK(task && task->eventHandler, "no handler in the TAP's slot");
	return task->eventHandler(event, param1, 0);
}

uint32_t read32(const std::string &s, size_t at)
{
	uint32_t v = 0;
	for (int i = 0; i < 4; i++)
		v |= uint32_t((unsigned char)s[at + i]) << (8 * i);
	return v;
}

void put32(std::string &s, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		s[at + i] = char(v >> (8 * i) & 0xFF);
}

// The disk's font with every glyph cut to its top kRows rows: the same code
// points and widths, so every text is measured, cut and laid out as with
// the real font, at a fraction of the pixels to blend (drawing itself is
// fuzz_font's).
constexpr uint32_t kRows = 3;
std::string shortGlyphs(const std::string &file)
{
	if (file.size() < 8 || file.compare(0, 4, "UFNT") != 0)
		fuzz::die("not a font");
	uint32_t n = read32(file, 4);
	std::string out = file.substr(0, 8 + size_t(n) * 12);
	for (uint32_t i = 0; i < n; i++) {
		size_t at = 8 + size_t(i) * 12;
		uint32_t offset = read32(file, at + 4), size = read32(file, at + 8);
		uint32_t w = size & 0xFFFF, h = size >> 16, rows = h < kRows ? h : kRows;
		put32(out, at + 4, uint32_t(out.size()));
		put32(out, at + 8, w | rows << 16);
		out += file.substr(offset, size_t(w) * rows);
	}
	return out;
}

std::string part(const std::string &in, size_t *at)
{
	size_t end = in.find(kSeparator, *at);
	std::string out = in.substr(*at, end == std::string::npos ? std::string::npos : end - *at);
	*at = end == std::string::npos ? in.size() + 1 : end + sizeof kSeparator - 1;
	return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	TAP_Osd_Sync = countSync;
	sim::Config cfg;
	cfg.startDir = kStartDir;
	fuzz::setUp(cfg, [](const std::string &root) {
		for (auto &f : std::filesystem::directory_iterator(root + FONT_FOLDER)) {
			std::ifstream in(f.path(), std::ios::binary);
			std::ostringstream bytes;
			bytes << in.rdbuf();
			std::ofstream(f.path(), std::ios::binary | std::ios::trunc)
			        << shortGlyphs(bytes.str());
		}
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::Control c = fuzz::parseControl(data, size);
	sim::Config cfg = fuzz::baseConfig();
	cfg.language = int(c.get('l', 0) & 31);
	cfg.model = int(c.get('m', sim::kDefaultModel) & 0xFFFF);
	cfg.tzOffsetMinutes = int(int16_t(c.get('t', 60)));
	cfg.dst = c.get('d', 0) != 0;
	fuzz::fresh(&cfg);
	std::string in((const char *)data, size);
	size_t at = 0;
	fuzz::put(std::string(kSettings) + "Chronavel.lng", part(in, &at));
	const std::string rules = at <= in.size() ? part(in, &at) : std::string();
	fuzz::put(std::string(kSettings) + "DST.ini", rules);
	if (at <= in.size())
		fuzz::put(std::string(kSettings) + "FirmwareTMS.dat", part(in, &at));

	sim::currentTapTask()->eventHandler = TAP_EventHandler;
	fuzz::arm(c);
	FUZZ_CHECK(TAP_Main() == 1, "TAP_Main stays resident");
	FUZZ_CHECK(memchr(fwDSTZone, 0, sizeof fwDSTZone), "the zone text ends in its buffer");
	// The menu drawn and the rule of the first line changed (a name from the
	// language file, the transitions computed anew from the rule file; every
	// other key is fuzz_menu's), then out through the exit question.
	deliver(EVT_IDLE, 0);
	deliver(EVT_KEY, RKEY_Right);
	for (int i = 0; i < 40 && !sim::exited(); i++) {
		if (State == 1)
			deliver(EVT_KEY, RKEY_Exit);
		else if (State == 2)
			deliver(EVT_KEY, MessageBox.currentButton == 0 ? RKEY_Ok : RKEY_Left);
		else if (State == 3 || State == 5)
			deliver(EVT_KEY, RKEY_Exit);
		else
			deliver(EVT_IDLE, 0);
	}
	fuzz::disarm();
	FUZZ_CHECK(sim::exited(), "the program did not end");
	fuzz::checkClean("after TAP_Exit", kStartDir);
	FUZZ_CHECK(sim::regions().empty() && sim::normalMode(), "regions left after TAP_Exit");
	FUZZ_CHECK(fuzz::get(std::string(kSettings) + "DST.ini") == rules,
	           "DST.ini changed without a save");
	return 0;
}
