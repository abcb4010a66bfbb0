// A cheaper fresh receiver for the fuzzers, which start one for every input,
// thousands of times a second. reset() reloads the firmware libraries and
// clears the whole OSD region table; here the libraries stay loaded (so every
// address the layer found by symbol name stays valid) and their contents go
// back to what they held right after the last reset().
#include <cstring>

#include "internal.h"

namespace sim
{

void fuzzKeep();
void fuzzReset();
void fuzzConfigure(const Config &cfg);

namespace
{

struct Kept {
	bool valid = false;
	FwTapTask taps[internal::kTapTaskSlots] = {};
	dword curTap = 0;
} kept;

byte *timeBlock()
{
	auto *pointer = static_cast<byte **>(firmwareSymbol(FW_SYM_TIME_INFO));
	return pointer ? *pointer : nullptr;
}

} // namespace

// Remembers the firmware objects as reset() left them; call it right after
// reset(), before the code under test runs.
void fuzzKeep()
{
	kept = Kept();
	if (auto *table = static_cast<FwTapTask *>(firmwareSymbol(FW_SYM_TAP_TASK)))
		std::memcpy(kept.taps, table, sizeof kept.taps);
	if (auto *index = static_cast<dword *>(firmwareSymbol(FW_SYM_CUR_TAP_TASK)))
		kept.curTap = *index;
	kept.valid = true;
}

// reset(config()) without reloading the firmware libraries.
void fuzzReset()
{
	const Config cfg = config();
	internal::exitedFlag = false;
	internal::exitCalls = 0;
	// Making the OSD afresh costs a full screen of pixels; most inputs never
	// touch it. It also clears the sizes of the regions that were live in
	// the firmware's region table, the only entries anything wrote there.
	if (!regions().empty() || syncCount() != 0 || !putSCalls().empty() || !normalMode())
		internal::resetOsd();
	internal::resetDisk(cfg);
	internal::resetMemory();
	internal::resetClock(cfg);
	internal::resetConsole();
	internal::resetContract();
	internal::resetPowerCut();
	if (byte *block = timeBlock()) {
		std::memset(block, 0, 8);
		uint16_t offset = uint16_t(int16_t(cfg.tzOffsetMinutes));
		block[0] = byte(offset);
		block[1] = byte(offset >> 8);
		block[6] = cfg.dst ? 3 : 0;
	}
	if (kept.valid) {
		if (auto *table = static_cast<FwTapTask *>(firmwareSymbol(FW_SYM_TAP_TASK)))
			std::memcpy(table, kept.taps, sizeof kept.taps);
		if (auto *index = static_cast<dword *>(firmwareSymbol(FW_SYM_CUR_TAP_TASK)))
			*index = kept.curTap;
	}
	internal::firmwareSetCurrentDir(currentDir());
}

// A fresh receiver with other answers to the plug-in's queries: model,
// language, clock, time zone and the change-folder convention may differ
// from the last reset(); the disk and the firmware symbols may not.
void fuzzConfigure(const Config &cfg)
{
	// config() hands out the receiver's own record, which is not const.
	Config &current = const_cast<Config &>(config());
	const std::string root = current.diskRoot, start = current.startDir;
	const std::vector<std::string> without = current.without;
	current = cfg;
	current.diskRoot = root;
	current.startDir = start;
	current.without = without;
	fuzzReset();
}

} // namespace sim
