// tapsim's command line: options, key scripts and their checks.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "checks.h"
#include "tapsim.h"

namespace fs = std::filesystem;

namespace tapsim
{

const char *const kFileOpNames[kFileOpKinds] = {"open",  "read",   "write",  "seek", "len",
                                                "exist", "delete", "create", "chdir"};
const sim::FileOp kFileOps[kFileOpKinds] = {
        sim::FileOp::Open,   sim::FileOp::Read,   sim::FileOp::Write,
        sim::FileOp::Seek,   sim::FileOp::Len,    sim::FileOp::Exist,
        sim::FileOp::Delete, sim::FileOp::Create, sim::FileOp::ChangeDir};

int fileOpIndex(sim::FileOp op)
{
	for (int i = 0; i < kFileOpKinds; i++)
		if (kFileOps[i] == op)
			return i;
	return 0;
}

namespace
{

const char *const kFirmwareSymbols[] = {FW_SYM_TIME_INFO, FW_SYM_TAP_TASK, FW_SYM_CUR_TAP_TASK,
                                        FW_SYM_OSD_INFO, FW_SYM_CONVERT_UTF8};

const char kUsage[] =
        "usage: tapsim [options] [PLUGIN]\n"
        "Runs a TAP plug-in (default: Chronavel.tap next to tapsim; a bare file name is a\n"
        "file in the current folder) on the simulated receiver.\n"
        "\n"
        "The receiver:\n"
        "  --disk DIR            the receiver's disk; a folder that does not exist yet is laid\n"
        "                        out as the demo disk (default: demo-disk next to tapsim)\n"
        "  --disk-from DIR       the disk starts as a copy of DIR (a --record session's disk):\n"
        "                        in --disk, a folder that must not exist yet, or else in a\n"
        "                        temporary folder removed at the end; DIR stays as it is\n"
        "  --install FILE        put FILE on the disk before the run, over one of that name\n"
        "                        (repeatable): a .ufnt font into /ProgramFiles/Settings/Fonts,\n"
        "                        a .tap into /ProgramFiles, anything else into\n"
        "                        /ProgramFiles/Settings (language files, settings)\n"
        "  --data DIR            data folder the demo disk is laid out from (default: the\n"
        "                        repository's data folder); it must hold DST.ini,\n"
        "                        Chronavel.lng, FirmwareTMS.dat and fonts/*.ufnt\n"
        "  --now \"YYYY-MM-DD HH:MM[:SS]\"   the receiver's local time (default 2025-06-01 12:00)\n"
        "  --model N             system id, decimal or 0x hex (default 0x5A01); key names send\n"
        "                        the codes of that model's remote control\n"
        "  --list-models         print the demo disk's model table and stop\n"
        "  --language N          OSD language index (default 0): 0 en, 1 fr, 2 de, 3 it,\n"
        "                        4 es, 5 ar, 6 el, 7 tr, 8 da, 9 sv, 10 no, 11 nl, 12 ru,\n"
        "                        13 pl, 14 fa, 15 fi, 16 sk, 17 th, 18 cs, 19 bg; 20 to\n"
        "                        2147483647 are languages the layer has no code for, which\n"
        "                        show the built-in English texts\n"
        "  --tz-offset MINUTES   firmware time zone, minutes east of UTC (default 60)\n"
        "  --dst on|off          firmware DST flag (default off)\n"
        "  --chdir-zero          the host's ChangeDir returns 0 on success (default 1)\n"
        "  --without NAME        leave a firmware object or an optional host operation out\n"
        "                        (repeatable): " FW_SYM_TIME_INFO ", " FW_SYM_TAP_TASK
        ", " FW_SYM_CUR_TAP_TASK ",\n"
        "                        " FW_SYM_OSD_INFO ", " FW_SYM_CONVERT_UTF8 ",\n"
        "                        TAP_Hdd_Rename\n"
        "  --power-cut N         cut the power at the plug-in's Nth host file call of the run:\n"
        "                        the call is not carried out, data of files still open is\n"
        "                        lost, the run ends at once (exit code 4); a run on the same\n"
        "                        --disk is the next boot\n"
        "  --fail-alloc N        the Nth TAP_MemAlloc of the run fails (default: none)\n"
        "  --fail OP:N           the Nth host file call OP of the run fails (repeatable); OP is\n"
        "                        open, read, write, seek, len, exist, delete, create or chdir;\n"
        "                        these three count the calls of the whole run, from its start\n"
        "                        over every reload (the report's file_calls, file_op_calls\n"
        "                        and alloc_calls)\n"
        "\n"
        "The keys:\n"
        "  --keys \"Right Down Ok\" remote keys to press: names or raw hex codes (0x10048)\n"
        "  --script FILE         a key script (- reads standard input): keys separated by\n"
        "                        blanks or newlines, '#' starts a comment, \"idle N\" sends N\n"
        "                        idle ticks, \"wait N\" moves the clock on N seconds,\n"
        "                        \"reload\" starts the plug-in file anew\n"
        "  --timeout MS          longest time one call of the plug-in may take\n"
        "                        (default 10000); a longer one is a hang\n"
        "\n"
        "The window:\n"
        "  --window              show the receiver's screen in a window and take the keys of\n"
        "                        the keyboard as the remote (? or H in the window lists them);\n"
        "                        the live console is on, the clock follows real time unless\n"
        "                        --now is given, and --keys or --script play first\n"
        "  --scale 1|2|3         the window's picture size, 1 being 720 x 576 (default: the\n"
        "                        largest that fits the desktop, 1 when its size is unknown)\n"
        "  --record FILE         write the window session as a key script for --script; its\n"
        "                        first lines give the command that replays it, and FILE.disk\n"
        "                        keeps the disk as it was when the session began\n"
        "\n"
        "What comes out:\n"
        "  --png FILE            the screen at the end as PNG\n"
        "  --png-dir DIR         the screen after the first event and after each key, as\n"
        "                        DIR/NNN-KEY.png; earlier shots in DIR are removed first\n"
        "  --report FILE         a JSON report of the run\n"
        "  --console             echo the plug-in's console and new log lines to stderr as\n"
        "                        they come, each after its event number\n"
        "  --compare DIR         compare each shot (and --png) with the file of the same name\n"
        "                        in DIR; a difference writes NAME.diff.png beside the shot\n"
        "  --tolerance N         colour steps (0-255) a channel may differ by (default 0)\n"
        "  --update-golden       with --compare: write the shots into DIR instead\n"
        "  --fail-on-leak        exit 6 when blocks are still held after TAP_Exit\n"
        "  --expect-exit         exit 7 unless the plug-in called TAP_Exit exactly once\n"
        "  --help                this text\n"
        "\n"
        "Keys: Left Right Up Down Ok Exit Record Green Recall PageUp PageDown Red Yellow Blue\n"
        "      White VolUp VolDown ChUp ChDown Ab (any case)\n"
        "\n"
        "Exit codes: 0 the run went through; 1 an output file could not be written;\n"
        "  2 bad usage or input; 3 the plug-in crashed; 4 power cut; 5 the plug-in hung;\n"
        "  6 blocks held after TAP_Exit (--fail-on-leak); 7 no TAP_Exit, or more than one\n"
        "  (--expect-exit); 8 a shot differs from its golden picture (--compare). When\n"
        "  several apply, the first of 3, 4, 5, 1, 8, 6, 7 in this order.\n";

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

long number(const std::string &option, const std::string &s, bool hex, long min, long max)
{
	long v = 0;
	sim::Check c = sim::checkNumber(s, hex, min, max, &v);
	if (!c.ok)
		usageError(option + ": " + c.message);
	return v;
}

// The window's receiver keeps the desk's local time.
void setClockToNow(sim::Config *cfg)
{
	std::time_t t = std::time(nullptr);
	std::tm local = {};
	localtime_r(&t, &local);
	cfg->year = local.tm_year + 1900, cfg->month = local.tm_mon + 1, cfg->day = local.tm_mday;
	cfg->hour = local.tm_hour, cfg->minute = local.tm_min, cfg->second = local.tm_sec;
}

void parseNow(const std::string &s, sim::Config *cfg)
{
	sim::LocalTime t;
	sim::Check c = sim::checkNow(s, &t);
	if (!c.ok)
		usageError("--now: " + c.message);
	cfg->year = t.year, cfg->month = t.month, cfg->day = t.day;
	cfg->hour = t.hour, cfg->minute = t.minute, cfg->second = t.second;
}

// Edits (insert, delete, replace, swap two neighbours) from a to b, ignoring
// case.
size_t editDistance(const std::string &a, const std::string &b)
{
	auto low = [](char c) { return std::tolower((unsigned char)c); };
	std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
	for (size_t i = 0; i <= a.size(); i++)
		for (size_t j = 0; j <= b.size(); j++) {
			if (i == 0 || j == 0) {
				d[i][j] = i + j;
				continue;
			}
			size_t cost = low(a[i - 1]) == low(b[j - 1]) ? 0 : 1;
			d[i][j] = std::min(
			        {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
			if (i > 1 && j > 1 && low(a[i - 1]) == low(b[j - 2]) &&
			    low(a[i - 2]) == low(b[j - 1]))
				d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
		}
	return d[a.size()][b.size()];
}

std::string suggestKey(const std::string &word)
{
	std::string best;
	size_t bestDistance = 3;
	for (const std::string &name : sim::keyNames()) {
		size_t d = editDistance(word, name);
		if (d < bestDistance)
			best = name, bestDistance = d;
	}
	return best.empty() ? std::string(" (see --help)") : ": did you mean " + best + "?";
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
			} else if (lower == "reload") {
				step.kind = Step::Reload;
			} else if (!sim::parseKey(w, &step.code)) {
				usageError(at + ": unknown key \"" + w + "\"" + suggestKey(w));
			} else {
				step.named = lower.rfind("0x", 0) != 0;
				const char *name = sim::keyName(step.code);
				step.label = name ? name : w;
			}
			steps->push_back(step);
		}
	}
}

std::string readScript(const std::string &path)
{
	std::ostringstream s;
	if (path == "-") {
		s << std::cin.rdbuf();
		return s.str();
	}
	std::ifstream in(path, std::ios::binary);
	if (!in)
		usageError("--script: cannot read " + path + ": " + std::strerror(errno));
	s << in.rdbuf();
	return s.str();
}

FileFault fileFault(const std::string &v)
{
	size_t colon = v.find(':');
	std::string op = v.substr(0, colon);
	for (int i = 0; i < kFileOpKinds; i++)
		if (colon != std::string::npos && op == kFileOpNames[i])
			return {kFileOps[i], int(number("--fail " + op, v.substr(colon + 1), false,
			                                1, 1000000000))};
	std::string names;
	for (const char *n : kFileOpNames)
		names += std::string(" ") + n;
	usageError("--fail: \"" + v + "\" is not OP:N with OP one of" + names);
}

std::string modelsFile(const Options &o)
{
	return (o.data.empty() ? sim::defaultDataDir() : o.data) + "/FirmwareTMS.dat";
}

const char *systemTypeName(uint32_t type)
{
	return type == 5 ? "ST_TMSS" : type == 6 ? "ST_TMST" : type == 7 ? "ST_TMSC" : "no decoder";
}

bool printModels(const Options &o, std::string *error)
{
	std::vector<Model> models;
	if (!readModels(modelsFile(o), &models, error))
		return false;
	std::printf("%-8s %-40s %-22s %s\n", "model", "name", "system type", "remote type");
	for (const Model &m : models) {
		char type[32];
		std::snprintf(type, sizeof type, "%u (%s)", m.systemType,
		              systemTypeName(m.systemType));
		std::printf("0x%04X   %-40s %-22s %u%s\n", m.sysId, m.name.c_str(), type,
		            m.remoteType, m.sysId == sim::kDefaultModel ? " (default)" : "");
	}
	return true;
}

std::string quoted(const std::string &s)
{
	bool plain = !s.empty();
	for (char c : s)
		plain = plain && (std::isalnum((unsigned char)c) || std::strchr("-_./:+,=", c));
	return plain ? s : "\"" + s + "\"";
}

std::string defaultPlugin()
{
	return exeDir() + "/Chronavel.tap";
}

} // namespace

