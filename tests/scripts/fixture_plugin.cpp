/* A minimal plug-in linked the release way, for testing the release check: with no FAULT_
 * define it passes the check; each FAULT_ define breaks exactly one rule. */
#include "tap.h"

#define TAP_SECTION(name) __attribute__((section(name), used, aligned(4)))

#ifdef FAULT_HEADER_BYTE
#define HEADER_VALUE 0x11
#else
#define HEADER_VALUE 0x10
#endif

#ifdef FAULT_SECTION
#define DESCRIPTION_SECTION ".rodata.description"
#else
#define DESCRIPTION_SECTION "._tap_description"
#endif

extern "C" const char __tap_Header__[32] TAP_SECTION("._tap_header") = {
        'T', 'F', 'A', 'P', 'M', 'I', 'P', 'S', HEADER_VALUE, 0, 0, 0};
extern "C" const char
        __tap_program_name__[64] TAP_SECTION("._tap_program_name") = "Chronavel v0.05";
extern "C" const char
        __tap_description__[128] TAP_SECTION(DESCRIPTION_SECTION) = "Configure DST.INI";
extern "C" const char __tap_etc_str__[64] TAP_SECTION("._tap_etcinfo") = __DATE__;
extern "C" const char __tap_author_name__[64] TAP_SECTION("._tap_author_name") = "Checker";
extern "C" const dword __tap_ud__ TAP_SECTION("._tap_id") = 0x12345678;

#ifdef FAULT_CONSTRUCTOR
/* Work before TAP_Main: a global with a dynamic initialiser. */
static int startValue(void)
{
	return TAP_GetSystemId();
}
int StartValue = startValue();
#endif

#ifdef FAULT_RUNTIME
/* The C++ runtime's allocator instead of the host's. */
int *Block;
#endif

#ifdef FAULT_HOST_OPERATION
/* A host operation some firmware has, linked instead of looked up. */
extern "C" int (*TAP_Hdd_Rename)(const char *oldName, const char *newName);
#endif

extern "C" int TAP_Main(void)
{
#ifdef FAULT_HOST_OPERATION
	TAP_Hdd_Rename("a", "b");
#endif
#ifdef FAULT_RUNTIME
	Block = new int[4];
#endif
	return 1;
}

extern "C" dword TAP_EventHandler(word event, dword param1, dword param2)
{
	return param1;
}

extern "C" int __TAP_Init_(TapEntryRecord *record)
{
	record->main = TAP_Main;
	record->eventHandler = TAP_EventHandler;
	return 0;
}
