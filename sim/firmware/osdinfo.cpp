// The firmware's OSD region table, indexed by region number: with 65536
// entries every 16-bit region number stays inside it.
#include "firmware.h"

extern "C" {
FwOsdInfo _osdInfo[65536];
}
