// The simulated receiver: our own implementation of every host operation the
// plug-in calls (the TAP_ pointer variables of host/tap.h), the firmware
// objects it finds by symbol name, and a loader that drives a plug-in the way
// the firmware does. Used by tapsim, by the unit tests (with the utility layer
// linked in) and by the end-to-end tests (with the plug-in loaded).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware.h"
#include "tap.h"

namespace sim
{

constexpr int kScreenW = 720;
constexpr int kScreenH = 576;

// Default receiver: a model of system type 5 with remote type 1 in the demo
// disk's FirmwareTMS.dat.
constexpr int kDefaultModel = 0x5A01;

struct Config {
	std::string diskRoot;                   // host folder that stands for the receiver's "/"
	std::string startDir = "/ProgramFiles"; // the plug-in's folder at start
	int year = 2025, month = 6, day = 1, hour = 12, minute = 0, second = 0;
	int model = kDefaultModel;        // TAP_GetSystemId
	int language = 0;                 // TAP_GetSystemVar(SYSVAR_OsdLan)
	int tzOffsetMinutes = 60;         // firmware time zone, minutes east of UTC
	bool dst = false;                 // firmware DST flag (dstState 3 when on)
	bool chdirSuccessNonZero = true;  // TAP_Hdd_ChangeDir: 1/0 or 0/-1
	int consoleDevice = 3;            // the debug console is /dev/pts/N; lower ones fail
	std::vector<std::string> without; // firmware symbols and optional host operations left out
	// Every file call makes sure that no link on the way leads out of the
	// disk, a system call per folder; false for a disk its maker knows to
	// hold no links and no one else to change (the bench's own).
	bool checkLinks = true;
};

// A fresh receiver: drops every region, open file, fault and console line,
// resets memory accounting and the clock, and makes the firmware objects
// (other than those in cfg.without) findable by symbol name.
void reset(const Config &cfg);
const Config &config();

// ---- OSD ----------------------------------------------------------------
struct Region {
	int handle = 0;
	int x = 0, y = 0, w = 0, h = 0;
	uint32_t flags = 0; // OSD_FLAG_HIDDEN: never shown
	std::vector<uint32_t>
	        px; // w * h ARGB, row by row (none in the fuzzing host's pixel-less build)
	uint32_t at(int px_x, int px_y) const
	{
		return px[size_t(px_y) * w + px_x];
	}
};
const Region *region(int handle); // null when there is no such region
std::vector<int> regions();       // live handles, in creation order
// Screen as composed by the last TAP_Osd_Sync (visible regions in creation
// order over black).
const std::vector<uint32_t> &screen();
// The rectangle of screen() composed anew since the last call (all of it at
// first and after a reset); false when none was. One front end takes it: the
// page, which converts and draws only that.
bool takeScreenChange(int *x, int *y, int *w, int *h);
int syncCount();
bool normalMode(); // false between TAP_ExitNormal and TAP_EnterNormal
bool writePng(const std::string &path, const std::vector<uint32_t> &argb, int w, int h);
bool writeScreenPng(const std::string &path);
// Reads a PNG file as ARGB pixels; false with the reason otherwise.
bool readPng(const std::string &path, std::vector<uint32_t> *argb, int *w, int *h,
             std::string *error);
// Regions the last TAP_Osd_Sync showed: 0 when the screen is the bare black.
int shownRegions();
// The host's built-in 5 x 9 font, for pictures tapsim labels itself: row r of
// a glyph has bit (4 - c) set where column c is ink; two rows hang below the
// baseline. Code points it lacks give a box.
constexpr int kFontW = 5, kFontH = 9;
const uint8_t *fontGlyph(uint32_t cp);
// Text drawn with TAP_Osd_PutS since reset, for tests: region, x, y, text.
struct PutSCall {
	int region, x, y;
	std::string text;
};
const std::vector<PutSCall> &putSCalls();
// The nth TAP_Osd_Create (1 = the next one) from now on fails; 0 cancels.
void failOsdCreate(int nth);

// ---- Disk ---------------------------------------------------------------
enum class FileOp { Open, Close, Read, Write, Seek, Len, Exist, Delete, Create, ChangeDir, Rename };
constexpr int kFileOpCount = 11;
std::string hostPath(const std::string &receiverPath); // "/ProgramFiles/x" -> host file
std::string currentDir();                              // the plug-in's current folder, absolute
// The nth call (1 = the next one) of op from now on fails; 0 cancels.
void failFileOp(FileOp op, int nth);
int fileOpCalls(FileOp op); // calls since reset
int openFiles();            // handles not closed
// A disk with only bytes of room left (-1: as much as the host folder has):
// a write needing more stops where the room ends and reports fewer items,
// as on a full disk; removing or emptying a file gives its room back.
void setDiskFree(long long bytes);
long long diskFree();
// Lays out the demo disk (folders, DST.ini, Chronavel.lng, FirmwareTMS.dat,
// fonts) in a folder that does not exist yet; false with a message otherwise.
bool makeDemoDisk(const std::string &dir, std::string *error);
// The same from another data folder (empty: defaultDataDir()), with the
// plug-in file copied to /ProgramFiles/Chronavel.tap (empty: none).
bool makeDemoDisk(const std::string &dir, const std::string &dataDir, const std::string &pluginPath,
                  std::string *error);
const std::string &defaultDataDir(); // the repository's data folder

// ---- Power cut ----------------------------------------------------------
// Host file calls (every TAP_Hdd_ operation) since reset.
int fileCalls();
// At the nth host file call since reset (1 = the first) the receiver loses
// power: that call is not carried out, what was written to files still open
// is lost (the host commits a file's data when it is closed), and handler
// runs, which must not return (tapsim ends the process, tests jump back to
// where they started the run). reset() disarms it; 0 disarms it too.
using PowerCutHandler = void (*)(void *context);
void setPowerCut(int nth, PowerCutHandler handler, void *context);
int powerCut(); // the call the power was cut at since reset, 0 when none

// ---- Optional host operations -------------------------------------------
// Operations a firmware may or may not have, each in a library of its own
// that Config::without leaves out; the plug-in finds them by symbol name.
const std::vector<std::string> &optionalOperations();

// ---- Contract warnings --------------------------------------------------
// Host calls a receiver may not tolerate: coordinates outside the region for
// SaveBox, RestoreBox and Copy, a handle of a region or file that is not
// there (deleted, closed, never made), TAP_MemFree of a block the host did
// not hand out, files left open at TAP_Exit.
struct HostWarning {
	std::string call, args;
	long event = 0; // events delivered when it happened; 0 is TAP_Main
};
const std::vector<HostWarning> &hostWarnings(); // since reset
// Every warning since the last take, across resets; the test suites check
// that each test ends with none.
std::vector<HostWarning> takeHostWarnings();
std::string describe(const HostWarning &w);

// ---- Memory -------------------------------------------------------------
struct MemStats {
	long liveBlocks = 0, liveBytes = 0, peakBytes = 0, allocCalls = 0;
	long badFrees = 0; // TAP_MemFree of a pointer the host did not hand out
};
MemStats mem();
// The first block the plug-in wrote past the end of (found when it was freed
// or now, among the live ones), as "a write past the end of the 8-byte
// block 0x..."; "" when there is none.
std::string overrunBlock();
void failAlloc(int nth); // the nth TAP_MemAlloc from now fails; 0 cancels

// ---- Clock --------------------------------------------------------------
void setNow(int year, int month, int day, int hour, int minute, int second = 0);
long delayedTicks(); // sum of TAP_Delay ticks since reset

// ---- Console and log ----------------------------------------------------
// Lines the plug-in wrote to its console (TAP_Print and the debug console
// device), in order of arrival.
std::vector<std::string> console();
// Raw bytes written to the debug console device (NULs included).
const std::string &consoleBytes();
// Copies console output to stdout as it arrives (off by default).
void echoConsole(bool on);
// Hands each piece of console output to listener as it arrives (null: none).
// What the plug-in wrote to the console device arrives when the console is
// next looked at (console(), consoleBytes(), TAP_Print).
void listenConsole(void (*listener)(const char *text, size_t len));
// Hands what the plug-in wrote to the console device and nobody looked at yet
// to sink, without taking memory: for a signal handler.
void drainConsoleDevice(void (*sink)(const char *text, size_t len));

// ---- Firmware objects ---------------------------------------------------
void *firmwareSymbol(const char *name); // null when left out
FwTapTask *currentTapTask();

// ---- Loader -------------------------------------------------------------
struct PluginInfo {
	std::string name, description, author, etc;
};
// Opens a plug-in file, checks its header and calls __TAP_Init_; false with
// a clear message when the file is not a plug-in.
bool loadPlugin(const std::string &path, PluginInfo *info, std::string *error);
int callMain(); // TAP_Main's result
// Delivers one event through the running TAP's slot in the TAP table (so a
// hook installed there is used) and returns the handler's result. Before
// callMain, after a TAP_Main that returned 0 and after TAP_Exit nothing is
// delivered and param1 comes back.
uint32_t sendEvent(uint16_t event, uint32_t param1, uint32_t param2 = 0);
uint32_t sendKey(uint32_t key); // sendEvent(EVT_KEY, key)
void idle(int ticks = 1);
bool exited();   // TAP_Exit was called
int exitCalls(); // TAP_Exit calls since reset: more than one is a fault
void *pluginSymbol(const char *name);
void unloadPlugin();

// Key names of the remote ("Left", "Ok", "Record", ...) and hex codes.
bool parseKey(const std::string &name, uint32_t *code);
const char *keyName(uint32_t code);  // null for unnamed codes
std::vector<std::string> keyNames(); // every name, in the remote's order

} // namespace sim
