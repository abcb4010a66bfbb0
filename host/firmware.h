/** @file firmware.h
 * Firmware-internal objects the plug-in reaches by symbol name.
 *
 * Only the fields the plug-in reads are named. Pointers are declared as
 * pointers so that the records work on a 64-bit simulator too; on the 32-bit
 * target the offsets are those of the firmware. */
#ifndef FIRMWARE_H
#define FIRMWARE_H

#include "tap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Symbol names. */
#define FW_SYM_TIME_INFO "_timeInfo"
#define FW_SYM_TAP_TASK "_tapTask"
#define FW_SYM_CUR_TAP_TASK "_curTapTask"
#define FW_SYM_OSD_INFO "_osdInfo"
#define FW_SYM_CONVERT_UTF8 "_Z26Appl_ConvertToValidUTF8StrPhi"

/* The folder object of a running TAP: path is the current folder from its
 * eighth character on. */
typedef struct FwTapDir {
	dword unused0;
	const char *path;
} FwTapDir;

#define FW_TAP_DIR_SKIP 7

/* One slot of the table of running TAPs ("_tapTask"). */
typedef struct FwTapTask {
	dword unused0[5];
	TapEventHandlerFn eventHandler;
	dword unused1[4];
	FwTapDir *dir;
} FwTapTask;

/* One entry of the OSD region table ("_osdInfo"), indexed by region number. */
typedef struct FwOsdInfo {
	dword unused0;
	word width;
	word height;
	dword unused1[2];
} FwOsdInfo;

#if defined(__cplusplus) && UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(void *) == 4, "32-bit layout");
static_assert(__builtin_offsetof(FwTapTask, eventHandler) == 20, "handler at byte 20");
static_assert(__builtin_offsetof(FwTapTask, dir) == 40, "folder object at byte 40");
static_assert(sizeof(FwTapTask) == 44, "44-byte TAP table records");
static_assert(__builtin_offsetof(FwTapDir, path) == 4, "path text at byte 4");
static_assert(sizeof(TapImage) == 16, "16-byte image descriptor");
static_assert(__builtin_offsetof(TapImage, data) == 4, "image data at byte 4");
#endif
#ifdef __cplusplus
static_assert(sizeof(FwOsdInfo) == 16, "16-byte OSD table entries");
static_assert(__builtin_offsetof(FwOsdInfo, width) == 4, "width at byte 4");
#endif

#ifdef __cplusplus
}
#endif

#endif
