// The run: lays out the disk, starts the plug-in the way the firmware does
// and plays the key steps with idle ticks around them.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "tapsim.h"

namespace fs = std::filesystem;

namespace tapsim
{
namespace
{

// The firmware sends idle ticks all the time; a few between keys let the
// plug-in finish what a key started, and some at the end let it leave.
constexpr int kTicksAfterKey = 3;
constexpr int kTicksAtEnd = 10;

// Why a PNG file could not be written: the folder, or a build without PNG
// support (the cross build has no libpng).
std::string pngFailure(const std::string &path)
{
	FILE *f = std::fopen(path.c_str(), "wb");
	if (!f)
		return std::strerror(errno);
	std::fclose(f);
	std::remove(path.c_str());
	return "this build writes no PNG files";
}

void screenshot(const Options &o, Run *run, const std::string &label)
{
	if (o.pngDir.empty())
		return;
	char name[16];
	std::snprintf(name, sizeof name, "%03d-", run->shots++);
	std::string file = o.pngDir + "/" + name;
	for (char c : label)
		file += std::isalnum((unsigned char)c) ? c : '_';
	file += ".png";
	if (!sim::writeScreenPng(file)) {
		std::fprintf(stderr, "tapsim: cannot write %s: %s\n", file.c_str(),
		             pngFailure(file).c_str());
		run->outputFailed = true;
	}
}

bool deliver(Run *run, uint16_t event, uint32_t param1)
{
	if (sim::exited() || run->mainResult == 0)
		return false;
	sim::sendEvent(event, param1);
	run->events++;
	return true;
}

// Moves the receiver's clock on by whole seconds, across midnight if need be.
void advanceClock(long seconds)
{
	word mjd = 0;
	byte h = 0, m = 0, s = 0;
	TAP_GetTime(&mjd, &h, &m, &s);
	long long t = (long long)mjd * 86400 + h * 3600 + m * 60 + s + seconds;
	int y = 0, mo = 0, d = 0;
	civilFromDays(long(t / 86400) + kMjdEpoch, &y, &mo, &d);
	long rest = long(t % 86400);
	sim::setNow(y, mo, d, int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
}

void play(const Options &o, Run *run)
{
	if (!deliver(run, EVT_IDLE, 0))
		return;
	screenshot(o, run, "start");
	for (const Step &step : o.steps) {
		if (sim::exited())
			return;
		if (step.kind == Step::Key) {
			deliver(run, EVT_KEY, step.code);
			screenshot(o, run, step.label);
			for (int i = 0; i < kTicksAfterKey; i++)
				deliver(run, EVT_IDLE, 0);
		} else if (step.kind == Step::Idle) {
			for (long i = 0; i < step.count && deliver(run, EVT_IDLE, 0); i++)
				;
		} else {
			advanceClock(step.count);
			deliver(run, EVT_IDLE, 0);
		}
	}
	for (int i = 0; i < kTicksAtEnd; i++)
		deliver(run, EVT_IDLE, 0);
}

} // namespace

int run(const Options &o)
{
	std::error_code ec;
	bool madeDisk = false;
	if (!fs::exists(fs::symlink_status(o.disk, ec))) {
		std::string error;
		if (!fs::is_regular_file(o.plugin, ec)) {
			std::fprintf(stderr, "tapsim: %s: no such plug-in file\n",
			             o.plugin.c_str());
			return 2;
		}
		if (!sim::makeDemoDisk(o.disk, o.data, o.plugin, &error)) {
			std::fprintf(stderr, "tapsim: cannot lay out the demo disk: %s\n",
			             error.c_str());
			return 2;
		}
		madeDisk = true;
	} else if (!fs::is_directory(o.disk, ec)) {
		std::fprintf(stderr, "tapsim: --disk %s is not a folder\n", o.disk.c_str());
		return 2;
	}
	if (!o.pngDir.empty()) {
		fs::create_directories(o.pngDir, ec);
		if (!fs::is_directory(o.pngDir, ec)) {
			std::fprintf(stderr, "tapsim: cannot make --png-dir %s\n",
			             o.pngDir.c_str());
			return 2;
		}
	}
	sim::Config cfg = o.cfg;
	cfg.diskRoot = fs::absolute(o.disk, ec).string();
	std::string logPath = cfg.diskRoot + "/ProgramFiles/Settings/Wyvex.log";
	std::uintmax_t logStart = fs::file_size(logPath, ec);
	if (ec)
		logStart = 0;
	sim::reset(cfg);

	Run r;
	std::string error;
	if (!sim::loadPlugin(o.plugin, &r.info, &error)) {
		std::fprintf(stderr, "tapsim: %s\n", error.c_str());
		if (madeDisk)
			fs::remove_all(o.disk, ec);
		return 2;
	}
	r.mainResult = sim::callMain();
	play(o, &r);

	if (!o.png.empty() && !sim::writeScreenPng(o.png)) {
		std::fprintf(stderr, "tapsim: cannot write %s: %s\n", o.png.c_str(),
		             pngFailure(o.png).c_str());
		r.outputFailed = true;
	}
	if (!o.report.empty() && !writeReport(o, r, logLinesFrom(logPath, logStart))) {
		std::fprintf(stderr, "tapsim: cannot write %s\n", o.report.c_str());
		r.outputFailed = true;
	}
	printSummary(r);
	std::fflush(stdout);
	// Like the firmware when a TAP ends, take back what it left behind.
	sim::unloadPlugin();
	sim::reset(cfg);
	return r.outputFailed ? 1 : 0;
}

} // namespace tapsim
