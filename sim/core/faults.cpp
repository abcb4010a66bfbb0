// What a crash, hang or power cut of the plug-in is shown as: the same lines
// in tapsim's window and on the web page.
#include "core.h"

namespace tapsim
{
namespace
{

// The characters of a source line the crash screen has room for.
constexpr size_t kFaultSourceChars = 48;
// The frames of the backtrace the screen has room for.
constexpr size_t kFaultFrames = 6;

// "/a/b/c/file.cpp:27" as "..b/c/file.cpp:27" where it is longer than max,
// cut at a folder where one is near enough.
std::string shortPath(const std::string &path, size_t max)
{
	if (path.size() <= max)
		return path;
	std::string tail = path.substr(path.size() - (max - 3));
	size_t slash = tail.find('/');
	if (slash != std::string::npos && slash + 1 < tail.size())
		tail.erase(0, slash);
	return "..." + tail;
}

} // namespace

std::vector<std::string> faultLines(const FaultText &f)
{
	if (f.kind == FaultText::PowerCut)
		return {"The power was cut", "at the plug-in's host file call " +
		                                     std::to_string(f.powerCut) + ", event " +
		                                     std::to_string(f.event)};
	std::vector<std::string> lines;
	lines.push_back(f.kind == FaultText::Crash ? "The plug-in crashed" : "The plug-in hung");
	lines.push_back(f.what);
	lines.push_back("in " + f.call + ", event " + std::to_string(f.event) +
	                (f.key.empty() ? "" : ", key " + f.key));
	// A frame's source line goes on a line of its own, from the end of its
	// path: in full it would run off the screen.
	for (size_t i = 0; i < f.frames.size() && i < kFaultFrames; i++) {
		const std::string source = i < f.sources.size() ? f.sources[i] : "";
		std::string frame = f.frames[i];
		if (!source.empty() && frame.size() > source.size() &&
		    frame.compare(frame.size() - source.size(), source.size(), source) == 0)
			frame.resize(frame.size() - source.size() - 1);
		lines.push_back("  at " + frame);
		if (!source.empty())
			lines.push_back("     " + shortPath(source, kFaultSourceChars));
	}
	return lines;
}

} // namespace tapsim
