#include "wyvex_private.h"

MessageBoxRecord MessageBox;

void OSDMenuMessageBoxInitialize(const char *title, const char *text)
{
	if (MessageBoxOSDRgn)
		OSDMenuMessageBoxDestroy();
	OSDMenuLoadStdFonts();
	MessageBox.buttonCount = 0;
	MessageBox.currentButton = 0;
	if (title) {
		strncpyUC(MessageBox.title, title, sizeof(MessageBox.title));
		MessageBox.title[sizeof(MessageBox.title) - 1] = '\0';
	}
	if (text) {
		strncpyUC(MessageBox.text, text, sizeof(MessageBox.text));
		MessageBox.text[sizeof(MessageBox.text) - 1] = '\0';
	}
}