std::string recordedDisk(const std::string &record)
{
	return record + ".disk";
}

std::string replayCommand(const Options &o)
{
	const sim::Config &c = o.cfg, def;
	char text[64];
	std::snprintf(text, sizeof text, "--now \"%04d-%02d-%02d %02d:%02d:%02d\" --model 0x%04X",
	              c.year, c.month, c.day, c.hour, c.minute, c.second, unsigned(c.model));
	std::string cmd = text;
	auto add = [&](const std::string &option, const std::string &value) {
		cmd += " " + option + (value.empty() ? "" : " " + quoted(value));
	};
	if (c.language != def.language)
		add("--language", std::to_string(c.language));
	if (c.tzOffsetMinutes != def.tzOffsetMinutes)
		add("--tz-offset", std::to_string(c.tzOffsetMinutes));
	if (c.dst != def.dst)
		add("--dst", c.dst ? "on" : "off");
	if (c.chdirSuccessNonZero != def.chdirSuccessNonZero)
		add("--chdir-zero", "");
	for (const std::string &name : c.without)
		add("--without", name);
	if (o.failAlloc)
		add("--fail-alloc", std::to_string(o.failAlloc));
	for (const FileFault &f : o.failFile)
		add("--fail",
		    std::string(kFileOpNames[fileOpIndex(f.op)]) + ":" + std::to_string(f.nth));
	if (o.powerCut)
		add("--power-cut", std::to_string(o.powerCut));
	if (o.timeoutMs != Options().timeoutMs)
		add("--timeout", std::to_string(o.timeoutMs));
	if (!o.record.empty()) {
		add("--disk-from", recordedDisk(o.record));
		add("--script", o.record);
	}
	if (o.plugin != defaultPlugin())
		cmd += " " + quoted(o.plugin);
	return cmd;
}

