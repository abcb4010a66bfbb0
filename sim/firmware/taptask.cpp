// The firmware's table of running TAPs.
#include "firmware.h"

extern "C" {
FwTapTask _tapTask[8];
}
