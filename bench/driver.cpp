// Runs the plug-in the way the firmware does, for callgrind and for the
// heap figure:
//   1. TAP_Main with the 20-language file (start-up),
//   2. the first event, which builds and shows the menu,
//   3. Down to the start Month line, then one Right key (edit, recompute,
//      repaint),
//   4. one more OSDMenuUpdate of the menu as it stands after
//      OSDMenuInvalidate (a repaint of every part alone).
// TAP_Main, the Right key and the repaint each run between callgrind client
// requests, so `valgrind --tool=callgrind --collect-atstart=no
// --instr-atstart=no` counts exactly those calls, each in its own dump
// ("TAP_Main", "Right key", "OSDMenuUpdate"). The plug-in's peak heap from the
// simulator's memory accounting is printed.
//
//   bench_driver [--language N] [--census] [--plugin FILE] [--stop PHASE]
//                [--maps FILE]
//     --language N   receiver OSD language, default 19: the file's last block
//     --census       also count the host drawing calls of the Right key and
//                    of the whole repaint, and the pixels each kind covers
//     --plugin FILE  the plug-in to load (default: the build's)
//     --stop PHASE   end the program at once after PHASE: load (the plug-in
//                    loaded), main (TAP_Main), first (the first event),
//                    cursor (the cursor on the Month line) or key (the Right
//                    key), or its number 0 to 4; counting the plug-in's
//                    instructions of two runs under qemu gives the cost of
//                    what lies between them. The heap address printed then
//                    tells whether the two runs had the same layout.
//     --maps FILE    write the plug-in's executable mappings ("start end
//                    file-offset", hex) to FILE after loading it
//     --lookup WHO NN  after TAP_Main, open the language file with the
//                    plug-in's INIOpenFile and look its last key up NN times
//                    (two digits): WHO "ours" with the plug-in's INIGetString,
//                    "libc" with the C library's strcasestr on the same block
//                    and a copy of the value; then end as --stop does. Both
//                    answers are checked to agree first. Counting every
//                    instruction of two runs that differ only in NN gives
//                    the cost of one lookup, the same way for both.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include <string.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "benchdisk.h"
#include "wyvex_private.h"