Options parseArgs(int argc, char **argv)
{
	Options o;
	bool havePlugin = false, listModels = false;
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
			std::string error;
			std::printf("\nModels of the demo disk (--model):\n");
			if (!printModels(o, &error))
				std::printf("  none: %s\n", error.c_str());
			std::exit(0);
		} else if (arg == "--disk") {
			o.disk = next();
			o.diskGiven = true;
			if (o.disk.empty())
				usageError("--disk needs a folder");
		} else if (arg == "--disk-from") {
			o.diskFrom = next();
			if (o.diskFrom.empty())
				usageError("--disk-from needs a folder");
		} else if (arg == "--install") {
			o.install.push_back(next());
			if (o.install.back().empty())
				usageError("--install needs a file");
		} else if (arg == "--data") {
			o.data = next();
		} else if (arg == "--now") {
			parseNow(next(), &o.cfg);
			o.nowGiven = true;
		} else if (arg == "--model") {
			std::string v = next();
			sim::Check c = sim::checkModel(v, &o.cfg.model);
			if (!c.ok)
				usageError(arg + ": " + c.message);
		} else if (arg == "--language") {
			std::string v = next();
			sim::Check c = sim::checkLanguage(v, &o.cfg.language);
			if (!c.ok)
				usageError(arg + ": " + c.message);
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
			std::string names;
			for (const char *s : kFirmwareSymbols) {
				known = known || v == s;
				names += std::string(" ") + s;
			}
			for (const std::string &s : sim::optionalOperations()) {
				known = known || v == s;
				names += " " + s;
			}
			if (!known)
				usageError("--without: \"" + v +
				           "\" is not a firmware object or an optional host "
				           "operation; known:" +
				           names);
			o.cfg.without.push_back(v);
		} else if (arg == "--keys") {
			parseSteps(next(), "--keys", &o.steps);
		} else if (arg == "--script") {
			std::string path = next();
			parseSteps(readScript(path), path, &o.steps);
		} else if (arg == "--list-models") {
			noValue();
			listModels = true;
		} else if (arg == "--power-cut") {
			o.powerCut = int(number(arg, next(), false, 1, 0x7FFFFFFF));
		} else if (arg == "--fail-alloc") {
			o.failAlloc = int(number(arg, next(), false, 1, 1000000000));
		} else if (arg == "--fail") {
			o.failFile.push_back(fileFault(next()));
		} else if (arg == "--timeout") {
			o.timeoutMs = number(arg, next(), false, 1, 3600000);
		} else if (arg == "--console") {
			noValue();
			o.console = true;
		} else if (arg == "--compare") {
			o.compare = next();
			if (o.compare.empty())
				usageError("--compare needs a folder");
		} else if (arg == "--tolerance") {
			o.tolerance = int(number(arg, next(), false, 0, 255));
		} else if (arg == "--update-golden") {
			noValue();
			o.updateGolden = true;
		} else if (arg == "--fail-on-leak") {
			noValue();
			o.failOnLeak = true;
		} else if (arg == "--expect-exit") {
			noValue();
			o.expectExit = true;
		} else if (arg == "--window") {
			noValue();
			o.window = true;
		} else if (arg == "--scale") {
			o.scale = int(number(arg, next(), false, 1, 3));
		} else if (arg == "--record") {
			o.record = next();
			if (o.record.empty())
				usageError("--record needs a file");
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
	if (listModels) {
		std::string error;
		if (!printModels(o, &error))
			usageError("--list-models: " + error);
		std::exit(0);
	}
	if (o.updateGolden && o.compare.empty())
		usageError("--update-golden needs --compare DIR");
	if (!o.compare.empty() && o.pngDir.empty() && o.png.empty())
		usageError("--compare needs the shots of --png-dir or the picture of --png");
	if (!o.record.empty() && !o.window)
		usageError(
		        "--record needs --window: it writes down the keys pressed in the window");
	if (o.window && !windowBuilt())
		usageError(
		        "--window: this tapsim was built without SDL2 (libsdl2-dev), so it has no "
		        "window; install it and build again");
	if (o.window) {
		o.console = true;
		if (!o.nowGiven)
			setClockToNow(&o.cfg);
	}
	std::string dir = exeDir();
	if (o.plugin.empty())
		o.plugin = defaultPlugin();
	if (o.disk.empty())
		o.disk = dir + "/demo-disk";
	return o;
}

} // namespace tapsim
