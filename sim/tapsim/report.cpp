// tapsim's report: the JSON file of --report and the summary on stdout.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tapsim.h"

namespace fs = std::filesystem;

namespace tapsim
{
namespace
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

} // namespace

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

} // namespace tapsim