namespace
{

// The host's drawing calls of one repaint, counted on the way through: the
// plug-in calls the host only through the TAP_ pointers, so wrapping them
// sees every call.
struct Tally {
	long calls = 0, pixels = 0;
};
Tally fills, boxes, rects, images, copies, saves, restores, syncs;

int (*realFillBox)(word, dword, dword, dword, dword, dword);
int (*realDraw3dBoxFill)(word, dword, dword, dword, dword, dword, dword, dword);
int (*realDrawRectangle)(word, dword, dword, dword, dword, dword, dword);
int (*realPutGd)(word, int, int, const TapImage *, int);
int (*realCopy)(word, word, dword, dword, dword, dword, dword, dword, int);
byte *(*realSaveBox)(word, dword, dword, dword, dword);
void (*realRestoreBox)(word, dword, dword, dword, dword, void *);
int (*realSync)(void);

void count(Tally &t, long pixels)
{
	t.calls++;
	t.pixels += pixels;
}

void installCensus()
{
	realFillBox = TAP_Osd_FillBox;
	TAP_Osd_FillBox = [](word r, dword x, dword y, dword w, dword h, dword c) {
		count(fills, long(w) * h);
		return realFillBox(r, x, y, w, h, c);
	};
	realDraw3dBoxFill = TAP_Osd_Draw3dBoxFill;
	TAP_Osd_Draw3dBoxFill = [](word r, dword x, dword y, dword w, dword h, dword c1, dword c2,
	                           dword f) {
		count(boxes, long(w) * h);
		return realDraw3dBoxFill(r, x, y, w, h, c1, c2, f);
	};
	realDrawRectangle = TAP_Osd_DrawRectangle;
	TAP_Osd_DrawRectangle = [](word r, dword x, dword y, dword w, dword h, dword t, dword c) {
		count(rects, long(w) * h);
		return realDrawRectangle(r, x, y, w, h, t, c);
	};
	realPutGd = TAP_Osd_PutGd;
	TAP_Osd_PutGd = [](word r, int x, int y, const TapImage *gd, int sprite) {
		count(images, gd ? long(gd->width) * gd->height : 0);
		return realPutGd(r, x, y, gd, sprite);
	};
	realCopy = TAP_Osd_Copy;
	TAP_Osd_Copy = [](word s, word d, dword x, dword y, dword w, dword h, dword dx, dword dy,
	                  int sprite) {
		count(copies, long(w) * h);
		return realCopy(s, d, x, y, w, h, dx, dy, sprite);
	};
	realSaveBox = TAP_Osd_SaveBox;
	TAP_Osd_SaveBox = [](word r, dword x, dword y, dword w, dword h) {
		count(saves, long(w) * h);
		return realSaveBox(r, x, y, w, h);
	};
	realRestoreBox = TAP_Osd_RestoreBox;
	TAP_Osd_RestoreBox = [](word r, dword x, dword y, dword w, dword h, void *data) {
		count(restores, long(w) * h);
		realRestoreBox(r, x, y, w, h, data);
	};
	realSync = TAP_Osd_Sync;
	TAP_Osd_Sync = []() {
		count(syncs, long(sim::kScreenW) * sim::kScreenH);
		return realSync();
	};
}

// The pixels the drawing calls wrote (the text blocks read are not).
long written()
{
	return fills.pixels + boxes.pixels + rects.pixels + images.pixels + copies.pixels +
	       restores.pixels;
}

void printCensus(const char *what)
{
	const double frame = double(sim::kScreenW) * sim::kScreenH;
	const struct {
		const char *name;
		const Tally &t;
	} rows[] = {{"TAP_Osd_Draw3dBoxFill", boxes},
	            {"TAP_Osd_FillBox", fills},
	            {"TAP_Osd_DrawRectangle", rects},
	            {"TAP_Osd_PutGd", images},
	            {"TAP_Osd_Copy", copies},
	            {"TAP_Osd_SaveBox (text)", saves},
	            {"TAP_Osd_RestoreBox (text)", restores},
	            {"TAP_Osd_Sync", syncs}};
	std::printf("host drawing of %s:\n", what);
	for (const auto &r : rows)
		std::printf("  %-26s %4ld calls %9ld pixels = %.2f frames\n", r.name, r.t.calls,
		            r.t.pixels, r.t.pixels / frame);
	std::printf("  pixels written: %ld\n", written());
	for (Tally *t : {&fills, &boxes, &rects, &images, &copies, &saves, &restores, &syncs})
		*t = Tally();
}

constexpr dword kDown = 0x1001D, kRight = 0x10015;
constexpr int kStartMonthLine = 5;

int fail(const char *what)
{
	std::fprintf(stderr, "bench_driver: %s\n", what);
	return 2;
}

const char *const kPhases[] = {"load", "main", "first", "cursor", "key"};
int stopAfter = -1;
// A block taken once the arguments are read: where it lies shows the heap's
// layout, which moves with what the arguments made the program allocate
// (and with it the cost of code that reads memory a word at a time).
void *layoutProbe;

// Ends the program right after a phase, printing the heap figures first, so
// that a count of the whole run stops there.
void phaseDone(int phase)
{
	if (phase != stopAfter)
		return;
	sim::MemStats m = sim::mem();
	std::printf("stopped after %s: heap %ld bytes live, %ld bytes peak; layout %p\n",
	            kPhases[phase], m.liveBytes, m.peakBytes, layoutProbe);
	std::fflush(stdout);
	// _Exit runs no destructors: the disk's folder goes first.
	bench::removeDisk();
	std::_Exit(0);
}

// The executable mappings of the plug-in's file, from the process's map.
bool writeMaps(const std::string &plugin, const std::string &out)
{
	std::ifstream maps("/proc/self/maps");
	std::ofstream f(out);
	std::string name = plugin.substr(plugin.rfind('/') + 1), line;
	int n = 0;
	while (std::getline(maps, line)) {
		char range[64] = "", perms[8] = "", offset[24] = "";
		if (std::sscanf(line.c_str(), "%63s %7s %23s", range, perms, offset) != 3 ||
		    !std::strchr(perms, 'x'))
			continue;
		if (line.size() < name.size() ||
		    line.compare(line.size() - name.size(), name.size(), name))
			continue;
		*std::strchr(range, '-') = ' ';
		f << range << " " << offset << "\n";
		n++;
	}
	return n > 0 && bool(f);
}

using bench::kLastKey;
using bench::kLastSearch;
using bench::kMaxValue;
using bench::strcasestrValue;

// The lookups of --lookup, with the language file open in the plug-in's
// engine; the block strcasestr searches is a copy of the engine's.
int lookups(bool ours, int times)
{
	auto open = reinterpret_cast<int (*)(const char *, const char *)>(
	        sim::pluginSymbol("INIOpenFile"));
	auto get = reinterpret_cast<int (*)(const char *, char *, const char *, dword)>(
	        sim::pluginSymbol("INIGetString"));
	auto buffer = static_cast<char **>(sim::pluginSymbol("INIBuffer"));
	if (!open || !get || !buffer)
		return fail("the plug-in has no INIOpenFile, INIGetString or INIBuffer");
	if (open("Chronavel.lng", "Chronavel") < 2 || !*buffer)
		return fail("the plug-in's engine cannot open the language file");
	std::string block = *buffer;
	char engine[kMaxValue + 1], libc[kMaxValue + 1];
	get(kLastKey, engine, "", kMaxValue);
	strcasestrValue(block.c_str(), libc);
	const char *hit = strcasestr(block.c_str(), kLastSearch);
	// A key disabled before the last one would be skipped by the engine
	// only: the two must find the same line.
	if (!engine[0] || std::strcmp(engine, libc) != 0 ||
	    (hit > block.c_str() && (hit[-1] == '#' || hit[-1] == ';')))
		return fail("the engine and strcasestr find different values");
	char value[kMaxValue + 1];
	for (int i = 0; i < times; i++) {
		if (ours)
			get(kLastKey, value, "", kMaxValue);
		else
			strcasestrValue(block.c_str(), value);
	}
	std::printf("lookups: %d, %s\n", times, value);
	stopAfter = 1;
	phaseDone(1);
	return 0;
}

} // namespace

