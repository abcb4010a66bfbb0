// Start-up of the whole plug-in on arbitrary files: the language file, the
// rule file and the model table come from the input, the firmware's zone and
// DST flag from the control line. The menu is built and drawn with the real
// fonts (so every translated text goes through the renderer), a value is
// edited and the program is left; nothing of the receiver's may be held
// afterwards and, without a save, DST.ini stays as it was.
//
// Input: [control line] then the language file, a line "=====", the rule
// file, a line "=====", the model table (the demo's when this part is
// missing). Control words: lN the OSD language, mN the model, tN the zone
// offset in minutes, dN the DST flag; aN / oK.N a failing host call.
#include <cstring>
#include <string>

#include "chronavel.h"
#include "harness.h"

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
	fuzz::setUp(cfg);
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
	for (dword key : {0u, (dword)RKEY_Down, (dword)RKEY_Right, (dword)RKEY_Down,
	                  (dword)RKEY_Left, (dword)RKEY_Green, (dword)RKEY_Right, (dword)RKEY_Ok})
		deliver(key ? EVT_KEY : EVT_IDLE, key);
	for (int i = 0; i < 40 && !sim::exited(); i++) {
		if (State == 1)
			deliver(EVT_KEY, RKEY_Exit);
		else if (State == 2)
			deliver(EVT_KEY, MessageBox.currentButton == 0 ? RKEY_Ok : RKEY_Left);
		else if (State == 3)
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
