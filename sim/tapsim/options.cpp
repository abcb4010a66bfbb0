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
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "checks.h"
#include "tapsim.h"

namespace fs = std::filesystem;

namespace tapsim
{

// Goes with kFileOps by index: entry i of one names entry i of the other. A new operation needs
// its place in both and a higher kFileOpKinds. The names are what --fail takes, and what
// replayCommand writes back.
const char *const kFileOpNames[kFileOpKinds] = {"open",  "read",   "write",  "seek", "len",
                                                "exist", "delete", "create", "chdir"};
const sim::FileOp kFileOps[kFileOpKinds] = {
        sim::FileOp::Open,   sim::FileOp::Read,   sim::FileOp::Write,
        sim::FileOp::Seek,   sim::FileOp::Len,    sim::FileOp::Exist,
        sim::FileOp::Delete, sim::FileOp::Create, sim::FileOp::ChangeDir};

// The way back from an operation to its name. An operation that is not in the table gives 0 as
// well, the index of "open".
int fileOpIndex(sim::FileOp op)
{
	for (int i = 0; i < kFileOpKinds; i++)
		if (kFileOps[i] == op)
			return i;
	return 0;
}

namespace
{

// The firmware objects --without can leave out; parseArgs adds the optional host operations to
// them.
const char *const kFirmwareSymbols[] = {FW_SYM_TIME_INFO, FW_SYM_TAP_TASK, FW_SYM_CUR_TAP_TASK,
                                        FW_SYM_OSD_INFO, FW_SYM_CONVERT_UTF8};

// Leaves the parsing by an exception, which main prints before it ends with code 2. As it never
// returns, callers need no return value after it.
[[noreturn]] void usageError(const std::string &message)
{
	throw UsageError{message};
}

// The folder the program file lies in, whatever the current folder is. When the link cannot be
// read, the current folder stands in.
std::string exeDir()
{
	std::error_code ec;
	fs::path self = fs::read_symlink("/proc/self/exe", ec);
	return ec ? std::string(".") : self.parent_path().string();
}

// Returns only a number that passed the check; otherwise the option's name is put before the
// check's message and the parsing ends.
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
	// tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is January 2024.
	cfg->year = local.tm_year + 1900, cfg->month = local.tm_mon + 1, cfg->day = local.tm_mday;
	cfg->hour = local.tm_hour, cfg->minute = local.tm_min, cfg->second = local.tm_sec;
}

// The config is written only after the whole text passed the check, so a wrong time leaves no
// half-set clock.
void parseNow(const std::string &s, sim::Config *cfg)
{
	sim::LocalTime t;
	sim::Check c = sim::checkNow(s, &t);
	if (!c.ok)
		usageError("--now: " + c.message);
	cfg->year = t.year, cfg->month = t.month, cfg->day = t.day;
	cfg->hour = t.hour, cfg->minute = t.minute, cfg->second = t.second;
}

// The steps of --keys or --script, or the usage error about the first wrong
// word.
void steps(const std::string &text, const std::string &where, std::vector<Step> *out)
{
	std::string error;
	if (!parseSteps(text, where, out, &error))
		usageError(error);
}

std::string readScript(const std::string &path)
{
	std::ostringstream s;
	// "-" reads standard input up to its end, so at a terminal the run starts only once the input
	// is closed.
	if (path == "-") {
		s << std::cin.rdbuf();
		return s.str();
	}
	// A FIFO is a script too (the shell's <(...)): only a folder is refused.
	std::error_code ec;
	// On Linux a folder can be opened for reading and only the read fails, so it is told apart
	// before the stream is opened. An error of the test itself counts as no folder, and the open
	// below then reports the cause.
	if (fs::is_directory(path, ec))
		usageError("--script: cannot read " + path + ": is a folder");
	std::ifstream in(path, std::ios::binary);
	if (!in)
		usageError("--script: cannot read " + path + ": " + std::strerror(errno));
	s << in.rdbuf();
	return s.str();
}

// Splits at the first colon: "write:3" becomes the write operation with nth 3. The count starts at
// 1.
FileFault fileFault(const std::string &v)
{
	size_t colon = v.find(':');
	std::string op = v.substr(0, colon);
	// Without a colon, substr returns the whole text, so a bare "write" would match its name; the
	// colon test sends it to the error below. A known name with a bad count ends in number(),
	// whose message names the operation.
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

// Returns false with the reason in *error before anything is printed, so the caller can put its
// own text in place of the table.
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

// Leaves a word bare when it holds only letters, digits and the listed signs; others get double
// quotes, so "my disk" stays one word on a command line. An empty text is quoted too, as it would
// otherwise vanish from the line.
std::string quoted(const std::string &s)
{
	bool plain = !s.empty();
	// The cast is needed because isalnum is undefined for negative values, which bytes above 127
	// are where char is signed.
	for (char c : s)
		plain = plain && (std::isalnum((unsigned char)c) || std::strchr("-_./:+,=", c));
	return plain ? s : "\"" + s + "\"";
}

std::string defaultPlugin()
{
	return exeDir() + "/Chronavel.tap";
}

} // namespace

// The folder that goes with a recording: "session.txt" has "session.txt.disk". replayCommand names
// it through this function, so the rule for the name stands in one place.
std::string recordedDisk(const std::string &record)
{
	return record + ".disk";
}

// Builds the arguments that repeat a run, without the program's name. The time and the model are
// written in any case, the time because a window session may have taken it from the real clock.
// The other settings appear only where they differ from their defaults.
std::string replayCommand(const Options &o)
{
	// Only c is a reference; def is a Config of its own, holding the defaults to compare with.
	const sim::Config &c = o.cfg, def;
	char text[64];
	std::snprintf(text, sizeof text, "--now \"%04d-%02d-%02d %02d:%02d:%02d\" --model 0x%04X",
	              c.year, c.month, c.day, c.hour, c.minute, c.second, unsigned(c.model));
	std::string cmd = text;
	// An empty value writes the option alone, which is how a flag is passed.
	auto add = [&](const std::string &option, const std::string &value) {
		cmd += " " + option + (value.empty() ? "" : " " + quoted(value));
	};
	if (c.language != def.language)
		add("--language", std::to_string(c.language));
	if (c.tzOffsetMinutes != def.tzOffsetMinutes)
		add("--tz-offset", std::to_string(c.tzOffsetMinutes));
	if (c.dst != def.dst)
		add("--dst", c.dst ? "on" : "off");
	// The option can only turn the value off, so it needs no value of its own.
	if (c.chdirSuccessNonZero != def.chdirSuccessNonZero)
		add("--chdir-zero", "");
	for (const std::string &name : c.without)
		add("--without", name);
	// 0 stands for no failure; the option itself takes numbers from 1. The power cut below works
	// the same way.
	if (o.failAlloc)
		add("--fail-alloc", std::to_string(o.failAlloc));
	for (const FileFault &f : o.failFile)
		add("--fail",
		    std::string(kFileOpNames[fileOpIndex(f.op)]) + ":" + std::to_string(f.nth));
	if (o.powerCut)
		add("--power-cut", std::to_string(o.powerCut));
	if (o.timeoutMs != Options().timeoutMs)
		add("--timeout", std::to_string(o.timeoutMs));
	// The recorded script stands in for the steps, so a replay gets its keys from that file. The
	// disk is given as a source to copy, which leaves the recorded one unchanged for the next
	// replay.
	if (!o.record.empty()) {
		add("--disk-from", recordedDisk(o.record));
		add("--script", o.record);
	}
	// Added without the lambda, as the plug-in is a bare word and no option.
	if (o.plugin != defaultPlugin())
		cmd += " " + quoted(o.plugin);
	return cmd;
}

namespace
{

// One line of --help: an option with its value and what it does, or the
// title of a group of options (text empty).
struct HelpLine {
	std::string head, text;
};

// The column where the help texts start, and the longest line in characters.
constexpr size_t kHelpIndent = 24, kHelpWidth = 86;

// The words of text after line (which ends in its blank), wrapped at
// kHelpWidth, each line after the first indented to indent.
std::string wrapped(std::string line, const std::string &text, size_t indent)
{
	std::string out;
	std::istringstream words(text);
	bool first = true;
	for (std::string w; words >> w; first = false) {
		// The 1 is the blank before the word: after 80 characters a word of 5 still fits in 86,
		// one of 6 starts a new line. The first word stays beside its option even when it is too
		// long, so that no option stands alone.
		if (!first && line.size() + 1 + w.size() > kHelpWidth) {
			out += line + "\n";
			line = std::string(indent, ' ') + w;
		} else {
			line += (first ? "" : " ") + w;
		}
	}
	out += line + "\n";
	// Done only after the wrapping, since the split at blanks would otherwise part "0~en," into
	// two words. It covers the whole result, so no help text can show a real "~".
	std::replace(out.begin(), out.end(), '~', ' ');
	return out;
}

// Replaces the first occurrence only; a text without it comes back unchanged, so a number option
// need not mention its range.
std::string replaced(std::string text, const std::string &what, const std::string &with)
{
	size_t at = text.find(what);
	if (at != std::string::npos)
		text.replace(at, what.size(), with);
	return text;
}

// last goes before the final item: a, b and c with ", " and " or " give "a, b or c". A single item
// gets no separator, because index 0 is tested first.
std::string joined(const std::vector<std::string> &items, const std::string &comma,
                   const std::string &last)
{
	std::string out;
	for (size_t i = 0; i < items.size(); i++)
		out += (i == 0 ? "" : i + 1 == items.size() ? last : comma) + items[i];
	return out;
}

// The command line on CLI11: each option is declared with its help text and
// the check of its value side by side, so that what the help says is what
// the check takes (a range in the text is written from the check's own
// bounds). Each option acts where it stands on the line, as the steps of
// --keys and --script must add up in their order and as the first wrong
// value is the one a user hears about (an unknown option is told once the
// whole line is read); a later value replaces an earlier.
struct CommandLine {
	CLI::App app{"tapsim"};
	// In the order of declaration, which is the order of the help. mismatch() also searches it to
	// tell which options take a value.
	std::vector<HelpLine> help;
	std::vector<std::string> flags; // the options that take no value

