// tapsim: the simulated receiver as a program. It lays out (or reuses) a
// disk, starts a plug-in the way the firmware does, presses remote keys with
// idle ticks around them, and reports what the plug-in did.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "sim.h"

namespace fs = std::filesystem;

namespace
{

// The firmware sends idle ticks all the time; a few between keys let the
// plug-in finish what a key started, and some at the end let it leave.
constexpr int kTicksAfterKey = 3;
constexpr int kTicksAtEnd = 10;

const char *const kFirmwareSymbols[] = {FW_SYM_TIME_INFO, FW_SYM_TAP_TASK, FW_SYM_CUR_TAP_TASK,
                                        FW_SYM_OSD_INFO, FW_SYM_CONVERT_UTF8};

const char kUsage[] =
        "usage: tapsim [options] [PLUGIN]\n"
        "Runs a TAP plug-in (default: Chronavel.tap next to tapsim) on the simulated receiver.\n"
        "\n"
        "  --disk DIR            the receiver's disk; a folder that does not exist yet is laid\n"
        "                        out as the demo disk (default: demo-disk next to tapsim)\n"
        "  --data DIR            data folder the demo disk is laid out from\n"
        "  --now \"YYYY-MM-DD HH:MM[:SS]\"   the receiver's local time\n"
        "  --model N             system id, decimal or 0x hex\n"
        "  --language N          OSD language number\n"
        "  --tz-offset MINUTES   firmware time zone, minutes east of UTC\n"
        "  --dst on|off          firmware DST flag\n"
        "  --chdir-zero          the host's ChangeDir returns 0 on success\n"
        "  --without SYMBOL      leave a firmware object out (repeatable)\n"
        "  --keys \"Right Down Ok\" remote keys to press: names or hex codes (0x10048)\n"
        "  --script FILE         a key script: keys separated by blanks or newlines, '#' starts\n"
        "                        a comment, \"idle N\" sends N idle ticks, \"wait N\" moves the\n"
        "                        clock on N seconds\n"
        "  --png FILE            the screen at the end as PNG\n"
        "  --png-dir DIR         the screen after the first event and after each key\n"
        "  --report FILE         a JSON report of the run\n"
        "  --help                this text\n"
        "\n"
        "Keys: Left Right Up Down Ok Exit Record Green Recall PageUp PageDown Red Yellow Blue\n"
        "      White VolUp VolDown ChUp ChDown Ab (any case)\n";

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

[[noreturn]] void usageError(const std::string &message)
{
	throw UsageError{message};
}

std::string exeDir()
{
	std::error_code ec;
	fs::path self = fs::read_symlink("/proc/self/exe", ec);
	return ec ? std::string(".") : self.parent_path().string();
}

bool parseLong(const std::string &s, bool hex, long min, long max, long *out)
{
	static const std::regex dec("[-+]?[0-9]{1,10}"), hexNum("0[xX][0-9a-fA-F]{1,8}");
	bool isHex = hex && std::regex_match(s, hexNum);
	if (!isHex && !std::regex_match(s, dec))
		return false;
	long long v = std::strtoll(s.c_str(), nullptr, isHex ? 16 : 10);
	if (v < min || v > max)
		return false;
	*out = long(v);
	return true;
}

long number(const std::string &option, const std::string &s, bool hex, long min, long max)
{
	long v = 0;
	if (!parseLong(s, hex, min, max, &v))
		usageError(option + ": \"" + s + "\" is not " +
		           (hex ? "a decimal or 0x hex" : "a") + " number from " +
		           std::to_string(min) + " to " + std::to_string(max));
	return v;
}

// Days since 1 January 1970 of a proleptic Gregorian date.
long daysFromCivil(long y, long m, long d)
{
	y -= m <= 2;
	long era = (y >= 0 ? y : y - 399) / 400;
	long yoe = y - era * 400;
	long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
	long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
	return era * 146097 + doe - 719468;
}

void civilFromDays(long z, int *y, int *m, int *d)
{
	z += 719468;
	long era = (z >= 0 ? z : z - 146096) / 146097;
	long doe = z - era * 146097;
	long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
	long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
	long mp = (5 * doy + 2) / 153;
	*d = int(doy - (153 * mp + 2) / 5 + 1);
	*m = int(mp < 10 ? mp + 3 : mp - 9);
	*y = int(yoe + era * 400 + (*m <= 2));
}

const long kMjdEpoch = daysFromCivil(1858, 11, 17);

// The receiver's clock counts days as a 16-bit MJD; 1900 is where the
// host's calendar arithmetic starts.
const long kFirstMjd = daysFromCivil(1900, 1, 1) - kMjdEpoch;
const long kLastMjd = 65535;

void parseNow(const std::string &s, sim::Config *cfg)
{
	static const std::regex form("([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2})"
	                             "(?::([0-9]{2}))?");
	std::smatch m;
	if (!std::regex_match(s, m, form))
		usageError("--now: \"" + s + "\" is not a date and time \"YYYY-MM-DD HH:MM[:SS]\"");
	int y = std::stoi(m[1]), mo = std::stoi(m[2]), d = std::stoi(m[3]);
	int h = std::stoi(m[4]), mi = std::stoi(m[5]), sec = m[6].matched ? std::stoi(m[6]) : 0;
	int cy = 0, cm = 0, cd = 0;
	if (mo >= 1 && mo <= 12 && d >= 1)
		civilFromDays(daysFromCivil(y, mo, d), &cy, &cm, &cd);
	if (cy != y || cm != mo || cd != d || h > 23 || mi > 59 || sec > 59)
		usageError("--now: \"" + s + "\" is not a valid date and time");
	long mjd = daysFromCivil(y, mo, d) - kMjdEpoch;
	if (mjd < kFirstMjd || mjd > kLastMjd) {
		int ly = 0, lm = 0, ld = 0;
		civilFromDays(kLastMjd + kMjdEpoch, &ly, &lm, &ld);
		char last[16];
		std::snprintf(last, sizeof last, "%04d-%02d-%02d", ly, lm, ld);
		usageError("--now: \"" + s +
		           "\" is outside the receiver's calendar (1900-01-01 to " + last + ")");
	}
	cfg->year = y, cfg->month = mo, cfg->day = d;
	cfg->hour = h, cfg->minute = mi, cfg->second = sec;
}

// Key scripts and --keys share one syntax: words separated by white space,
// '#' to the end of the line is a comment.
void parseSteps(const std::string &textIn, const std::string &where, std::vector<Step> *steps)
{
	std::istringstream lines(textIn);
	std::string line;
	int lineNo = 0;
	while (std::getline(lines, line)) {
		lineNo++;
		line = line.substr(0, line.find('#'));
		std::istringstream words(line);
		std::string w;
		std::string at = where + (where == "--keys" ? "" : ":" + std::to_string(lineNo));
		while (words >> w) {
			Step step;
			std::string lower;
			for (char c : w)
				lower += char(std::tolower((unsigned char)c));
			if (lower == "idle" || lower == "wait") {
				std::string n;
				if (!(words >> n))
					usageError(at + ": \"" + w + "\" needs a number");
				step.kind = lower == "idle" ? Step::Idle : Step::Wait;
				step.count = number(at + ": " + w, n, false, 0, 1000000);
			} else if (!sim::parseKey(w, &step.code)) {
				usageError(at + ": unknown key \"" + w + "\" (see --help)");
			} else {
				const char *name = sim::keyName(step.code);
				step.label = name ? name : w;
			}
			steps->push_back(step);
		}
	}
}

std::string readScript(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		usageError("--script: cannot read " + path + ": " + std::strerror(errno));
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

Options parseArgs(int argc, char **argv)
{
	Options o;
	bool havePlugin = false;
	for (int i = 1; i < argc; i++) {
		std::string arg = argv[i], value;
		bool inlineValue = false;
		if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
			value = arg.substr(arg.find('=') + 1);
			arg = arg.substr(0, arg.find('='));
			inlineValue = true;
		}
		auto next = [&]() -> std::string {
			if (inlineValue)
				return value;
			if (i + 1 >= argc)
				usageError(arg + " needs a value");
			return argv[++i];
		};
		auto noValue = [&]() {
			if (inlineValue)
				usageError(arg + " takes no value");
		};
		if (arg == "--help" || arg == "-h") {
			noValue();
			std::fputs(kUsage, stdout);
			std::exit(0);
		} else if (arg == "--disk") {
			o.disk = next();
			if (o.disk.empty())
				usageError("--disk needs a folder");
		} else if (arg == "--data") {
			o.data = next();
		} else if (arg == "--now") {
			parseNow(next(), &o.cfg);
		} else if (arg == "--model") {
			o.cfg.model = int(number(arg, next(), true, 0, 0x7FFFFFFF));
		} else if (arg == "--language") {
			o.cfg.language = int(number(arg, next(), false, 0, 0x7FFFFFFF));
		} else if (arg == "--tz-offset") {
			o.cfg.tzOffsetMinutes = int(number(arg, next(), false, -1439, 1439));
		} else if (arg == "--dst") {
			std::string v = next();
			if (v != "on" && v != "off")
				usageError("--dst: \"" + v + "\" is neither on nor off");
			o.cfg.dst = v == "on";
		} else if (arg == "--chdir-zero") {
			noValue();
			o.cfg.chdirSuccessNonZero = false;
		} else if (arg == "--without") {
			std::string v = next();
			bool known = false;
			for (const char *s : kFirmwareSymbols)
				known = known || v == s;
			if (!known) {
				std::string names;
				for (const char *s : kFirmwareSymbols)
					names += std::string(" ") + s;
				usageError("--without: \"" + v +
				           "\" is not a firmware object; known:" + names);
			}
			o.cfg.without.push_back(v);
		} else if (arg == "--keys") {
			parseSteps(next(), "--keys", &o.steps);
		} else if (arg == "--script") {
			std::string path = next();
			parseSteps(readScript(path), path, &o.steps);
		} else if (arg == "--png") {
			o.png = next();
		} else if (arg == "--png-dir") {
			o.pngDir = next();
		} else if (arg == "--report") {
			o.report = next();
		} else if (arg.size() > 1 && arg[0] == '-') {
			usageError("unknown option " + arg);
		} else if (havePlugin) {
			usageError("only one plug-in can run: " + o.plugin + " and " + arg);
		} else {
			o.plugin = arg;
			havePlugin = true;
		}
	}
	std::string dir = exeDir();
	if (o.plugin.empty())
		o.plugin = dir + "/Chronavel.tap";
	if (o.disk.empty())
		o.disk = dir + "/demo-disk";
	return o;
}

// ---- JSON ---------------------------------------------------------------

// Texts from the plug-in may be 8-bit text rather than UTF-8; a byte that is
// not part of a valid UTF-8 sequence is written as the Latin-1 character.
std::string json(const std::string &s)
{
	std::string out = "\"";
	for (size_t i = 0; i < s.size();) {
		unsigned char c = (unsigned char)s[i];
		int len = c < 0x80         ? 1
		          : (c >> 5) == 6  ? 2
		          : (c >> 4) == 14 ? 3
		          : (c >> 3) == 30 ? 4
		                           : 0;
		bool valid = len > 1 && i + len <= s.size();
		for (int k = 1; valid && k < len; k++)
			valid = ((unsigned char)s[i + k] >> 6) == 2;
		if (valid) {
			uint32_t cp = c & (0x7F >> len);
			for (int k = 1; k < len; k++)
				cp = cp << 6 | ((unsigned char)s[i + k] & 0x3F);
			static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
			valid = cp >= least[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
		}
		if (valid) {
			out.append(s, i, len);
			i += len;
			continue;
		}
		char esc[8];
		if (c == '"' || c == '\\') {
			out += '\\';
			out += char(c);
		} else if (c == '\n') {
			out += "\\n";
		} else if (c == '\r') {
			out += "\\r";
		} else if (c == '\t') {
			out += "\\t";
		} else if (c < 0x20 || c >= 0x7F) {
			std::snprintf(esc, sizeof esc, "\\u%04x", c);
			out += esc;
		} else {
			out += char(c);
		}
		i++;
	}
	return out + "\"";
}

std::string jsonLines(const std::vector<std::string> &lines)
{
	std::string out = "[";
	for (size_t i = 0; i < lines.size(); i++)
		out += (i ? ",\n    " : "\n    ") + json(lines[i]);
	return out + (lines.empty() ? "]" : "\n  ]");
}

const char *const kByteGlobals[] = {"currentMode",       "currentStartOrd",  "currentStartDay",
                                    "currentStartMonth", "currentStartHour", "currentStartMin",
                                    "currentEndOrd",     "currentEndDay",    "currentEndMonth",
                                    "currentEndHour",    "currentEndMin"};
const struct {
	const char *name;
	size_t size;
} kTextGlobals[] = {{"fwDSTZone", 32}, {"dstStartString", 64}, {"dstEndString", 64}};

std::string jsonGlobals()
{
	std::vector<std::string> fields;
	for (const char *name : kByteGlobals)
		if (const unsigned char *p = (const unsigned char *)sim::pluginSymbol(name))
			fields.push_back(json(name) + ": " + std::to_string(*p));
	for (const auto &t : kTextGlobals)
		if (const char *p = (const char *)sim::pluginSymbol(t.name))
			fields.push_back(json(t.name) + ": " +
			                 json(std::string(p, strnlen(p, t.size))));
	std::string out = "{";
	for (size_t i = 0; i < fields.size(); i++)
		out += (i ? ",\n    " : "\n    ") + fields[i];
	return out + (fields.empty() ? "}" : "\n  }");
}

// ---- The run ------------------------------------------------------------

struct Run {
	sim::PluginInfo info;
	int mainResult = 0;
	long events = 0;
	int shots = 0;
	bool outputFailed = false;
};

std::vector<std::string> logLinesFrom(const std::string &path, std::uintmax_t offset)
{
	std::error_code ec;
	std::uintmax_t size = fs::file_size(path, ec);
	std::vector<std::string> lines;
	if (ec)
		return lines;
	std::ifstream in(path, std::ios::binary);
	// A log that was cut or replaced during the run is read from its start.
	in.seekg(std::streamoff(size >= offset ? offset : 0));
	std::string line;
	while (std::getline(in, line)) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		lines.push_back(line);
	}
	return lines;
}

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

bool writeReport(const Options &o, const Run &run, const std::vector<std::string> &log)
{
	sim::MemStats mem = sim::mem();
	std::ostringstream r;
	r << "{\n  \"plugin\": {\"name\": " << json(run.info.name)
	  << ", \"description\": " << json(run.info.description)
	  << ", \"author\": " << json(run.info.author) << ", \"date\": " << json(run.info.etc)
	  << "},\n"
	  << "  \"resident\": " << (run.mainResult ? "true" : "false") << ",\n"
	  << "  \"exited\": " << (sim::exited() ? "true" : "false") << ",\n"
	  << "  \"events\": " << run.events << ",\n"
	  << "  \"console\": " << jsonLines(sim::console()) << ",\n"
	  << "  \"log\": " << jsonLines(log) << ",\n"
	  << "  \"leaked_blocks\": " << mem.liveBlocks << ",\n"
	  << "  \"leaked_bytes\": " << mem.liveBytes << ",\n"
	  << "  \"peak_bytes\": " << mem.peakBytes << ",\n"
	  << "  \"regions_left\": " << sim::regions().size() << ",\n"
	  << "  \"globals\": " << jsonGlobals() << "\n}\n";
	std::ofstream out(o.report, std::ios::binary);
	out << r.str();
	out.close();
	return bool(out);
}

void printSummary(const Run &run)
{
	sim::MemStats mem = sim::mem();
	std::printf("plug-in:  %s (%s)\n", run.info.name.c_str(), run.info.description.c_str());
	std::printf("events:   %ld, %s, %s\n", run.events,
	            run.mainResult ? "resident" : "not resident (TAP_Main returned 0)",
	            sim::exited() ? "exited" : "still running");
	std::printf("leaks:    %ld blocks, %ld bytes (peak use %ld bytes)\n", mem.liveBlocks,
	            mem.liveBytes, mem.peakBytes);
	std::printf("regions:  %zu left\n", sim::regions().size());
}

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

} // namespace

int main(int argc, char **argv)
{
	Options o;
	try {
		o = parseArgs(argc, argv);
	} catch (const UsageError &e) {
		std::fprintf(stderr, "tapsim: %s\nTry 'tapsim --help'.\n", e.message.c_str());
		return 2;
	}
	return run(o);
}
