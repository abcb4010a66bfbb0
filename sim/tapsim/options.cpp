// tapsim's command line: options, key scripts and their checks.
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

#include "tapsim.h"

namespace fs = std::filesystem;

namespace tapsim
{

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

namespace
{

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
        "  --language N          OSD language index, 0 to 19 (0 English, 2 German, 12 Russian)\n"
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

} // namespace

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

} // namespace tapsim