	CommandLine()
	{
		// Called without a name, this removes CLI11's own help flag, so parseArgs can declare
		// --help with tapsim's text.
		app.set_help_flag();
	}
	void group(const std::string &title)
	{
		help.push_back({title, ""});
	}
	// take gets the raw text and must check it itself. It runs during the parse, so whatever it
	// refers to has to live until then.
	void option(const std::string &name, const std::string &value, const std::string &text,
	            std::function<void(const std::string &)> take)
	{
		// The blank between name and value is also what mismatch() looks for.
		help.push_back({name + " " + value, text});
		app.add_option_function<std::string>(name, std::move(take))->trigger_on_parse();
	}
	// A decimal number from min to max: "{range}" in the text says which.
	void number(const std::string &name, const std::string &value, const std::string &text,
	            long min, long max, std::function<void(long)> take)
	{
		option(name, value,
		       replaced(text, "{range}",
		                std::to_string(min) + " to " + std::to_string(max)),
		       [=](const std::string &v) {
			       // The lambda runs in the parse, long after this function has returned, so it
			       // holds copies. The namespace is spelled out because plain number would find
			       // this member instead.
			       take(tapsim::number(name, v, false, min, max));
		       });
	}
	// The alias is accepted on the command line but not shown: "-h" with "--help" is declared as
	// "-h,--help", while the help lists only --help.
	void flag(const std::string &name, const std::string &text, std::function<void()> take,
	          const std::string &alias = "")
	{
		help.push_back({name, text});
		flags.push_back(name);
		app.add_flag_callback((alias.empty() ? "" : alias + ",") + name, std::move(take))
		        ->trigger_on_parse()
		        ->disable_flag_override();
	}

