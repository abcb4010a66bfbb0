// The run: checks every input and output before anything starts, lays out
// the disk, runs the plug-in contained, compares the shots and writes the
// outputs; the exit code says what became of it.
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>

#include "tapsim.h"

namespace fs = std::filesystem;

namespace tapsim
{
namespace
{

// Carries a refusal from any depth of the checks up to run(), which prints the message and returns
// kExitUsage.
struct Refused {
	std::string message;
};

[[noreturn]] void refuse(const std::string &message)
{
	throw Refused{message};
}

// A file tapsim will write: its folder must be there (or, with makeFolder,
// be made, as --disk and --png-dir make theirs) and writable, and the name
// must not be a folder.
void checkOutputFile(const char *option, const std::string &path, bool makeFolder = false)
{
	std::error_code ec;
	if (fs::is_directory(path, ec))
		refuse(std::string(option) + " " + path + ": is a folder");
	fs::path dir = fs::path(path).parent_path();
	if (dir.empty())
		dir = ".";
	if (makeFolder && !fs::exists(dir, ec)) {
		fs::create_directories(dir, ec);
		if (ec)
			refuse(std::string(option) + " " + path + ": cannot make the folder " +
			       dir.string() + ": " + ec.message());
	}
	if (!fs::is_directory(dir, ec))
		refuse(std::string(option) + " " + path + ": no folder " + dir.string());
	if (access(dir.c_str(), W_OK) != 0 || (fs::exists(path, ec) && access(path.c_str(), W_OK)))
		refuse(std::string(option) + " " + path + ": " + std::strerror(errno));
}

// Makes missing parent folders as well. Success is judged by whether the folder is there
// afterwards, since create_directories also returns false when it existed already.
void checkOutputDir(const char *option, const std::string &dir)
{
	std::error_code ec;
	fs::create_directories(dir, ec);
	if (!fs::is_directory(dir, ec))
		refuse(std::string(option) + " " + dir + ": cannot make the folder" +
		       (ec ? ": " + ec.message() : ""));
	if (access(dir.c_str(), W_OK) != 0)
		refuse(std::string(option) + " " + dir + ": " + std::strerror(errno));
}

// Shots of an earlier run would pass for shots of this one.
void removeOldShots(const std::string &dir)
{
	// The whole name must match: "003-menu.png" and "003-menu.diff.png" are removed, while
	// "menu.png" stays. A change to how shots are named has to be made here too.
	static const std::regex shot("[0-9]{3}-[A-Za-z0-9_]*(\\.diff)?\\.png");
	std::error_code ec;
	// The names are collected first and removed afterwards, so the folder does not change while it
	// is being iterated.
	std::vector<fs::path> old;
	for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
		if (it->is_regular_file() && std::regex_match(it->path().filename().string(), shot))
			old.push_back(it->path());
	for (const fs::path &p : old)
		if (!fs::remove(p, ec))
			refuse("--png-dir " + dir + ": cannot remove the earlier shot " +
			       p.string());
}

void checkData(const std::string &data)
{
	std::error_code ec;
	if (!fs::is_directory(data, ec))
		refuse("--data " + data + ": no such folder");
	// Gathers all missing files before refusing, so that one message names the whole list.
	std::string missing;
	for (const char *f : {"DST.ini", "Chronavel.lng", "FirmwareTMS.dat"})
		if (!fs::is_regular_file(fs::path(data) / f, ec))
			missing += std::string(" ") + f;
	for (const char *size : {"10", "12", "14", "16", "18", "20", "20B"}) {
		std::string font = std::string("fonts/Calibri_") + size + ".ufnt";
		if (!fs::is_regular_file(fs::path(data) / font, ec))
			missing += " " + font;
	}
	if (!missing.empty())
		refuse("--data " + data + ": missing" + missing);
}

// Where --install puts a file on the receiver's disk.
fs::path installFolder(const fs::path &file)
{
	std::string ext = file.extension().string();
	for (char &c : ext)
		c = char(std::tolower((unsigned char)c));
	if (ext == ".ufnt")
		return "ProgramFiles/Settings/Fonts";
	if (ext == ".tap")
		return "ProgramFiles";
	return "ProgramFiles/Settings";
}

void checkInstall(const std::vector<std::string> &files)
{
	std::error_code ec;
	for (const std::string &f : files)
		if (!fs::is_regular_file(f, ec))
			refuse("--install " + f + ": no such file");
}

// The plug-in's own files, on a new disk and an existing one alike, so that
// every run finds what the receiver would.
void installFiles(const std::vector<std::string> &files, const std::string &disk)
{
	for (const std::string &f : files) {
		std::error_code ec;
		fs::path dir = fs::path(disk) / installFolder(f);
		fs::create_directories(dir, ec);
		fs::copy_file(f, dir / fs::path(f).filename(), fs::copy_options::overwrite_existing,
		              ec);
		if (ec)
			refuse("--install " + f + ": cannot copy it to " + dir.string() + ": " +
			       ec.message());
	}
}

// Key names stand for keys of the receiver's remote control: on a model with
// another remote they send that remote's codes.
std::vector<Step> stepsForRemote(const Options &o, const std::string &disk)
{
	std::vector<Model> models;
	std::vector<std::string> notes;
	modelsOnDisk(disk, &models, &notes);
	uint32_t remote = remoteTypeOf(models, o.cfg.model);
	for (const std::string &n : notes)
		std::fprintf(stderr, "tapsim: %s; key names send the codes of remote type %u\n",
		             n.c_str(), unsigned(remote));
	std::vector<Step> steps = o.steps;
	for (Step &s : steps)
		if (s.kind == Step::Key && s.named)
			s.code = codeOnRemote(s.code, remote);
	return steps;
}

// The order of the tests is the precedence: a run that crashed and also has golden failures
// returns kExitCrash. faultLines and tellStderr likewise put a crash before a hang.
int exitCodeOf(const Options &o, const Outcome &out, const GoldenResult &gold)
{
	if (out.crashed.happened)
		return kExitCrash;
	if (out.hung.happened)
		return kExitHang;
	if (out.powerCut)
		return kExitPowerCut;
	if (!out.outputErrors.empty())
		return kExitOutput;
	if (!gold.failures.empty())
		return kExitGolden;
	// Memory still held by a plug-in that has not exited is in use, not leaked, so it does not
	// fail the run.
	if (o.failOnLeak && out.exited && out.heldBlocks > 0)
		return kExitLeak;
	// Exactly one call is expected: none fails, and so does a second one.
	if (o.expectExit && out.exitCalls != 1)
		return kExitNoExit;
	return kExitOk;
}

void tellStderr(const Options &o, const Outcome &out, const GoldenResult &gold)
{
	if (out.crashed.happened) {
		const Fault &c = out.crashed;
		std::fprintf(stderr, "tapsim: the plug-in crashed: %s in %s, event %ld%s\n",
		             c.signal ? signalText(c.signal).c_str() : out.lostHow.c_str(),
		             c.call.c_str(), c.event,
		             c.key.empty() ? "" : (", key " + c.key).c_str());
		for (const std::string &f : c.backtrace)
			std::fprintf(stderr, "    at %s\n", f.c_str());
	}
	if (out.hung.happened) {
		const Fault &h = out.hung;
		std::fprintf(stderr,
		             "tapsim: the plug-in hung: %s, event %ld%s, ran longer than %ld ms\n",
		             h.call.c_str(), h.event,
		             h.key.empty() ? "" : (", key " + h.key).c_str(), o.timeoutMs);
		for (const std::string &f : h.backtrace)
			std::fprintf(stderr, "    at %s\n", f.c_str());
	}
	if (out.exitCalls > 1)
		std::fprintf(stderr, "tapsim: the plug-in called TAP_Exit %ld times\n",
		             out.exitCalls);
	for (const std::string &e : out.outputErrors)
		std::fprintf(stderr, "tapsim: %s\n", e.c_str());
	if (!out.keysUnplayed.empty()) {
		std::string keys;
		for (const std::string &k : out.keysUnplayed)
			keys += " " + k;
		std::fprintf(stderr, "tapsim: the plug-in %s; keys not played:%s\n",
		             out.finished ? "exited" : "stopped", keys.c_str());
	}
	// A plug-in that called TAP_Exit has closed its screen as it should.
	if (out.finished && out.osdEmpty && !out.exited && !out.shots.empty())
		std::fprintf(stderr, "tapsim: the OSD was empty at the end: %s shows no region\n",
		             out.shots.back().file.c_str());
	for (const std::string &f : gold.failures)
		std::fprintf(stderr, "tapsim: golden: %s\n", f.c_str());
}

// What the window shows of a crash, hang or power cut: the first lines of
// the report.
std::vector<std::string> faultLines(const Options &o, const Outcome &out)
{
	FaultText t;
	if (!out.crashed.happened && !out.hung.happened) {
		t.kind = FaultText::PowerCut;
		t.powerCut = out.powerCut;
		t.event = out.events;
		return faultLines(t);
	}
	const Fault &f = out.crashed.happened ? out.crashed : out.hung;
	t.kind = out.crashed.happened ? FaultText::Crash : FaultText::Hang;
	t.what = out.crashed.happened ? (f.signal ? signalText(f.signal) : out.lostHow)
	                              : "ran longer than " + std::to_string(o.timeoutMs) + " ms";
	t.call = f.call;
	t.event = f.event;
	t.key = f.key;
	t.frames = f.backtrace;
	t.sources = f.sources;
	return faultLines(t);
}

// A disk that is a copy of another: --disk-from, and the disk a --record
// session began with. An existing copy is replaced only when it is a disk.
void copyDisk(const std::string &from, const std::string &to, const char *option)
{
	std::error_code ec;
	if (fs::exists(fs::symlink_status(to, ec))) {
		if (!fs::is_directory(fs::path(to) / "ProgramFiles", ec))
			refuse(std::string(option) + ": " + to +
			       " already exists and is not a receiver's disk");
		fs::remove_all(to, ec);
		if (ec)
			refuse(std::string(option) + ": cannot replace " + to + ": " +
			       ec.message());
	}
	fs::copy(from, to, fs::copy_options::recursive, ec);
	if (ec)
		refuse(std::string(option) + ": cannot copy " + from + " to " + to + ": " +
		       ec.message());
}

// The disk of a --disk-from run: in --disk when given (a new folder, so that
// nothing of the user's is overwritten), else in a temporary folder.
std::string diskFrom(const Options &o, std::string *temporary)
{
	std::error_code ec;
	if (!fs::is_directory(fs::path(o.diskFrom) / "ProgramFiles", ec))
		refuse("--disk-from " + o.diskFrom + ": not a receiver's disk (no ProgramFiles)");
	std::string disk = o.disk;
	if (o.diskGiven) {
		if (fs::exists(fs::symlink_status(o.disk, ec)))
			refuse("--disk-from: --disk " + o.disk +
			       " already exists; the copy is made in a new folder");
	} else {
		char dir[] = "/tmp/tapsim-disk-XXXXXX";
		if (!mkdtemp(dir))
			refuse(std::string("--disk-from: cannot make a temporary folder: ") +
			       std::strerror(errno));
		*temporary = dir;
		disk = *temporary + "/disk";
	}
	copyDisk(o.diskFrom, disk, "--disk-from");
	return disk;
}

int runChecked(const Options &given, std::string *temporary)
{
	Options o = given;
	std::error_code ec;
	if (!o.data.empty())
		checkData(o.data);
	checkInstall(o.install);
	if (!o.png.empty())
		checkOutputFile("--png", o.png);
	if (!o.report.empty())
		checkOutputFile("--report", o.report, true);
	if (!o.record.empty())
		checkOutputFile("--record", o.record);
	if (!o.pngDir.empty())
		checkOutputDir("--png-dir", o.pngDir);
	if (o.updateGolden)
		checkOutputDir("--compare", o.compare);
	else if (!o.compare.empty() && !fs::is_directory(o.compare, ec))
		refuse("--compare " + o.compare +
		       ": no such folder (--update-golden makes it from this run)");

	if (!o.diskFrom.empty())
		o.disk = diskFrom(o, temporary);
	bool madeDisk = false;
	if (!fs::exists(fs::symlink_status(o.disk, ec))) {
		std::string error;
		if (!fs::is_regular_file(o.plugin, ec))
			refuse(o.plugin + ": no such plug-in file");
		if (!sim::makeDemoDisk(o.disk, o.data, o.plugin, &error))
			refuse("cannot lay out the demo disk: " + error);
		madeDisk = true;
	} else if (!fs::is_directory(o.disk, ec)) {
		refuse("--disk " + o.disk + " is not a folder");
	}
	installFiles(o.install, o.disk);
	// A replay starts from the disk as the session found it, whatever the
	// session saved on it (the files of --install on it too).
	if (!o.record.empty())
		copyDisk(o.disk, recordedDisk(o.record), "--record");
	if (!o.pngDir.empty())
		removeOldShots(o.pngDir);

	sim::Config cfg = o.cfg;
	cfg.diskRoot = fs::absolute(o.disk, ec).string();
	std::string logPath = cfg.diskRoot + "/ProgramFiles/Settings/Wyvex.log";
	std::uintmax_t logStart = fs::file_size(logPath, ec);
	if (ec)
		logStart = 0;
	Options played = o;
	played.steps = stepsForRemote(o, cfg.diskRoot);

	bool restarted = false;
	for (;;) {
		if (o.window)
			windowPrepare(o);
		Outcome out = runContained(played, cfg, logPath, logStart);
		if (!out.loaded && !out.crashed.happened && !out.hung.happened) {
			if (madeDisk)
				fs::remove_all(o.disk, ec);
			if (!restarted)
				refuse(out.loadError);
			// A rebuilt file that does not load gets another F5 too.
			std::fprintf(stderr, "tapsim: %s\n", out.loadError.c_str());
			if (!windowShowFault(o, {"The plug-in did not load", out.loadError}))
				return kExitUsage;
			continue;
		}
		GoldenResult gold = golden(o, out);
		int code = exitCodeOf(o, out, gold);
		tellStderr(o, out, gold);
		// F5 on the crash screen: the plug-in file (rebuilt, say) starts anew
		// on the disk as the crash left it, with the keyboard as the remote.
		bool restart = o.window &&
		               (out.crashed.happened || out.hung.happened || out.powerCut) &&
		               windowShowFault(o, faultLines(o, out));
		if (!o.report.empty() &&
		    !writeReport(o, out, gold, logLinesFrom(logPath, logStart), code)) {
			std::fprintf(stderr, "tapsim: cannot write %s\n", o.report.c_str());
			if (code == kExitOk || code > kExitHang)
				code = kExitOutput;
		}
		printSummary(out, gold, code);
		std::fflush(stdout);
		if (!restart)
			return code;
		restarted = true;
		installFiles(o.install, o.disk); // rebuilt with the plug-in, perhaps
		played.steps.clear();
		madeDisk = false;
		logStart = fs::file_size(logPath, ec);
		if (ec)
			logStart = 0;
	}
}

} // namespace

int run(const Options &o)
{
	std::string temporary; // the disk of --disk-from without --disk
	int code;
	try {
		code = runChecked(o, &temporary);
	} catch (const Refused &r) {
		std::fprintf(stderr, "tapsim: %s\n", r.message.c_str());
		code = kExitUsage;
	}
	std::error_code ec;
	if (!temporary.empty())
		fs::remove_all(temporary, ec);
	return code;
}

} // namespace tapsim
