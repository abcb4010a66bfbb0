// Runs the plug-in the way the firmware does, for callgrind and for the
// heap figure:
//   1. TAP_Main with the 20-language file (start-up),
//   2. the first event, which builds and shows the menu,
//   3. Down to the start Month line, then one Right key (edit, recompute,
//      repaint),
//   4. one more OSDMenuUpdate of the menu as it stands (the repaint alone).
// TAP_Main, the Right key and the repaint each run between callgrind client
// requests, so `valgrind --tool=callgrind --collect-atstart=no
// --instr-atstart=no` counts exactly those calls, each in its own dump
// ("TAP_Main", "Right key", "OSDMenuUpdate"). The plug-in's peak heap from the
// simulator's memory accounting is printed.
//
//   bench_driver [--language N]   (receiver OSD language, default 19: the
//                                  file's last block)
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benchdisk.h"
#include "wyvex.h"

namespace {

constexpr dword kDown = 0x1001D, kRight = 0x10015;
constexpr int kStartMonthLine = 5;

int fail(const char *what)
{
	std::fprintf(stderr, "bench_driver: %s\n", what);
	return 2;
}

}   // namespace

int main(int argc, char **argv)
{
	int language = bench::kBulgarian;
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc)
			language = std::atoi(argv[++i]);
		else
			return fail("usage: bench_driver [--language N]");
	}

	bench::resetReceiver(language);
	std::string error;
	if (!sim::loadPlugin(PLUGIN_PATH, nullptr, &error))
		return fail(error.c_str());

	CALLGRIND_START_INSTRUMENTATION;
	CALLGRIND_TOGGLE_COLLECT;
	int resident = sim::callMain();
	CALLGRIND_TOGGLE_COLLECT;
	CALLGRIND_DUMP_STATS_AT("TAP_Main");
	if (resident != 1)
		return fail("TAP_Main did not stay resident");
	long heapAfterMain = sim::mem().liveBytes;

	sim::idle();
	auto *menu = static_cast<MenuRecord *>(sim::pluginSymbol("Menu"));
	auto *state = static_cast<int32_t *>(sim::pluginSymbol("State"));
	if (!menu || !state || *state != 1)
		return fail("the first event did not show the menu");
	sim::MemStats shown = sim::mem();

	for (int i = 0; i < 15 && menu->currentItem != kStartMonthLine; i++)
		sim::sendKey(kDown);
	if (menu->currentItem != kStartMonthLine)
		return fail("the cursor never reached the Month line");
	std::string before = menu->items[kStartMonthLine].value;
	int syncs = sim::syncCount();

	CALLGRIND_TOGGLE_COLLECT;
	sim::sendKey(kRight);
	CALLGRIND_TOGGLE_COLLECT;
	CALLGRIND_DUMP_STATS_AT("Right key");
	if (menu->items[kStartMonthLine].value == before || sim::syncCount() != syncs + 1)
		return fail("the Right key did not step the month and repaint");
	sim::MemStats after = sim::mem();

	auto update = reinterpret_cast<int (*)(int)>(sim::pluginSymbol("OSDMenuUpdate"));
	if (!update)
		return fail("the plug-in has no OSDMenuUpdate");
	CALLGRIND_TOGGLE_COLLECT;
	update(0);
	CALLGRIND_TOGGLE_COLLECT;
	CALLGRIND_DUMP_STATS_AT("OSDMenuUpdate");

	std::printf("language %d: month %s -> %s\n", language, before.c_str(),
		    menu->items[kStartMonthLine].value);
	std::printf("heap after TAP_Main: %ld bytes\n", heapAfterMain);
	std::printf("heap with the menu shown: %ld bytes live, %ld bytes peak\n", shown.liveBytes,
		    shown.peakBytes);
	std::printf("heap peak after the Right key: %ld bytes\n", after.peakBytes);
	sim::unloadPlugin();
	return 0;
}
