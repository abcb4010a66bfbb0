/*
 * Shared scratch text: the console log line and the allocation warning overwrite each other here.
 */
#include "wyvex.h"

char puffer[1024];
