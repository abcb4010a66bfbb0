// tapsim: the simulated receiver as a program. It lays out (or reuses) a
// disk, starts a plug-in the way the firmware does, presses remote keys with
// idle ticks around them, and reports what the plug-in did.
#include <cstdio>

#include "tapsim.h"

int main(int argc, char **argv)
{
	tapsim::Options o;
	try {
		o = tapsim::parseArgs(argc, argv);
	} catch (const tapsim::UsageError &e) {
		std::fprintf(stderr, "tapsim: %s\nTry 'tapsim --help'.\n", e.message.c_str());
		return 2;
	}
	return tapsim::run(o);
}
