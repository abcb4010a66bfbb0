// tapsim's report: the JSON file of --report and the summary on stdout.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "hostfile.h"
#include "tapsim.h"
#include "utf8.h"

namespace fs = std::filesystem;

namespace tapsim
{

// Texts from the plug-in may be 8-bit text rather than UTF-8; a byte that is
// not part of a valid UTF-8 sequence is written as the Latin-1 character.
std::string json(const std::string &s)
{
	// The bytes are taken one at a time unless they start a multi-byte sequence, and the quotes
	// around the text are added here too, so callers must not quote the result again.
	std::string out = "\"";
	for (size_t i = 0; i < s.size();) {
		unsigned char c = (unsigned char)s[i];
		// ASCII gets length 0 so that it always goes through the escapes below. Only a sequence
		// longer than one byte is copied as it stands.
		size_t len = c < 0x80 ? 0 : sim::utf8Length(s.data() + i, s.size() - i);
		if (len > 1) {
			out.append(s, i, len);
			i += len;
			continue;
		}
		// Room for the longest escape: backslash, u, four hex digits and the ending zero make 7
		// bytes, and a byte value never needs more than four digits.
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
		// Moves on by one byte only, so a valid sequence right after a stray byte is still
		// recognised.
		i++;
	}
	return out + "\"";
}

namespace
{

// The report's layout, as readers have always found it: the report's own
// fields one to a line, and these lists and records one item to a line
// below their name (an item list inside a record starts a line of its own);
// everything else on one line.
const char *const kSpreadFields[] = {"console",       "log",       "shots",   "globals",
                                     "host_warnings", "backtrace", "failures"};

// The match is by name alone, at any depth: backtrace counts inside the crashed and hung records
// as well.
bool spreads(const std::string &name)
{
	for (const char *f : kSpreadFields)
		if (name == f)
			return true;
	return false;
}

// Writes v and, by recursion, all it holds. With spread, each item gets a line of its own; indent
// is the indentation of the line v starts on. From indent 0, the field log sits at 2 spaces, its
// lines at 4 and its closing bracket at 2 again. Inside the one-line record crashed, backtrace
// starts a new line at 4, with its frames at 6.
void write(std::string *out, const Json &v, size_t indent, bool spread)
{
	switch (v.type()) {
	case Json::value_t::null:
		*out += "null";
		return;
	case Json::value_t::boolean:
		*out += v.get<bool>() ? "true" : "false";
		return;
	case Json::value_t::number_integer:
		*out += std::to_string(v.get<int64_t>());
		return;
	case Json::value_t::number_unsigned:
		*out += std::to_string(v.get<uint64_t>());
		return;
	// Not left to the library's dump, which by default throws on a string that is not valid UTF-8.
	case Json::value_t::string:
		*out += json(v.get_ref<const std::string &>());
		return;
	case Json::value_t::object:
	case Json::value_t::array:
		break;
	// Floating-point numbers take this way.
	default:
		*out += v.dump();
		return;
	}
	bool object = v.is_object();
	*out += object ? '{' : '[';
	bool first = true;
	for (auto it = v.begin(); it != v.end(); ++it, first = false) {
		// The test for an object must come first: key() throws on an array's iterator.
		bool member = object && spreads(it.key());
		if (!first)
			*out += ',';
		if (spread || member)
			*out += '\n' + std::string(indent + 2, ' ');
		else if (!first)
			*out += ' ';
		if (object)
			*out += json(it.key()) + ": ";
		// The indent grows only when the item began a new line; otherwise it still belongs to the
		// line the parent is on.
		write(out, *it, spread || member ? indent + 2 : indent, member);
	}
	// An empty list stays [] on one line even when it is one to spread.
	if (spread && !v.empty())
		*out += '\n' + std::string(indent, ' ');
	*out += object ? '}' : ']';
}

} // namespace

std::string reportText(const Json &report)
{
	std::string out;
	write(&out, report, 0, true);
	return out + "\n";
}

// Returns the lines added since the log was offset bytes long. With offset 500, a log of 800 bytes
// gives its last 300; one of 120 bytes is read whole. A log whose size can't be had gives no
// lines.
std::vector<std::string> logLinesFrom(const std::string &path, std::uintmax_t offset)
{
	std::error_code ec;
	std::uintmax_t size = fs::file_size(path, ec);
	std::vector<std::string> lines;
	if (ec)
		return lines;
	// A log that was cut or replaced during the run is read from its start.
	std::string bytes, why;
	sim::readHostFile(path, &bytes, &why, size >= offset ? offset : 0);
	std::istringstream in(bytes);
	std::string line;
	while (std::getline(in, line)) {
		// Lines may end in CR LF; getline takes off only the LF.
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		lines.push_back(line);
	}
	return lines;
}

namespace
{

const char *const kByteGlobals[] = {"currentMode",       "currentStartOrd",  "currentStartDay",
                                    "currentStartMonth", "currentStartHour", "currentStartMin",
                                    "currentEndOrd",     "currentEndDay",    "currentEndMonth",
                                    "currentEndHour",    "currentEndMin"};
// The size bounds the read in jsonGlobals, so it must not exceed the array in the plug-in.
const struct {
	const char *name;
	size_t size;
} kTextGlobals[] = {{"fwDSTZone", 32}, {"dstStartString", 64}, {"dstEndString", 64}};

} // namespace

// Reads straight from the plug-in's memory, so the plug-in must still be loaded. A symbol it does
// not have is left out of the object, not written as null.
Json jsonGlobals()
{
	Json globals = Json::object();
	for (const char *name : kByteGlobals)
		if (const unsigned char *p = (const unsigned char *)sim::pluginSymbol(name))
			globals[name] = *p;
	// strnlen stops at the array's size, so a text that fills it without an ending zero is not
	// read past its end.
	for (const auto &t : kTextGlobals)
		if (const char *p = (const char *)sim::pluginSymbol(t.name))
			globals[t.name] = std::string(p, strnlen(p, t.size));
	return globals;
}

namespace
{

const char *outcomeName(int exitCode)
{
	switch (exitCode) {
	case kExitOk:
		return "ok";
	case kExitOutput:
		return "output_failed";
	case kExitCrash:
		return "crashed";
	case kExitPowerCut:
		return "power_cut";
	case kExitHang:
		return "hung";
	case kExitLeak:
		return "leaked";
	case kExitNoExit:
		return "exit_expected";
	case kExitGolden:
		return "golden_differs";
	// Every code without a case above reads as bad input, so a new exit code needs its own case
	// here.
	default:
		return "bad_input";
	}
}

// Gives null when there was no fault. how counts only without a signal: then signal is null and
// how tells what happened. With neither, as a hang may have, both fields are left out.
Json jsonFault(const Fault &f, const std::string &how)
{
	if (!f.happened)
		return nullptr;
	Json out = Json::object();
	if (f.signal) {
		out["signal"] = f.signal;
		out["name"] = signalText(f.signal);
	} else if (!how.empty()) {
		out["signal"] = nullptr;
		out["how"] = how;
	}
	out["event"] = f.event;
	out["call"] = f.call;
	out["key"] = f.key.empty() ? Json(nullptr) : Json(f.key);
	out["backtrace"] = f.backtrace;
	return out;
}

Json blocks(long count, long bytes)
{
	return Json{{"blocks", count}, {"bytes", bytes}};
}

// What is only known from a run that got to its end, null otherwise.
template <typename T> Json ifDone(bool done, const T &value)
{
	return done ? Json(value) : Json(nullptr);
}

} // namespace

Json report(const Outcome &out, const GoldenResult &gold, const std::vector<std::string> &log,
            int exitCode)
{
	bool done = out.finished;
	// The result of TAP_Main is known only from a finished run. Otherwise a delivered event proves
	// it, since play() sends none until TAP_Main has returned nonzero: a crash in TAP_Main itself
	// leaves 0 events and so not resident.
	bool resident = done ? out.mainResult != 0 : out.events > 0;
	// Made as an array at once, so that a run without shots gives [] and not null.
	Json shots = Json::array();
	for (const Shot &s : out.shots)
		shots.push_back(
		        Json{{"file", s.file}, {"event", s.event}, {"osd_empty", s.osdEmpty}});
	Json console = Json::array();
	for (const Line &l : out.console)
		console.push_back(l.text);
	Json r = Json::object();
	r["exit_code"] = exitCode;
	r["outcome"] = outcomeName(exitCode);
	r["plugin"] = {{"name", out.info.name},
	               {"description", out.info.description},
	               {"author", out.info.author},
	               {"date", out.info.etc}};
	r["resident"] = resident;
	r["exited"] = out.exited;
	r["exit_calls"] = ifDone(done, out.exitCalls);
	r["events"] = out.events;
	r["crashed"] = jsonFault(out.crashed, out.lostHow);
	r["hung"] = jsonFault(out.hung, "");
	r["console"] = console;
	r["log"] = log;
	// After TAP_Exit every block still held is a leak; before it, in use.
	r["live"] = done ? blocks(out.exited ? 0 : out.heldBlocks, out.exited ? 0 : out.heldBytes)
	                 : Json(nullptr);
	// The counterpart of live, from the same counts: 2 blocks of 64 bytes in all held after
	// TAP_Exit give live 0 and 0, leaked 2 and 64.
	r["leaked"] = done ? blocks(out.exited ? out.heldBlocks : 0, out.exited ? out.heldBytes : 0)
	                   : Json(nullptr);
	r["peak_bytes"] = ifDone(done, out.peakBytes);
	r["regions_left"] = ifDone(done, out.regionsLeft);
	r["osd_empty"] = ifDone(done, out.osdEmpty);
	r["shots"] = shots;
	r["keys_unplayed"] = out.keysUnplayed;
	r["golden"] = gold.used ? gold.json : Json(nullptr);
	r["output_errors"] = out.outputErrors;
	// The receiver's own account of the run, from the run's process.
	if (done)
		for (const auto &f : out.fields.items())
			r[f.key()] = f.value();
	// An unfinished run copies no fields, so the key is set here for readers to find.
	if (!done)
		r["globals"] = Json::object();
	return r;
}

// The exit code is in the text before the write is tried; on false the caller picks the final code
// and prints the message.
bool writeReport(const Options &o, const Outcome &out, const GoldenResult &gold,
                 const std::vector<std::string> &log, int exitCode)
{
	std::string why;
	return sim::writeHostFile(o.report, reportText(report(out, gold, log, exitCode)), &why);
}
void printSummary(const Outcome &out, const GoldenResult &gold, int exitCode)
{
	std::printf("plug-in:  %s (%s)\n", out.info.name.c_str(), out.info.description.c_str());
	if (out.crashed.happened) {
		const Fault &c = out.crashed;
		// The text built for the key is a temporary, which lives until the printf call is done;
		// its pointer must not be kept beyond that.
		std::printf("crashed:  %s in %s, event %ld%s\n",
		            c.signal ? signalText(c.signal).c_str() : out.lostHow.c_str(),
		            c.call.c_str(), c.event,
		            c.key.empty() ? "" : (" (key " + c.key + ")").c_str());
		for (const std::string &f : c.backtrace)
			std::printf("          at %s\n", f.c_str());
	}
	if (out.hung.happened) {
		const Fault &h = out.hung;
		std::printf("hung:     in %s, event %ld%s\n", h.call.c_str(), h.event,
		            h.key.empty() ? "" : (" (key " + h.key + ")").c_str());
		for (const std::string &f : h.backtrace)
			std::printf("          at %s\n", f.c_str());
	}
	if (out.powerCut)
		std::printf("power:    cut at host file call %d\n", out.powerCut);
	// The totals below mean something only when the run got to its end, as with the nulls in the
	// report.
	if (out.finished) {
		std::printf("events:   %ld, %s, %s\n", out.events,
		            out.mainResult ? "resident" : "not resident (TAP_Main returned 0)",
		            out.exited ? "exited" : "still running");
		std::printf("memory:   %ld blocks, %ld bytes %s (peak use %ld bytes)\n",
		            out.heldBlocks, out.heldBytes,
		            out.exited ? "leaked (held after TAP_Exit)" : "live", out.peakBytes);
		std::printf("regions:  %ld left%s\n", out.regionsLeft,
		            out.osdEmpty ? "; the OSD is empty at the end" : "");
	}
	if (!out.keysUnplayed.empty()) {
		std::string keys;
		for (const std::string &k : out.keysUnplayed)
			keys += " " + k;
		// Each key brings its own leading space, hence none after the colon.
		std::printf("unplayed:%s\n", keys.c_str());
	}
	if (gold.used)
		std::printf("golden:   %d compared, %d updated, %zu failed\n", gold.compared,
		            gold.updated, gold.failures.size());
	std::printf("result:   %s (exit code %d)\n", outcomeName(exitCode), exitCode);
}

} // namespace tapsim
