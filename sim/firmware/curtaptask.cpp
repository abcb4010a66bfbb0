// The index of the running TAP in the table of running TAPs.
#include "firmware.h"

extern "C" {
dword _curTapTask = 2;
}
