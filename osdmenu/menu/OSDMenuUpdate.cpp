#include <string.h>

#include "wyvex_private.h"

word OSDRgn = 0;
OSDPaintedMenu OSDMenuPainted;

/* The fonts of a menu record, in the order of its fields. */
static FontRecord *menuFont(const MenuRecord *menu, int i)
{
	FontRecord *const fonts[OSD_MENU_FONTS] = {menu->titleFont,  menu->subtitleFont,
	                                           menu->numberFont, menu->nameFont,
	                                           menu->valueFont,  menu->buttonFont};

	return fonts[i];
}

static void noteFont(OSDPaintedFont *painted, const FontRecord *font)
{
	/* Compared whole, padding included. */
	memset(painted, 0, sizeof(*painted));
	painted->font = font;
	painted->file = font ? font->fileHandle : 0;
	painted->fontDefs = font ? font->fontDefs : 0;
	painted->glyphCount = font ? font->glyphCount : 0;
}

/* Rows can be drawn one by one when nothing else reaches into the list's
 * rows: the texts drawn stayed in their parts (each row's in its band, the
 * title and subtitle above the list), the arrows and texts of a row keep to
 * the list's columns (the value column not left of the numbers nor its
 * arrow into the scroll bar) and the buttons lie below the list. */
static int rowsApart(const MenuRecord *menu)
{
	int i;

	if (OSDMenuPainted.overlap)
		return 0;
	if (menu->hasValueColumn && (menu->valueColumnX < OSD_VALUE_COLUMN_MIN ||
	                             menu->valueColumnX > OSD_VALUE_COLUMN_MAX))
		return 0;
	for (i = 0; i < menu->buttonCount && i < MENU_BUTTONS; i++)
		if (menu->buttons[i].y < OSD_LIST_BOTTOM)
			return 0;
	return 1;
}

static void noteFrame(const MenuRecord *menu)
{
	OSDPaintedMenu *p = &OSDMenuPainted;
	int i;

	memcpy(&p->frame, menu, sizeof(p->frame));
	for (i = 0; i < OSD_MENU_FONTS; i++)
		noteFont(&p->fonts[i], menuFont(menu, i));
	p->rowsApart = rowsApart(menu);
	p->fontLoads = FMUC_FontLoads;
}

/* A knob of a cursor outside the items leaves the bar, over the
 * background. */
static int knobOnBar(int knob)
{
	return knob == 0 || (knob >= OSD_SCROLLBAR_Y &&
	                     knob <= OSD_SCROLLBAR_Y + OSD_SCROLLBAR_HEIGHT - OSD_KNOB_HEIGHT);
}

static int fontChanged(const OSDPaintedFont *painted, const FontRecord *font)
{
	OSDPaintedFont now;

	noteFont(&now, font);
	return memcmp(&now, painted, sizeof(now)) != 0;
}

/* Whether the region may hold anything but the menu as last painted, a knob
 * lies off its bar, or a part drawn over the whole region changed: title,
 * subtitle, the options that place the rows, the buttons, a font or what it
 * holds. */
static int frameChanged(const MenuRecord *menu)
{
	const OSDPaintedMenu *p = &OSDMenuPainted;
	const MenuRecord *f = &p->frame;
	int i;

	if (!p->valid || !p->rowsApart || OSDMenuLastCursor != 0 || OSDMenuPaintCallback)
		return 1;
	if (!knobOnBar(p->knob) || !knobOnBar(OSDScrollKnob()))
		return 1;
	if (strncmp(menu->title, f->title, sizeof(f->title)) ||
	    strncmp(menu->subtitle, f->subtitle, sizeof(f->subtitle)))
		return 1;
	if (menu->hasValueColumn != f->hasValueColumn || menu->valueColumnX != f->valueColumnX ||
	    menu->numberedItems != f->numberedItems || menu->buttonCount != f->buttonCount)
		return 1;
	for (i = 0; i < menu->buttonCount && i < MENU_BUTTONS; i++)
		if (memcmp(&menu->buttons[i], &f->buttons[i], sizeof(MenuButton)))
			return 1;
	/* A font loaded again into its record may have its old addresses. */
	if (p->fontLoads != FMUC_FontLoads)
		return 1;
	for (i = 0; i < OSD_MENU_FONTS; i++)
		if (fontChanged(&p->fonts[i], menuFont(menu, i)))
			return 1;
	return 0;
}

static void paintWhole(const MenuRecord *menu)
{
	OSDMenuPainted.overlap = 0;
	OSDDrawBackground();
	OSDDrawTitle();
	OSDDrawButtons();
	OSDDrawScrollBar();
	OSDDrawList();
	/* After the drawing: a font may read its tables when first drawn. */
	noteFrame(menu);
}

int OSDMenuUpdate(int noSync)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	dword failures = FMUC_DrawFailures;

	if (!OSDRgn) {
		OSDRgn = TAP_Osd_Create(0, 0, OSD_SCREEN_WIDTH, OSD_SCREEN_HEIGHT, 0, 0);
		TAP_ExitNormal();
		OSDMenuInvalidate();
	}
	/* The window only moves the rows: the parts above them do not depend
	 * on it. */
	OSDCalcIndices();
	OSDMenuPainted.overlap = 0;
	if (frameChanged(menu)) {
		paintWhole(menu);
	} else {
		OSDRepaintList();
		/* A new text reached into the next row: drawn in full, the
		 * rows below cover what it reached. */
		if (OSDMenuPainted.overlap)
			paintWhole(menu);
	}
	/* A text left out for want of memory or a file read is drawn again
	 * only by a paint of every part. */
	OSDMenuPainted.valid = FMUC_DrawFailures == failures;

	/* The paint is complete: the region holds the whole menu. The
	 * plug-in's own drawing goes over it, blended over what lies beneath,
	 * so that every paint with a callback is whole, and so is the next one
	 * (the callback may be gone by then). */
	if (OSDMenuPaintCallback) {
		OSDMenuPaintCallback(OSDRgn);
		OSDMenuInvalidate();
	}
	if (!noSync)
		TAP_Osd_Sync();
	return 1;
}
