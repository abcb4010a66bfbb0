/** @file tap.h
 * The receiver's host interface as the plug-in sees it.
 *
 * The firmware's host library exports each operation as a pointer variable of
 * the same name; the plug-in calls the host only through these. On the
 * receiver they are undefined in the plug-in and bound by the dynamic loader;
 * the simulated receiver, tapsim, defines them. */
#ifndef TAP_H
#define TAP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t byte;
typedef uint16_t word;
typedef uint32_t dword;

/* Events and the key codes the program compares (param1 bits 0..16; bits
 * 17..31 are flags). */
enum {
	EVT_IDLE = 0x0000,
	EVT_KEY = 0x0100,

	RKEY_Recall = 0x1000B,
	RKEY_Left = 0x1000F,
	RKEY_Up = 0x10012,
	RKEY_Right = 0x10015,
	RKEY_Exit = 0x10017,
	RKEY_Down = 0x1001D,
	RKEY_Ok = 0x1001E,
	RKEY_Green = 0x10024,
	RKEY_Yellow = 0x10025,
	RKEY_Blue = 0x10026,
	RKEY_Record = 0x1003D,
	RKEY_Red = 0x1003E,
	RKEY_White = 0x1003F,
	RKEY_Ab = 0x10044,
	RKEY_PageUp = 0x10045,
	RKEY_PageDown = 0x10046,
	RKEY_VolUp = 0x10047,
	RKEY_VolDown = 0x10048,
	RKEY_ChUp = 0x10049,
	RKEY_ChDown = 0x1004A,

	KEY_CODE_MASK = 0x1FFFF
};

/* OSD region flag: a region kept in memory as a copy source, never shown. */
#define OSD_FLAG_HIDDEN 0x8000

/* File attributes for TAP_Hdd_Create. */
#define ATTR_NORMAL 0xD0
#define ATTR_FOLDER 0xE0

/* Origins for TAP_Hdd_Fseek. */
#define SEEK_ORIGIN_START 0
#define SEEK_ORIGIN_END 2

/* A built-in picture: the host's image descriptor. Our host draws data format
 * 1 (32-bit ARGB) in compression method 2: a stream of 32-bit words, row by
 * row, width x height pixels in all. A word with the top bit set starts a run:
 * its low 31 bits count the pixels and the next word is the pixel repeated.
 * Any other word counts the literal pixels that follow it. On the 32-bit
 * target the descriptor is 16 bytes with the data address at offset 4. */
typedef struct TapImage {
	byte version;
	byte reserved;
	byte dataFormat;
	byte compressMethod;
	const void *data;
	dword size;
	word width;
	word height;
} TapImage;

/* An open file of the host; only the host looks inside. */
typedef struct TapFile TapFile;

typedef int (*TapMainFn)(void);
typedef dword (*TapEventHandlerFn)(word event, dword param1, dword param2);

/* What __TAP_Init_ fills in: two 32-bit words on the target. */
typedef struct TapEntryRecord {
	TapMainFn main;
	TapEventHandlerFn eventHandler;
} TapEntryRecord;

/* OSD: 720 x 576, colours 0xAARRGGBB, 16-bit region numbers, 0 = none. */
extern int (*TAP_Osd_Create)(dword x, dword y, dword w, dword h, byte lutIdx, dword flags);
extern int (*TAP_Osd_Delete)(word rgn);
extern int (*TAP_Osd_Sync)(void);
extern int (*TAP_Osd_FillBox)(word rgn, dword x, dword y, dword w, dword h, dword color);
extern int (*TAP_Osd_DrawRectangle)(word rgn, dword x, dword y, dword w, dword h, dword thick,
                                    dword color);
extern int (*TAP_Osd_Draw3dBoxFill)(word rgn, dword x, dword y, dword w, dword h, dword c1,
                                    dword c2, dword fill);
extern int (*TAP_Osd_PutGd)(word rgn, int x, int y, const TapImage *gd, int sprite);
extern int (*TAP_Osd_Copy)(word src, word dst, dword x, dword y, dword w, dword h, dword dx,
                           dword dy, int sprite);
extern byte *(*TAP_Osd_SaveBox)(word rgn, dword x, dword y, dword w, dword h);
extern void (*TAP_Osd_RestoreBox)(word rgn, dword x, dword y, dword w, dword h, void *data);
extern int (*TAP_Osd_PutS)(word rgn, dword x, dword y, dword maxX, const char *str, dword fc,
                           dword bc, byte fontType, byte fntSize, byte bDot, byte align);
extern int (*TAP_Osd_GetW)(const char *str, byte fontType, byte fntSize);
extern void (*TAP_ExitNormal)(void);
extern void (*TAP_EnterNormal)(void);

/* Files, names relative to the plug-in's current folder. */
extern TapFile *(*TAP_Hdd_Fopen)(const char *name);
extern void (*TAP_Hdd_Fclose)(TapFile *file);
extern dword (*TAP_Hdd_Fread)(void *buf, dword size, dword count, TapFile *file);
extern dword (*TAP_Hdd_Fwrite)(const void *buf, dword size, dword count, TapFile *file);
extern dword (*TAP_Hdd_Fseek)(TapFile *file, long pos, long origin);
extern dword (*TAP_Hdd_Flen)(TapFile *file);
extern int (*TAP_Hdd_Exist)(const char *name);
extern int (*TAP_Hdd_Delete)(const char *name);
extern int (*TAP_Hdd_Create)(const char *name, byte attr);
extern int (*TAP_Hdd_ChangeDir)(const char *dir);

/* Memory. */
extern void *(*TAP_MemAlloc)(dword size);
extern int (*TAP_MemFree)(void *block);
extern void (*TAP_MemSet)(void *block, byte value, dword length);
extern void (*TAP_MemCpy)(void *target, const void *source, dword length);

/* Time: local time; MJD day 0 is 17 November 1858; weekday 0 = Monday. */
extern int (*TAP_GetTime)(word *mjd, byte *hour, byte *min, byte *sec);
extern word (*TAP_MakeMjd)(word year, byte month, byte day);
extern int (*TAP_ExtractMjd)(word mjd, word *year, byte *month, byte *day, byte *weekDay);
extern void (*TAP_Delay)(dword ticks);

/* System. */
extern int (*TAP_GetSystemId)(void);
extern int (*TAP_GetSystemVar)(int varId);
extern void (*TAP_Exit)(void);

/* Text. */
extern void (*TAP_Print)(const char *format, ...);
extern void (*TAP_SPrint)(char *buffer, const char *format, ...);

#define SYSVAR_OsdLan 1

#ifdef __cplusplus
}
#endif

#endif
