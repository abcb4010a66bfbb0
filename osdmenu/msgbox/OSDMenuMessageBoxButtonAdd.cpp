#include <string.h>

#include "wyvex_private.h"

void OSDMenuMessageBoxButtonAdd(const char *label)
{
	char *slot;

	if (!label || MessageBox.buttonCount >= MESSAGEBOX_BUTTONS)
		return;
	slot = MessageBox.buttonText[MessageBox.buttonCount];
	strncpy(slot, label, sizeof(MessageBox.buttonText[0]));
	slot[sizeof(MessageBox.buttonText[0]) - 1] = '\0';
	MessageBox.buttonCount++;
}
