/* Chronavel: the DST rule configurator. */
#ifndef CHRONAVEL_H
#define CHRONAVEL_H

#include "wyvex.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PROGRAM_NAME "Chronavel v0.05"
#define PROGRAM_DESCRIPTION "Configure DST.INI"
#define APP_NAME "Chronavel"
#define LNG_FILE "Chronavel.lng"
#define DST_FILE "DST.ini"
#define SETTINGS_FOLDER "/ProgramFiles/Settings"
#define NAME_SLOT 32
#define DATE_TEXT 64
/* Texts 48 to 50 are the marks after the day, month and year of a date,
 * 51 to 62 the months as the Month field shows them: a language file may
 * leave them out. Text 63 is the question when DST.ini could not be read. */
#define LANG_TEXT_COUNT 64

/* Header records read by the firmware before loading. */
extern const char __tap_Header__[32];
extern const char __tap_program_name__[64];
extern const char __tap_description__[128];
extern const char __tap_etc_str__[64];
extern const char __tap_author_name__[64];
extern const dword __tap_ud__;

/* Entry points. */
int __TAP_Init_(TapEntryRecord *record);
int TAP_Main(void);
dword TAP_EventHandler(word event, dword param1, dword param2);

/* Event state: 0 no menu, 1 menu, 2 exit question, 3 save question, 4 leaving, 5 the question
 * whether to read DST.ini again after it could not be read. */
extern int32_t State;

/* The rule the user edits. */
extern byte currentMode;
extern byte currentStartOrd, currentStartDay, currentStartMonth, currentStartHour, currentStartMin;
extern byte currentEndOrd, currentEndDay, currentEndMonth, currentEndHour, currentEndMin;

/* Name tables, indexed by field value. */
extern char setMode[3][NAME_SLOT];
extern char setOrdinal[6][NAME_SLOT];
extern char setDay[7][NAME_SLOT];
extern char setMonth[13][NAME_SLOT];
extern char setDateMonth[13][NAME_SLOT];
extern char dateMarks[3][NAME_SLOT];

/* Display texts. */
extern char fwDSTZone[32];
extern char dstStartString[DATE_TEXT], dstEndString[DATE_TEXT];
extern char dstStartHourString[8], dstStartMinString[8], dstEndHourString[8], dstEndMinString[8];

void loadLanguageStrings(void);
int getFirmwareDST(void);
void formatFirmwareDST(void);
void updateTransitionStrings(void);
/* 0 when DST.ini is there but could not be read (the built-in rule is set then). */
int loadINISettings(void);
/* 1 while the rule shown is the built-in one because DST.ini could not be read. */
extern int ruleUnread;
int saveINISettings(void);

#ifdef __cplusplus
}
#endif

#endif
