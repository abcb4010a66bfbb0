/*
 * Starts a new menu in the current level's record: settings, fonts, texts and the first item
 * slots. It has to run before items or buttons are added, since it clears both counts.
 */
#include <string.h>

#include "wyvex_private.h"

MenuRecord Menu[MENU_LEVELS];
int32_t CurrentMenuLevel = 0;

// A null source gives an empty text. A source of size or more characters is cut to size - 1, where
// strncpy alone would leave no terminator.
static void copyText(char *target, const char *source, size_t size)
{
	target[0] = '\0';
	if (source)
		strncpy(target, source, size);
	target[size - 1] = '\0';
}

void OSDMenuInitialize(int hasValueColumn, int numberedItems, int wrapAround, const char *title,
                       const char *subtitle)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	int i;

	memset(menu, 0, sizeof(*menu));
	// Lines are numbered 1 to 3 and index the array directly, hence four entries.
	for (i = 0; i < 4; i++)
		menu->buttonLineX[i] = OSD_BUTTONS_X;

	// OSDMenuUpdate creates the region again at the next drawing.
	if (OSDRgn) {
		TAP_Osd_Delete(OSDRgn);
		OSDRgn = 0;
	}
	OSDMenuLoadStdFonts();

	menu->hasValueColumn = hasValueColumn;
	menu->numberedItems = numberedItems;
	menu->wrapAround = wrapAround;
	menu->valueColumnX = 350;
	menu->hasValueArrows = 0;

	/* Without the first slots the record keeps a null array and a capacity of
	 * 0; OSDMenuItemAdd then refuses every item instead of writing through it. */
	menu->items = (MenuItem *)TAP_MemAlloc(MENU_ITEM_STEP * sizeof(MenuItem));
	if (menu->items) {
		memset(menu->items, 0, MENU_ITEM_STEP * sizeof(MenuItem));
		menu->itemCapacity = MENU_ITEM_STEP;
	}

	menu->titleFont = &OSDMenuFont_20;
	menu->subtitleFont = &OSDMenuFont_16;
	menu->numberFont = &OSDMenuFont_14;
	menu->nameFont = &OSDMenuFont_14;
	menu->valueFont = &OSDMenuFont_14;
	menu->buttonFont = &OSDMenuFont_12;

	copyText(menu->title, title, sizeof(menu->title));
	copyText(menu->subtitle, subtitle, sizeof(menu->subtitle));
}
