// tapsim's parts: the command line (options.cpp), the run of the plug-in
// (run.cpp), the report (report.cpp) and main.cpp, which ties them together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim.h"

namespace tapsim
{

struct Step {
	enum Kind { Key, Idle, Wait } kind = Key;
	uint32_t code = 0;
	long count = 0;
	std::string label;
};

struct Options {
	std::string plugin, disk, data, png, pngDir, report;
	sim::Config cfg;
	std::vector<Step> steps;
};

struct UsageError {
	std::string message;
};

// The command line; throws UsageError, prints --help and exits itself.
Options parseArgs(int argc, char **argv);

// Calendar arithmetic of the receiver's clock.
long daysFromCivil(long y, long m, long d);
void civilFromDays(long z, int *y, int *m, int *d);
extern const long kMjdEpoch;

struct Run {
	sim::PluginInfo info;
	int mainResult = 0;
	long events = 0;
	int shots = 0;
	bool outputFailed = false;
};

// Lines of the log file after offset (the whole file if it got shorter).
std::vector<std::string> logLinesFrom(const std::string &path, std::uintmax_t offset);
bool writeReport(const Options &o, const Run &run, const std::vector<std::string> &log);
void printSummary(const Run &run);

// Sets up the disk, runs the plug-in and writes the outputs; the exit code.
int run(const Options &o);

} // namespace tapsim
