#include "wyvex.h"

void OSDMenuInvalidate(void)
{
	OSDMenuPainted.valid = 0;
}
