/* Chronavel entry points and the event state machine. */
#include "chronavel.h"

int32_t State = 0;

extern "C" int TAP_Main(void)
{
	return 1;
}

extern "C" dword TAP_EventHandler(word event, dword param1, dword param2)
{
	return param1;
}
