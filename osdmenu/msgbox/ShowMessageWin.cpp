#include "wyvex_private.h"

void ShowMessageWin(const char *title, const char *line1, const char *line2, dword delay)
{
	const char *lines[4];

	lines[0] = title;
	lines[1] = line1;
	lines[2] = line2;
	lines[3] = 0;
	ShowMessageWindow(lines, 0xFF9C9C9C, 0xFFFFFF52, 0xFFE6FFE6, 0xFF192952, delay);
}
