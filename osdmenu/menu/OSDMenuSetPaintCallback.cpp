#include "wyvex_private.h"

OSDMenuPaintFn OSDMenuPaintCallback = 0;

void OSDMenuSetPaintCallback(OSDMenuPaintFn callback)
{
	OSDMenuPaintCallback = callback;
}
