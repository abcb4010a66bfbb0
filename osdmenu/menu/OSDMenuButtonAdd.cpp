/*
 * Appends a button to one of three lines, to the right of those already there.
 */
#include <string.h>

#include "wyvex_private.h"

void OSDMenuButtonAdd(int line, int iconNumber, const char *text)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	const TapImage *image = OSDMenuGetIconPointer(iconNumber);
	MenuButton *button;

	if (line < 1 || line > 3 || !image || !text)
		return;
	/* The record holds MENU_BUTTONS buttons; further ones are ignored. */
	if (menu->buttonCount < 0 || menu->buttonCount >= MENU_BUTTONS)
		return;

	button = &menu->buttons[menu->buttonCount];
	// buttonLineX holds the next free x of each line.
	button->x = menu->buttonLineX[line];
	button->y = OSD_BUTTON_LINE_Y + OSD_BUTTON_LINE_STEP * (line - 1);
	button->icon = image;
	strncpy(button->text, text, sizeof(button->text));
	button->text[sizeof(button->text) - 1] = '\0';
	menu->buttonCount++;
	// Size 12 matches the button font set by OSDMenuInitialize. A 30 wide icon with a 50 wide text
	// moves the next button by 80 plus the gap.
	menu->buttonLineX[line] += image->width + OSDMenuGetW(text, 12) + OSD_BUTTON_GAP;
}
