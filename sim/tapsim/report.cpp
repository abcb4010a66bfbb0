// tapsim's report: the JSON file of --report and the summary on stdout.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "hostfile.h"
#include "tapsim.h"

namespace fs = std::filesystem;

namespace tapsim
{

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

namespace
{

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

} // namespace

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
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		lines.push_back(line);
	}
	return lines;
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
	default:
		return "bad_input";
	}
}

std::string jsonList(const std::vector<std::string> &items, bool quote)
{
	std::string out = "[";
	for (size_t i = 0; i < items.size(); i++)
		out += (i ? ", " : "") + (quote ? json(items[i]) : items[i]);
	return out + "]";
}

std::string jsonFault(const Fault &f, const std::string &how)
{
	if (!f.happened)
		return "null";
	std::string out = "{";
	if (f.signal)
		out += "\"signal\": " + std::to_string(f.signal) +
		       ", \"name\": " + json(signalText(f.signal)) + ", ";
	else if (!how.empty())
		out += "\"signal\": null, \"how\": " + json(how) + ", ";
	out += "\"event\": " + std::to_string(f.event) + ", \"call\": " + json(f.call) +
	       ", \"key\": " + (f.key.empty() ? std::string("null") : json(f.key));
	std::string frames = "[";
	for (size_t i = 0; i < f.backtrace.size(); i++)
		frames += (i ? ",\n      " : "\n      ") + json(f.backtrace[i]);
	frames += f.backtrace.empty() ? "]" : "\n    ]";
	return out + ",\n    \"backtrace\": " + frames + "}";
}

std::string blocks(long count, long bytes)
{
	return "{\"blocks\": " + std::to_string(count) + ", \"bytes\": " + std::to_string(bytes) +
	       "}";
}

std::string consoleText(const std::vector<Line> &lines)
{
	std::vector<std::string> text;
	for (const Line &l : lines)
		text.push_back(l.text);
	return jsonLines(text);
}

} // namespace

bool writeReport(const Options &o, const Outcome &out, const GoldenResult &gold,
                 const std::vector<std::string> &log, int exitCode)
{
	bool done = out.finished;
	bool resident = done ? out.mainResult != 0 : out.events > 0;
	std::string shots = "[";
	for (size_t i = 0; i < out.shots.size(); i++)
		shots += std::string(i ? ",\n    " : "\n    ") +
		         "{\"file\": " + json(out.shots[i].file) +
		         ", \"event\": " + std::to_string(out.shots[i].event) +
		         ", \"osd_empty\": " + (out.shots[i].osdEmpty ? "true" : "false") + "}";
	shots += out.shots.empty() ? "]" : "\n  ]";
	std::ostringstream r;
	r << "{\n  \"exit_code\": " << exitCode << ",\n"
	  << "  \"outcome\": " << json(outcomeName(exitCode)) << ",\n"
	  << "  \"plugin\": {\"name\": " << json(out.info.name)
	  << ", \"description\": " << json(out.info.description)
	  << ", \"author\": " << json(out.info.author) << ", \"date\": " << json(out.info.etc)
	  << "},\n"
	  << "  \"resident\": " << (resident ? "true" : "false") << ",\n"
	  << "  \"exited\": " << (out.exited ? "true" : "false") << ",\n"
	  << "  \"exit_calls\": " << (done ? std::to_string(out.exitCalls) : "null") << ",\n"
	  << "  \"events\": " << out.events << ",\n"
	  << "  \"crashed\": " << jsonFault(out.crashed, out.lostHow) << ",\n"
	  << "  \"hung\": " << jsonFault(out.hung, "") << ",\n"
	  << "  \"console\": " << consoleText(out.console) << ",\n"
	  << "  \"log\": " << jsonLines(log) << ",\n"
	  << "  \"live\": "
	  << (done ? blocks(out.exited ? 0 : out.heldBlocks, out.exited ? 0 : out.heldBytes)
	           : "null")
	  << ",\n"
	  << "  \"leaked\": "
	  << (done ? blocks(out.exited ? out.heldBlocks : 0, out.exited ? out.heldBytes : 0)
	           : "null")
	  << ",\n"
	  << "  \"peak_bytes\": " << (done ? std::to_string(out.peakBytes) : "null") << ",\n"
	  << "  \"regions_left\": " << (done ? std::to_string(out.regionsLeft) : "null") << ",\n"
	  << "  \"osd_empty\": " << (done ? (out.osdEmpty ? "true" : "false") : "null") << ",\n"
	  << "  \"shots\": " << shots << ",\n"
	  << "  \"keys_unplayed\": " << jsonList(out.keysUnplayed, true) << ",\n"
	  << "  \"golden\": " << (gold.used ? gold.json : "null") << ",\n"
	  << "  \"output_errors\": " << jsonList(out.outputErrors, true);
	for (const auto &f : out.fields)
		r << ",\n  " << json(f.first) << ": " << f.second;
	if (!done)
		r << ",\n  \"globals\": {}";
	r << "\n}\n";
	std::string why;
	return sim::writeHostFile(o.report, r.str(), &why);
}

void printSummary(const Outcome &out, const GoldenResult &gold, int exitCode)
{
	std::printf("plug-in:  %s (%s)\n", out.info.name.c_str(), out.info.description.c_str());
	if (out.crashed.happened) {
		const Fault &c = out.crashed;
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
		std::printf("unplayed:%s\n", keys.c_str());
	}
	if (gold.used)
		std::printf("golden:   %d compared, %d updated, %zu failed\n", gold.compared,
		            gold.updated, gold.failures.size());
	std::printf("result:   %s (exit code %d)\n", outcomeName(exitCode), exitCode);
}

} // namespace tapsim
