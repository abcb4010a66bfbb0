// State the parts of the simulated receiver share among themselves (host
// operations, firmware objects, loader). Not for tests: they use sim.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim.h"

namespace sim::internal
{

// The fuzzing host's pixel-less build (SIM_SKIP_PIXELS=1): every OSD call
// checks its arguments and clips as always, but regions hold no pixels and
// nothing is drawn, composed or decoded beyond what a result depends on.
#ifndef SIM_SKIP_PIXELS
#define SIM_SKIP_PIXELS 0
#endif
constexpr bool kPixels = !SIM_SKIP_PIXELS;

// Set by TAP_Exit, cleared by reset(); the loader stops delivering events
// once it is set.
extern bool exitedFlag;
extern int exitCalls; // TAP_Exit calls since reset()

// The slot of the table of running TAPs that belongs to the plug-in.
constexpr int kCurTapSlot = 2;
constexpr int kTapTaskSlots = 8;
// Number of entries of the firmware's OSD region table: every 16-bit region
// number indexes inside it.
constexpr int kOsdInfoEntries = 65536;

// Events the loader delivered since reset (the number a warning carries).
extern long eventCount;

// Records a contract warning of the host call.
void warn(const char *call, const std::string &args);
void resetContract();
void resetPowerCut();
void resetOptional(const Config &cfg);

// Called first by every host file operation: counts it and cuts the power
// when it is the armed call.
void fileCallStarts();
// What the power cut does to the disk: data written to files still open is
// lost.
void loseUnclosedWrites();
// Files the plug-in opened and did not try to close, by receiver path.
std::vector<std::string> filesLeftOpen();
// True when no symbolic link on the way to the receiver path abs (absolute,
// normalised) leads out of the disk at root.
bool containedUnder(const std::string &root, const std::string &abs);

// Loading of the simulator's own libraries (firmware objects, optional
// operations), and their removal with addresses kept readable.
std::string libraryPath(const char *file);
void unloadKeepingAddressesReadable(void *handle);

// The simulated clock, in milliseconds since MJD 0 00:00:00 local time.
int64_t clockMillis();
void advanceClock(int64_t millis);
void advanceTicks(long ticks); // 1 tick = 10 ms, not summed in delayedTicks

// A host block (counted, failing on request, freed with TAP_MemFree) that
// holds whatever the machine's allocator left in it: the pixel-less OSD's
// saved boxes, whose pixels nobody looks at, so that their pages are never
// touched for nothing.
void *memAllocUnfilled(dword size);

// Parts of reset(), each dropping the state of one family.
void resetOsd();
void resetDisk(const Config &cfg);
void resetMemory();
void resetClock(const Config &cfg);
void resetConsole();
void resetFirmware(const Config &cfg);

// Firmware objects as the simulator keeps them current.
void firmwareSetRegionSize(int handle, int w, int h);
void firmwareSetCurrentDir(const std::string &absDir);

// Glyphs of the built-in font: 5 x 9 cells, row r of the glyph for code point
// cp has bit (4 - c) set where column c is ink. Unknown code points give a box.
constexpr int kGlyphW = 5, kGlyphH = 9;
const uint8_t *glyph(uint32_t cp);

// The OSD's own records, for the text drawing.
Region *findRegion(int handle);
void recordPutS(const PutSCall &call);

// Text that TAP_Print produced, merged into the console stream in order.
void consoleAppendPrint(const char *text, size_t len);

// Anchors that make the linker always take the objects that must be in every
// executable (TAP_ pointer variables, interposed open): see sim/CMakeLists.txt.
extern "C" int sim_anchor_api;
extern "C" int sim_anchor_console;

} // namespace sim::internal

// The host operations; the TAP_ pointer variables point at these.
namespace sim::host
{
int osdCreate(dword x, dword y, dword w, dword h, byte lutIdx, dword flags);
int osdDelete(word rgn);
int osdSync();
int osdFillBox(word rgn, dword x, dword y, dword w, dword h, dword color);
int osdDrawRectangle(word rgn, dword x, dword y, dword w, dword h, dword thick, dword color);
int osdDraw3dBoxFill(word rgn, dword x, dword y, dword w, dword h, dword c1, dword c2, dword fill);
int osdPutGd(word rgn, int x, int y, const TapImage *gd, int sprite);
int osdCopy(word src, word dst, dword x, dword y, dword w, dword h, dword dx, dword dy, int sprite);
byte *osdSaveBox(word rgn, dword x, dword y, dword w, dword h);
void osdRestoreBox(word rgn, dword x, dword y, dword w, dword h, void *data);
int osdPutS(word rgn, dword x, dword y, dword maxX, const char *str, dword fc, dword bc,
            byte fontType, byte fntSize, byte bDot, byte align);
int osdGetW(const char *str, byte fontType, byte fntSize);
void exitNormal();
void enterNormal();

TapFile *hddFopen(const char *name);
void hddFclose(TapFile *file);
dword hddFread(void *buf, dword size, dword count, TapFile *file);
dword hddFwrite(const void *buf, dword size, dword count, TapFile *file);
dword hddFseek(TapFile *file, long pos, long origin);
dword hddFlen(TapFile *file);
int hddExist(const char *name);
int hddDelete(const char *name);
int hddCreate(const char *name, byte attr);
int hddChangeDir(const char *dir);
int hddRename(const char *oldName, const char *newName);

void *memAlloc(dword size);
int memFree(void *block);
void memSet(void *block, byte value, dword length);
void memCpy(void *target, const void *source, dword length);

int getTime(word *mjd, byte *hour, byte *min, byte *sec);
word makeMjd(word year, byte month, byte day);
int extractMjd(word mjd, word *year, byte *month, byte *day, byte *weekDay);
void delay(dword ticks);

int getSystemId();
int getSystemVar(int varId);
void exitTap();
void print(const char *format, ...) __attribute__((format(printf, 1, 2)));
void sprint(char *buffer, const char *format, ...) __attribute__((format(printf, 2, 3)));
} // namespace sim::host
