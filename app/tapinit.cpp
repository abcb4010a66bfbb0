/* The header records the firmware reads before it loads the plug-in, and the
 * start-up call that hands it the two entry points. Each record is a read-only
 * global of fixed size in a section of its own; the bytes after the text are
 * zero. */
#include "chronavel.h"

#define TAP_SECTION(name) __attribute__((section(name), used, aligned(4)))

extern "C" TAP_SECTION("._tap_header") const
        char __tap_Header__[32] = {'T', 'F', 'A', 'P', 'M', 'I', 'P', 'S', 0x10, 0, 0, 0};
extern "C" TAP_SECTION("._tap_program_name") const char __tap_program_name__[64] = PROGRAM_NAME;
extern "C" TAP_SECTION("._tap_description") const
        char __tap_description__[128] = PROGRAM_DESCRIPTION;
extern "C" TAP_SECTION("._tap_etcinfo") const char __tap_etc_str__[64] = __DATE__;
extern "C" TAP_SECTION("._tap_author_name") const
        char __tap_author_name__[64] = "The Chronavel developers";
extern "C" TAP_SECTION("._tap_id") const dword __tap_ud__ = 0x8E0A4D53;

extern "C" int __TAP_Init_(TapEntryRecord *record)
{
	record->main = TAP_Main;
	record->eventHandler = TAP_EventHandler;
	return 0;
}
