/** @file tapheader.h
 * The header records the firmware reads from a plug-in file before it loads
 * it, and the start-up call that hands it the two entry points.
 *
 * One line in one source file of the plug-in makes all of them:
 *
 *     TAP_PLUGIN_HEADER("Hello v1.0", "Says hello", "A. Author", 0x48454C4F);
 *
 * Each record is an exported, read-only global of the exact size the firmware
 * reads, alone in a section of its own, with zero bytes after its text. A text
 * too long for its record does not compile. The plug-in itself defines
 * TAP_Main and TAP_EventHandler. */
#ifndef TAPHEADER_H
#define TAPHEADER_H

#include "tap.h"

#ifdef __cplusplus
#define TAP_EXTERN_C extern "C"
#define TAP_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define TAP_EXTERN_C
#define TAP_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/** Places a header record in the section the firmware looks for. */
#define TAP_SECTION(name) __attribute__((section(name), used, aligned(4)))

/** Record sizes in bytes, as the firmware reads them. */
#define TAP_HEADER_SIZE 32
#define TAP_PROGRAM_NAME_SIZE 64
#define TAP_DESCRIPTION_SIZE 128
#define TAP_ETCINFO_SIZE 64
#define TAP_AUTHOR_NAME_SIZE 64

#ifdef __cplusplus
extern "C" {
#endif

/** Runs once after loading; returns 1 to stay resident, 0 to be unloaded. */
int TAP_Main(void);
/** Runs for every event (a key press or an idle tick); returns param1 to pass
 * a key on to the receiver, 0 to consume it. */
dword TAP_EventHandler(word event, dword param1, dword param2);
/** Called by the firmware before TAP_Main: fills in the two entry points. */
int __TAP_Init_(TapEntryRecord *record);

extern const char __tap_Header__[TAP_HEADER_SIZE];
extern const char __tap_program_name__[TAP_PROGRAM_NAME_SIZE];
extern const char __tap_description__[TAP_DESCRIPTION_SIZE];
extern const char __tap_etc_str__[TAP_ETCINFO_SIZE];
extern const char __tap_author_name__[TAP_AUTHOR_NAME_SIZE];
extern const dword __tap_ud__;

#ifdef __cplusplus
}
#endif

/** Defines the six header records (magic and format, program name,
 * description, build date, author, a non-zero 32-bit identifier) and
 * __TAP_Init_. The texts are string literals of printable ASCII; the program
 * name takes up to 63 characters, the description 127, the author 63. */
#define TAP_PLUGIN_HEADER(programName, description, authorName, id)                                \
	TAP_STATIC_ASSERT(sizeof(programName) <= TAP_PROGRAM_NAME_SIZE, "program name too long");  \
	TAP_STATIC_ASSERT(sizeof(description) <= TAP_DESCRIPTION_SIZE, "description too long");    \
	TAP_STATIC_ASSERT(sizeof(authorName) > 1, "the author name is empty");                     \
	TAP_STATIC_ASSERT(sizeof(authorName) <= TAP_AUTHOR_NAME_SIZE, "author name too long");     \
	TAP_STATIC_ASSERT((id) != 0, "the identifier is zero");                                    \
	TAP_EXTERN_C TAP_SECTION("._tap_header") const char __tap_Header__[TAP_HEADER_SIZE] = {    \
	        'T', 'F', 'A', 'P', 'M', 'I', 'P', 'S', 0x10, 0, 0, 0};                            \
	TAP_EXTERN_C TAP_SECTION("._tap_program_name")                                             \
	        const char __tap_program_name__[TAP_PROGRAM_NAME_SIZE] = programName;              \
	TAP_EXTERN_C TAP_SECTION("._tap_description")                                              \
	        const char __tap_description__[TAP_DESCRIPTION_SIZE] = description;                \
	TAP_EXTERN_C TAP_SECTION("._tap_etcinfo") const char __tap_etc_str__[TAP_ETCINFO_SIZE] =   \
	        __DATE__;                                                                          \
	TAP_EXTERN_C TAP_SECTION("._tap_author_name")                                              \
	        const char __tap_author_name__[TAP_AUTHOR_NAME_SIZE] = authorName;                 \
	TAP_EXTERN_C TAP_SECTION("._tap_id") const dword __tap_ud__ = (id);                        \
	TAP_EXTERN_C int __TAP_Init_(TapEntryRecord *record)                                       \
	{                                                                                          \
		record->main = TAP_Main;                                                           \
		record->eventHandler = TAP_EventHandler;                                           \
		return 0;                                                                          \
	}                                                                                          \
	TAP_STATIC_ASSERT(1, "")

#endif
