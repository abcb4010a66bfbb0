// tapsim's parts: the command line (options.cpp), the contained run in a
// child process (contain.cpp), the golden screenshots (golden.cpp), the
// report (report.cpp) and run.cpp, which ties them together for main.cpp.
// The run loop, the models and the key map are the simulator's core (sim/core/).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core.h"
#include "sim.h"

namespace tapsim
{

// The report and its parts: JSON objects that keep their members in the
// order they were added.
using Json = nlohmann::ordered_json;

// Exit codes, for scripts and CI; --help and README list them.
enum ExitCode {
	kExitOk = 0,
	kExitOutput = 1, // an output file could not be written during the run
	kExitUsage = 2,  // bad usage or input
	kExitCrash = 3,
	kExitPowerCut = 4,
	kExitHang = 5,
	kExitLeak = 6,   // --fail-on-leak: blocks still held after TAP_Exit
	kExitNoExit = 7, // --expect-exit: the plug-in did not exit
	kExitGolden = 8, // --compare: a shot differs from its golden picture
};

// The host file calls --fail names, in the order of its help.
constexpr int kFileOpKinds = 9;
extern const char *const kFileOpNames[kFileOpKinds];
extern const sim::FileOp kFileOps[kFileOpKinds];
// Where op is in those two tables.
int fileOpIndex(sim::FileOp op);

struct FileFault {
	sim::FileOp op;
	int nth;
};

struct Options {
	std::string plugin, disk, data, png, pngDir, report, compare;
	sim::Config cfg;
	std::vector<Step> steps;
	long timeoutMs = kCallBoundMs;
	bool console = false, failOnLeak = false, expectExit = false, updateGolden = false;
	bool window = false, nowGiven = false, diskGiven = false;
	int scale = 0; // 0: the largest that fits the desktop
	std::string record;
	std::string diskFrom;             // --disk-from: the disk starts as a copy of this folder
	std::vector<std::string> install; // --install: files put on the disk before the run
	int tolerance = 0;
	int failAlloc = 0;
	std::vector<FileFault> failFile;
	int powerCut = 0; // --power-cut: the host file call the power goes at
};

struct UsageError {
	std::string message;
};

// The command line; throws UsageError, prints --help or --list-models and
// exits itself.
Options parseArgs(int argc, char **argv);

// The options a replay of this run needs to reach the same screens, as a
// command line ("--now \"2025-06-01 12:00:00\" --model 0x5A01 ..."), with
// the disk (--disk-from) and the --record file as the --script to play.
std::string replayCommand(const Options &o);
// Where --record keeps the disk as it was when the session began.
std::string recordedDisk(const std::string &record);

// ---- The window -----------------------------------------------------------
// False in a tapsim built without SDL2: --window is refused.
bool windowBuilt();
// Before the run starts its process: the record of the last frame, which
// that process shares with tapsim.
void windowPrepare(const Options &o);
// In the run's process, before the plug-in is loaded: false with the reason
// when no window can open.
bool windowOpen(const Options &o, const sim::Config &cfg, std::string *error);
// Once it is loaded: the window feeds the loop (the steps of the command line
// first, then the keys pressed in it) and shows every frame.
void windowAttach(const sim::PluginInfo &info, PlayHooks *hooks);
// After the loop: the "plug-in ended" frame, the recording, and the window closed.
void windowFinish(const Played &played);
// After a run whose plug-in crashed or hung: the last frame with what
// happened, until the user ends tapsim (false) or asks with F5 to start the
// plug-in file anew on the same disk (true).
bool windowShowFault(const Options &o, const std::vector<std::string> &lines);

// ---- The contained run ----------------------------------------------------
// A crash or hang of the plug-in, where it happened.
struct Fault {
	bool happened = false;
	int signal = 0;
	long event = 0;
	std::string call, key;
	std::vector<std::string> backtrace;
	// Each frame's source file and line ("" where unknown), which ends its
	// backtrace line.
	std::vector<std::string> sources;
};
struct Line {
	long event;
	std::string text;
};
struct Shot {
	std::string file;
	long event;
	bool osdEmpty;
};
struct Outcome {
	bool loaded = false;
	std::string loadError;
	sim::PluginInfo info;
	int mainResult = 0;
	long events = 0;
	std::vector<Line> console;
	std::vector<Shot> shots;
	std::vector<std::string> outputErrors;
	// The final state, from a run that got to its end.
	bool finished = false, exited = false, osdEmpty = false;
	long heldBlocks = 0, heldBytes = 0, peakBytes = 0, regionsLeft = 0, exitCalls = 0;
	int powerCut = 0; // the host file call the power went at, 0 when it did not
	std::vector<std::string> keysUnplayed;
	Json fields = Json::object(); // the report's fields the run's process adds
	Fault crashed, hung;
	std::string lostHow; // the run's process ended without a word: how
};
// Runs the plug-in in a process of its own that its crash or hang cannot take
// the report with it; cfg is the receiver, reset in that process.
Outcome runContained(const Options &o, const sim::Config &cfg, const std::string &logPath,
                     std::uintmax_t logStart);

// "SIGSEGV (Segmentation fault)"
std::string signalText(int signal);
// The name of the function at offset in an ELF file, from its symbol table.
std::string symbolInFile(const std::string &file, uint64_t offset);
// The source file and line ("dir/file.cpp:27") of each offset in an ELF file,
// from its debug information; "" for an offset it has none for.
std::vector<std::string> sourceLines(const std::string &file, const std::vector<uint64_t> &offsets);
// The plug-in's globals that Chronavel keeps its rule in.
Json jsonGlobals();

// ---- Golden screenshots -----------------------------------------------------
struct GoldenResult {
	bool used = false;
	int compared = 0, updated = 0;
	std::vector<std::string> failures; // one line each, for stderr
	Json json;                         // the report's "golden" object
};
// Compares (or with --update-golden writes) the shots and the --png picture.
GoldenResult golden(const Options &o, const Outcome &out);

// ---- The report -------------------------------------------------------------
// A string as the report writes it: a byte that is not part of valid UTF-8
// (the plug-in's 8-bit texts) is the Latin-1 character.
std::string json(const std::string &s);
// The report of a run as one object, in the order of its documented fields.
Json report(const Outcome &out, const GoldenResult &gold, const std::vector<std::string> &log,
            int exitCode);
// The report's text: its fields one to a line, the lists of lines and
// records one item to a line.
std::string reportText(const Json &report);
// Lines of the log file after offset (the whole file if it got shorter).
std::vector<std::string> logLinesFrom(const std::string &path, std::uintmax_t offset);
bool writeReport(const Options &o, const Outcome &out, const GoldenResult &gold,
                 const std::vector<std::string> &log, int exitCode);
void printSummary(const Outcome &out, const GoldenResult &gold, int exitCode);

// Sets up the disk, runs the plug-in and writes the outputs; the exit code.
int run(const Options &o);

} // namespace tapsim
