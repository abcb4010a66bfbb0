/* The header records the firmware reads before it loads the plug-in, and the
 * start-up call that hands it the two entry points. */
#include "chronavel.h"
#include "tapheader.h"

TAP_PLUGIN_HEADER(PROGRAM_NAME, PROGRAM_DESCRIPTION, "The Chronavel developers", 0x8E0A4D53);
