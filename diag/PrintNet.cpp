#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "wyvex_private.h"

#define CONSOLE_DEVICES 20

/* "/dev/pts/N" for N below 100, into a buffer of at least 12 bytes. */
static void DeviceName(char *name, int number)
{
	char *p;

	strcpy(name, "/dev/pts/");
	p = name + strlen(name);
	if (number >= 10)
		*p++ = (char)('0' + number / 10);
	*p++ = (char)('0' + number % 10);
	*p = '\0';
}

/* The console is the first pseudo-terminal that opens; the text goes out with
 * its terminating NUL. */
void PrintNet(const char *text)
{
	char name[16];
	int fd, n;

	if (!text)
		return;
	for (n = 0; n < CONSOLE_DEVICES; n++) {
		DeviceName(name, n);
		fd = open(name, O_RDWR);
		if (fd < 0)
			continue;
		write(fd, text, strlen(text) + 1);
		close(fd);
		return;
	}
}