	std::string helpText() const
	{
		std::string out;
		for (const HelpLine &h : help) {
			if (h.text.empty()) {
				out += "\n" + h.head + "\n";
				continue;
			}
			std::string head = "  " + h.head;
			// Fills up to the text column: "  --png FILE" is 12 characters long and gets 12
			// blanks. A head that reaches the column gets a single blank, and its text follows on
			// the same line.
			head += head.size() + 1 < kHelpIndent
			                ? std::string(kHelpIndent - head.size(), ' ')
			                : " ";
			out += wrapped(head, h.text, kHelpIndent);
		}
		return out;
	}

	// CLI11's words for a value that is missing or one a flag cannot take,
	// in tapsim's.
	[[noreturn]] void mismatch(const std::string &what) const
	{
		// "--keys: 1 required TEXT missing", "console was given a
		// disallowed flag override"
		std::string name = what.substr(0, what.find_first_of(": "));
		// CLI11 may name a flag without its dashes, as in the second example, while both lists
		// hold names with them.
		if (name.rfind("--", 0) != 0)
			name = "--" + name;
		for (const std::string &f : flags)
			if (f == name)
				usageError(name + " takes no value");
		// The blank after the name makes the match exact: "--disk " does not match the line of
		// "--disk-from DIR".
		for (const HelpLine &h : help)
			if (h.head.rfind(name + " ", 0) == 0)
				usageError(name + " needs a value");
		// For a name in neither list, CLI11's own words are passed on.
		usageError(what);
	}
};

const char kUsageHead[] =
        "usage: tapsim [options] [PLUGIN]\n"
        "Runs a TAP plug-in (default: Chronavel.tap next to tapsim; a bare file name is a\n"
        "file in the current folder) on the simulated receiver.\n";

const char kExitCodes[] =
        "Exit codes: 0 the run went through; 1 an output file could not be written;\n"
        "  2 bad usage or input; 3 the plug-in crashed; 4 power cut; 5 the plug-in hung;\n"
        "  6 blocks held after TAP_Exit (--fail-on-leak); 7 no TAP_Exit, or more than one\n"
        "  (--expect-exit); 8 a shot differs from its golden picture (--compare). When\n"
        "  several apply, the first of 3, 4, 5, 1, 8, 6, 7 in this order.\n";

// The OSD languages the layer has codes for, by index ("~" is a blank the
// help does not break a line at).
const char kLanguageCodes[] = "0~en, 1~fr, 2~de, 3~it, 4~es, 5~ar, 6~el, 7~tr, 8~da, 9~sv, "
                              "10~no, 11~nl, 12~ru, 13~pl, 14~fa, 15~fi, 16~sk, 17~th, 18~cs, "
                              "19~bg";
// Stops the build when the layer gains or loses a language code, so the list above cannot fall
// behind unnoticed.
static_assert(sim::kLanguagesWithCode == 20, "kLanguageCodes names each language with a code");

// Both the form shown in the help and the range of --scale come from this value.
constexpr int kScaleMax = 3;

std::string hex4(long v)
{
	char text[16];
	std::snprintf(text, sizeof text, "0x%04lX", v);
	return text;
}

void printHelp(const CommandLine &cl, const Options &o)
{
	std::string keys;
	for (const std::string &k : sim::keyNames())
		keys += k + " ";
	// The 6 is the length of "Keys: ", so further lines of key names start below the first name.
	std::printf("%s%s\n%s\n%s", kUsageHead, cl.helpText().c_str(),
	            wrapped("Keys: ", keys + "(any case)", 6).c_str(), kExitCodes);
	std::string error;
	std::printf("\nModels of the demo disk (--model):\n");
	// An unreadable model table does not spoil the help: the reason is printed in its place.
	if (!printModels(o, &error))
		std::printf("  none: %s\n", error.c_str());
}

} // namespace

// Works in three stages: declare the options, parse the line, then check what depends on several
// options and fill in defaults. Wrong usage throws UsageError, while --help and --list-models end
// the process from in here. The lambdas below refer to locals of this function, which is sound
// because the parse runs before it returns.
Options parseArgs(int argc, char **argv)
{
	Options o;
	// Source of the defaults shown in the help, so the texts follow a change in Config.
	const sim::Config def;
	bool listModels = false;
	std::vector<std::string> plugins;
	CommandLine cl;
	char now[32];
	std::snprintf(now, sizeof now, "%04d-%02d-%02d %02d:%02d", def.year, def.month, def.day,
	              def.hour, def.minute);
	// One list for both the help text and the check of --without, so the names shown are the names
	// taken.
	std::vector<std::string> without(std::begin(kFirmwareSymbols), std::end(kFirmwareSymbols));
	for (const std::string &s : sim::optionalOperations())
		without.push_back(s);
	std::vector<std::string> ops(std::begin(kFileOpNames), std::end(kFileOpNames));
	std::string scales;
	// Gives "1|2|3" for a kScaleMax of 3.
	for (int s = 1; s <= kScaleMax; s++)
		scales += (s > 1 ? "|" : "") + std::to_string(s);

	cl.group("The receiver:");
	cl.option("--disk", "DIR",
	          "the receiver's disk; a folder that does not exist yet is laid out as the demo "
	          "disk (default: demo-disk next to tapsim)",
	          [&](const std::string &v) {
		          // An empty folder has to be refused here: an empty o.disk means further down
		          // that none was given, and would turn into the demo disk.
		          if (v.empty())
			          usageError("--disk needs a folder");
		          o.disk = v;
		          // Kept apart from o.disk, which is never empty once the default is filled in and
		          // so cannot tell whether the user chose it.
		          o.diskGiven = true;
	          });
	cl.option("--disk-from", "DIR",
	          "the disk starts as a copy of DIR (a --record session's disk): in --disk, a "
	          "folder that must not exist yet, or else in a temporary folder removed at the "
	          "end; DIR stays as it is",
	          [&](const std::string &v) {
		          if (v.empty())
			          usageError("--disk-from needs a folder");
		          o.diskFrom = v;
	          });
	cl.option("--install", "FILE",
	          "put FILE on the disk before the run, over one of that name (repeatable): a "
	          ".ufnt font into /ProgramFiles/Settings/Fonts, a .tap into /ProgramFiles, "
	          "anything else into /ProgramFiles/Settings (language files, settings)",
	          [&](const std::string &v) {
		          if (v.empty())
			          usageError("--install needs a file");
		          o.install.push_back(v);
	          });
	cl.option("--data", "DIR",
	          "data folder the demo disk is laid out from (default: the repository's data "
	          "folder); it must hold DST.ini, Chronavel.lng, FirmwareTMS.dat and fonts/*.ufnt",
	          [&](const std::string &v) { o.data = v; });
	cl.option("--now", std::string("\"") + sim::kNowForm + "\"",
	          std::string("the receiver's local time, ") + sim::kFirstDay + " to " +
	                  sim::kLastDay + " (default " + now + ")",
	          [&](const std::string &v) {
		          parseNow(v, &o.cfg);
		          // Keeps the window from setting the clock to the real time after the parse.
		          o.nowGiven = true;
	          });
	cl.option("--model", "N",
	          "system id (default " + hex4(sim::kDefaultModel) +
	                  "), decimal or 0x hex from 0 to " + hex4(sim::kModelMax) +
	                  "; key names send the codes of that model's remote control",
	          [&](const std::string &v) {
		          sim::Check c = sim::checkModel(v, &o.cfg.model);
		          if (!c.ok)
			          usageError("--model: " + c.message);
	          });
	// Only noted here and printed after the parse, so a --data later on the line still decides
	// which table is read.
	cl.flag("--list-models", "print the demo disk's model table and stop",
	        [&]() { listModels = true; });
	cl.option("--language", "N",
	          "OSD language index, 0 to " + std::to_string(sim::kLanguageMax) + " (default " +
	                  std::to_string(def.language) + "): " + kLanguageCodes +
	                  "; higher ones are languages the layer has no code for, which show "
	                  "the built-in English texts",
	          [&](const std::string &v) {
		          sim::Check c = sim::checkLanguage(v, &o.cfg.language);
		          if (!c.ok)
			          usageError("--language: " + c.message);
	          });
	cl.number("--tz-offset", "MINUTES",
	          "firmware time zone, minutes east of UTC, {range} (default " +
	                  std::to_string(def.tzOffsetMinutes) + ")",
	          -1439, 1439, [&](long v) { o.cfg.tzOffsetMinutes = int(v); });
	cl.option("--dst", "on|off",
	          std::string("firmware DST flag (default ") + (def.dst ? "on" : "off") + ")",
	          [&](const std::string &v) {
		          // Only these two spellings are taken; "ON" or "1" is an error rather than a
		          // silent off.
		          if (v != "on" && v != "off")
			          usageError("--dst: \"" + v + "\" is neither on nor off");
		          o.cfg.dst = v == "on";
	          });
	cl.flag("--chdir-zero", "the host's ChangeDir returns 0 on success (default 1)",
	        [&]() { o.cfg.chdirSuccessNonZero = false; });
	cl.option("--without", "NAME",
	          "leave a firmware object or an optional host operation out (repeatable): " +
	                  joined(without, ", ", ", "),
	          [&](const std::string &v) {
		          if (std::find(without.begin(), without.end(), v) == without.end())
			          usageError("--without: \"" + v +
			                     "\" is not a firmware object or an optional host "
			                     "operation; known: " +
			                     joined(without, " ", " "));
		          o.cfg.without.push_back(v);
	          });
	cl.number("--power-cut", "N",
	          "cut the power at the plug-in's Nth host file call of the run: the call is not "
	          "carried out, data of files still open is lost, the run ends at once (exit "
	          "code 4); a run on the same --disk is the next boot",
	          1, 0x7FFFFFFF, [&](long v) { o.powerCut = int(v); });
	cl.number("--fail-alloc", "N", "the Nth TAP_MemAlloc of the run fails (default: none)", 1,
	          1000000000, [&](long v) { o.failAlloc = int(v); });
	cl.option("--fail", "OP:N",
	          "the Nth host file call OP of the run fails (repeatable); OP is " +
	                  joined(ops, ", ", " or ") +
	                  "; these three count the calls of the whole run, from its start over "
	                  "every reload (the report's file_calls, file_op_calls and alloc_calls)",
	          [&](const std::string &v) { o.failFile.push_back(fileFault(v)); });

	cl.group("The keys:");
	cl.option("--keys", "\"Right Down Ok\"",
	          "remote keys to press: names or raw hex codes (0x10048)",
	          [&](const std::string &v) { steps(v, "--keys", &o.steps); });
	cl.option("--script", "FILE",
	          "a key script (- reads standard input): keys separated by blanks or newlines, "
	          "'#' starts a comment, \"idle N\" sends N idle ticks, \"wait N\" moves the clock "
	          "on N seconds, \"reload\" starts the plug-in file anew",
	          [&](const std::string &v) { steps(readScript(v), v, &o.steps); });
	cl.number("--timeout", "MS",
	          "longest time one call of the plug-in may take, {range} (default " +
	                  std::to_string(Options().timeoutMs) + "); a longer one is a hang",
	          1, 3600000, [&](long v) { o.timeoutMs = v; });

	cl.group("The window:");
	cl.flag("--window",
	        "show the receiver's screen in a window and take the keys of the keyboard as the "
	        "remote (? or H in the window lists them); the live console is on, the clock "
	        "follows real time unless --now is given, and --keys or --script play first",
	        [&]() { o.window = true; });
	cl.number("--scale", scales,
	          "the window's picture size, 1 being 720 x 576 (default: the largest that fits "
	          "the desktop, 1 when its size is unknown)",
	          1, kScaleMax, [&](long v) { o.scale = int(v); });
	cl.option("--record", "FILE",
	          "write the window session as a key script for --script; its first lines give "
	          "the command that replays it, and FILE.disk keeps the disk as it was when the "
	          "session began",
	          [&](const std::string &v) {
		          // An empty name would read as no recording at all, both in the checks below and
		          // in replayCommand.
		          if (v.empty())
			          usageError("--record needs a file");
		          o.record = v;
	          });

	cl.group("What comes out:");
	cl.option("--png", "FILE", "the screen at the end as PNG",
	          [&](const std::string &v) { o.png = v; });
	cl.option("--png-dir", "DIR",
	          "the screen after the first event and after each key, as DIR/NNN-KEY.png; "
	          "earlier shots in DIR are removed first",
	          [&](const std::string &v) { o.pngDir = v; });
	cl.option("--report", "FILE",
	          "a JSON report of the run (a folder that does not exist yet is made)",
	          [&](const std::string &v) { o.report = v; });
	cl.flag("--console",
	        "echo the plug-in's console and new log lines to stderr as they come, each after "
	        "its event number",
	        [&]() { o.console = true; });
	cl.option("--compare", "DIR",
	          "compare each shot (and --png) with the file of the same name in DIR; a "
	          "difference writes NAME.diff.png beside the shot",
	          [&](const std::string &v) {
		          // golden() takes an empty folder to mean no comparison, so letting one through
		          // would quietly skip the check the user asked for.
		          if (v.empty())
			          usageError("--compare needs a folder");
		          o.compare = v;
	          });
	cl.number("--tolerance", "N", "colour steps ({range}) a channel may differ by (default 0)",
	          0, 255, [&](long v) { o.tolerance = int(v); });
	cl.flag("--update-golden", "with --compare: write the shots into DIR instead",
	        [&]() { o.updateGolden = true; });
	cl.flag("--fail-on-leak", "exit 6 when blocks are still held after TAP_Exit",
	        [&]() { o.failOnLeak = true; });
	cl.flag("--expect-exit", "exit 7 unless the plug-in called TAP_Exit exactly once",
	        [&]() { o.expectExit = true; });
	cl.flag(
	        "--help", "this text",
	        [&]() {
		        // Runs in the middle of the parse: the models listed come from a --data given
		        // earlier on the line, and later words are no longer looked at.
		        printHelp(cl, o);
		        std::exit(0);
	        },
	        "-h");
	// Takes every bare word, so that a second plug-in gets its own message below instead of being
	// called an unknown option.
	cl.app.add_option("plugin", plugins);

	// The two special errors derive from ParseError, so their handlers must stand before the
	// general one.
	try {
		cl.app.parse(argc, argv);
	} catch (const CLI::ExtrasError &) {
		std::vector<std::string> rest = cl.app.remaining();
		usageError("unknown option " + (rest.empty() ? std::string("?") : rest[0]));
	} catch (const CLI::ArgumentMismatch &e) {
		cl.mismatch(e.what());
	} catch (const CLI::ParseError &e) {
		usageError(e.what());
	}
	if (plugins.size() > 1)
		usageError("only one plug-in can run: " + plugins[0] + " and " + plugins[1]);
	if (!plugins.empty())
		o.plugin = plugins[0];
	// Reached only when the whole line was read without an error, so a mistyped option is reported
	// before any table.
	if (listModels) {
		std::string error;
		if (!printModels(o, &error))
			usageError("--list-models: " + error);
		std::exit(0);
	}
	// The checks on combinations wait until here because the options may come in any order:
	// --update-golden may stand before its --compare.
	if (o.updateGolden && o.compare.empty())
		usageError("--update-golden needs --compare DIR");
	// Without either output there would be no picture to hold against the folder.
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
		// The window turns the live console on by itself, whether or not --console was given.
		o.console = true;
		if (!o.nowGiven)
			setClockToNow(&o.cfg);
	}
	std::string dir = exeDir();
	// Defaults come last, so the checks above saw only what the user gave. An empty plug-in name
	// also ends up as the default one.
	if (o.plugin.empty())
		o.plugin = defaultPlugin();
	if (o.disk.empty())
		o.disk = dir + "/demo-disk";
	return o;
}

} // namespace tapsim