int main(int argc, char **argv)
{
	int language = bench::kBulgarian;
	bool census = false;
	std::string plugin = PLUGIN_PATH, mapsOut, lookupWho;
	int lookupTimes = -1;
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc)
			language = std::atoi(argv[++i]);
		else if (std::strcmp(argv[i], "--census") == 0)
			census = true;
		else if (std::strcmp(argv[i], "--plugin") == 0 && i + 1 < argc)
			plugin = argv[++i];
		else if (std::strcmp(argv[i], "--maps") == 0 && i + 1 < argc)
			mapsOut = argv[++i];
		else if (std::strcmp(argv[i], "--lookup") == 0 && i + 2 < argc) {
			lookupWho = argv[++i];
			lookupTimes = std::atoi(argv[++i]);
			if ((lookupWho != "ours" && lookupWho != "libc") || lookupTimes < 0)
				return fail("--lookup: ours or libc, and a count");
		} else if (std::strcmp(argv[i], "--stop") == 0 && i + 1 < argc) {
			const char *phase = argv[++i];
			for (int p = 0; p < int(sizeof kPhases / sizeof *kPhases); p++)
				if (std::strcmp(phase, kPhases[p]) == 0 ||
				    (phase[0] == '0' + p && !phase[1]))
					stopAfter = p;
			if (stopAfter < 0)
				return fail("--stop: load, main, first, cursor or key (or 0 to 4)");
		} else
			return fail("usage: bench_driver [--language N] [--census] [--plugin FILE] "
			            "[--stop PHASE] [--maps FILE] [--lookup ours|libc NN]");
	}

	layoutProbe = std::malloc(64);
	bench::resetReceiver(language);
	std::string error;
	if (!sim::loadPlugin(plugin, nullptr, &error))
		return fail(error.c_str());
	if (!mapsOut.empty() && !writeMaps(plugin, mapsOut))
		return fail("cannot write the plug-in's mappings");
	phaseDone(0);

	CALLGRIND_START_INSTRUMENTATION;
	CALLGRIND_TOGGLE_COLLECT;
	int resident = sim::callMain();
	CALLGRIND_TOGGLE_COLLECT;
	CALLGRIND_DUMP_STATS_AT("TAP_Main");
	if (resident != 1)
		return fail("TAP_Main did not stay resident");
	long heapAfterMain = sim::mem().liveBytes;
	if (lookupTimes >= 0)
		return lookups(lookupWho == "ours", lookupTimes);
	phaseDone(1);

	sim::idle();
	auto *menu = static_cast<MenuRecord *>(sim::pluginSymbol("Menu"));
	auto *state = static_cast<int32_t *>(sim::pluginSymbol("State"));
	if (!menu || !state || *state != 1)
		return fail("the first event did not show the menu");
	sim::MemStats shown = sim::mem();
	phaseDone(2);

	for (int i = 0; i < 15 && menu->currentItem != kStartMonthLine; i++)
		sim::sendKey(kDown);
	if (menu->currentItem != kStartMonthLine)
		return fail("the cursor never reached the Month line");
	std::string before = menu->items[kStartMonthLine].value;
	int syncs = sim::syncCount();
	phaseDone(3);

	if (census)
		installCensus();
	CALLGRIND_TOGGLE_COLLECT;
	sim::sendKey(kRight);
	CALLGRIND_TOGGLE_COLLECT;
	CALLGRIND_DUMP_STATS_AT("Right key");
	if (menu->items[kStartMonthLine].value == before || sim::syncCount() != syncs + 1)
		return fail("the Right key did not step the month and repaint");
	sim::MemStats after = sim::mem();
	phaseDone(4);

	auto update = reinterpret_cast<int (*)(int)>(sim::pluginSymbol("OSDMenuUpdate"));
	auto invalidate = reinterpret_cast<void (*)(void)>(sim::pluginSymbol("OSDMenuInvalidate"));
	if (!update || !invalidate)
		return fail("the plug-in has no OSDMenuUpdate or OSDMenuInvalidate");
	if (census)
		printCensus("the Right key");
	invalidate();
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
	if (census)
		printCensus("a repaint of every part");
	sim::unloadPlugin();
	std::free(layoutProbe);
	return 0;
}
