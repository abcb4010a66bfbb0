/*
 * Console text buffer that log entries and allocation warnings both overwrite.
 */
#include "wyvex_private.h"

char puffer[1024];
