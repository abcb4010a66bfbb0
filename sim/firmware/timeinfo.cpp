// The firmware's time-setting block, reached through a pointer variable.
#include "firmware.h"

namespace
{
byte timeBlock[8];
}

extern "C" {
byte *_timeInfo = timeBlock;
}
