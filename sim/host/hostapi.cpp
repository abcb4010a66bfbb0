// The host operations as the plug-in finds them: one pointer variable per
// operation, exported from the executable, and the reset of the receiver.
#include "internal.h"

using namespace sim::host;

extern "C" {
// Defined at global scope although internal.h declares it inside sim::internal: C linkage makes
// both the same variable. A reference to it makes the linker take this object, and with it the
// pointers below.
int sim_anchor_api;

// These are variables, not functions, so a caller loads the pointer and then jumps through it.
// Each starts with the address of a function, a constant, so they are set before any constructor
// of a static object runs.
int (*TAP_Osd_Create)(dword, dword, dword, dword, byte, dword) = osdCreate;
int (*TAP_Osd_Delete)(word) = osdDelete;
int (*TAP_Osd_Sync)(void) = osdSync;
int (*TAP_Osd_FillBox)(word, dword, dword, dword, dword, dword) = osdFillBox;
int (*TAP_Osd_DrawRectangle)(word, dword, dword, dword, dword, dword, dword) = osdDrawRectangle;
int (*TAP_Osd_Draw3dBoxFill)(word, dword, dword, dword, dword, dword, dword,
                             dword) = osdDraw3dBoxFill;
int (*TAP_Osd_PutGd)(word, int, int, const TapImage *, int) = osdPutGd;
int (*TAP_Osd_Copy)(word, word, dword, dword, dword, dword, dword, dword, int) = osdCopy;
byte *(*TAP_Osd_SaveBox)(word, dword, dword, dword, dword) = osdSaveBox;
void (*TAP_Osd_RestoreBox)(word, dword, dword, dword, dword, void *) = osdRestoreBox;
int (*TAP_Osd_PutS)(word, dword, dword, dword, const char *, dword, dword, byte, byte, byte,
                    byte) = osdPutS;
int (*TAP_Osd_GetW)(const char *, byte, byte) = osdGetW;
void (*TAP_ExitNormal)(void) = exitNormal;
void (*TAP_EnterNormal)(void) = enterNormal;

TapFile *(*TAP_Hdd_Fopen)(const char *) = hddFopen;
void (*TAP_Hdd_Fclose)(TapFile *) = hddFclose;
dword (*TAP_Hdd_Fread)(void *, dword, dword, TapFile *) = hddFread;
dword (*TAP_Hdd_Fwrite)(const void *, dword, dword, TapFile *) = hddFwrite;
dword (*TAP_Hdd_Fseek)(TapFile *, long, long) = hddFseek;
dword (*TAP_Hdd_Flen)(TapFile *) = hddFlen;
int (*TAP_Hdd_Exist)(const char *) = hddExist;
int (*TAP_Hdd_Delete)(const char *) = hddDelete;
int (*TAP_Hdd_Create)(const char *, byte) = hddCreate;
int (*TAP_Hdd_ChangeDir)(const char *) = hddChangeDir;

void *(*TAP_MemAlloc)(dword) = memAlloc;
int (*TAP_MemFree)(void *) = memFree;
void (*TAP_MemSet)(void *, byte, dword) = memSet;
void (*TAP_MemCpy)(void *, const void *, dword) = memCpy;

int (*TAP_GetTime)(word *, byte *, byte *, byte *) = getTime;
word (*TAP_MakeMjd)(word, byte, byte) = makeMjd;
int (*TAP_ExtractMjd)(word, word *, byte *, byte *, byte *) = extractMjd;
void (*TAP_Delay)(dword) = delay;

int (*TAP_GetSystemId)(void) = getSystemId;
int (*TAP_GetSystemVar)(int) = getSystemVar;
void (*TAP_Exit)(void) = exitTap;

void (*TAP_Print)(const char *, ...) = print;
void (*TAP_SPrint)(char *, const char *, ...) = sprint;
}

namespace sim
{

namespace internal
{
bool exitedFlag;
int exitCalls;
} // namespace internal

namespace
{
// Must not become const: fuzzConfigure() casts away the const of the reference config() returns
// and writes here.
Config current;
}

void reset(const Config &cfg)
{
	// Stored before the parts are reset, so that one asking config() meanwhile gets the new
	// values.
	current = cfg;
	internal::exitedFlag = false;
	internal::exitCalls = 0;
	internal::resetOsd();
	internal::resetDisk(cfg);
	internal::resetMemory();
	internal::resetClock(cfg);
	internal::resetConsole();
	internal::resetFirmware(cfg);
	internal::resetOptional(cfg);
	internal::resetContract();
	internal::resetPowerCut();
	// Comes last because it needs both the current folder, as the resets above left it, and the
	// firmware objects resetFirmware() has put in place.
	internal::firmwareSetCurrentDir(currentDir());
}

// A reference to the live record, not a snapshot: its contents change with the next reset(), so a
// caller needing the old values copies them first.
const Config &config()
{
	return current;
}

} // namespace sim
