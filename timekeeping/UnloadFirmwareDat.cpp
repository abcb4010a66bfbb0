#include "wyvex_private.h"

/* The system type was learnt from the image and goes with it. */
void UnloadFirmwareDat(void)
{
	if (FirmwareDatImage)
		TAP_MemFree(FirmwareDatImage);
	FirmwareDatImage = NULL;
	FirmwareDatLength = 0;
	FirmwareDatReadOk = 0;
	KnownSystemType = 0;
}
