// Golden screenshots: each shot of the run is held against the picture of the
// same name in the --compare folder, or written there with --update-golden.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <system_error>

#include "tapsim.h"

namespace fs = std::filesystem;

namespace tapsim
{
namespace
{

// Shot files of --png-dir: "NNN-KEY.png".
bool isShotName(const std::string &name)
{
	// The regex is built once, on the first call. The whole name must match, and the key part
	// takes no dot, so "003-Ok.png" is a shot while "003-Ok.diff.png" is not.
	static const std::regex shot("[0-9]{3}-[A-Za-z0-9_]*\\.png");
	return std::regex_match(name, shot);
}

// Colour comes first and alpha last, though the pixel holds alpha in its top byte: 0xFF102030 is
// printed as "#102030FF".
std::string hex(uint32_t argb)
{
	char s[16];
	std::snprintf(s, sizeof s, "#%06X%02X", argb & 0xFFFFFF, argb >> 24);
	return s;
}

// The largest difference among the four channels, alpha included, not their sum: 0xFF102030
// against 0xFF142031 gives 4.
int channelDiff(uint32_t a, uint32_t b)
{
	int most = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		// Both sides become int before the subtraction; unsigned values would wrap when b's
		// channel is the larger.
		int d = std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
		most = std::max(most, d);
	}
	return most;
}

// The shot dimmed to grey, with every pixel that differs in magenta.
std::vector<uint32_t> diffPicture(const std::vector<uint32_t> &shot,
                                  const std::vector<bool> &differs)
{
	std::vector<uint32_t> out(shot.size());
	for (size_t i = 0; i < shot.size(); i++) {
		uint32_t p = shot[i];
		// Dividing the sum by 9 takes the mean and then a third of it, so white becomes 85 and the
		// magenta marks stand out.
		uint32_t grey = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 9;
		out[i] = differs[i] ? 0xFFFF00FF : 0xFF000000 | grey << 16 | grey << 8 | grey;
	}
	return out;
}

// Collects the outcome of one golden() call. It refers to the Options rather than copying them, so
// they must outlive it.
struct Check {
	const Options &o;
	GoldenResult r;
	Json items = Json::array();

	// Each problem goes into both lists, as text in r.failures and as an object in items, so the
	// two stay the same length. Keys in more are merged in last and would replace one of the three
	// set here.
	void fail(const std::string &shot, const std::string &gold, const std::string &problem,
	          const Json &more = Json::object())
	{
		r.failures.push_back(shot + ": " + problem);
		Json item{{"shot", shot}, {"golden", gold}, {"problem", problem}};
		item.update(more);
		items.push_back(item);
	}

	// Returns at the first problem found, so a shot adds at most one failure however many pixels
	// differ.
	void compare(const std::string &shot)
	{
		std::string gold = (fs::path(o.compare) / fs::path(shot).filename()).string();
		std::vector<uint32_t> a, b;
		int aw = 0, ah = 0, bw = 0, bh = 0;
		std::string error;
		// Counted before the checks, so a shot without a golden picture is in the total too.
		r.compared++;
		if (!fs::exists(gold)) {
			fail(shot, gold, "no golden picture " + gold);
			return;
		}
		if (!sim::readPng(gold, &b, &bw, &bh, &error)) {
			fail(shot, gold, "cannot read " + gold + ": " + error);
			return;
		}
		if (!sim::readPng(shot, &a, &aw, &ah, &error)) {
			fail(shot, gold, "cannot read the shot: " + error);
			return;
		}
		// The sizes must agree before the pixel loop, which runs over a and uses the same index in
		// b.
		if (aw != bw || ah != bh) {
			fail(shot, gold,
			     "is " + std::to_string(aw) + "x" + std::to_string(ah) + ", " + gold +
			             " is " + std::to_string(bw) + "x" + std::to_string(bh));
			return;
		}
		std::vector<bool> differs(a.size());
		long count = 0, first = -1;
		for (size_t i = 0; i < a.size(); i++)
			if (channelDiff(a[i], b[i]) > o.tolerance) {
				differs[i] = true;
				count++;
				if (first < 0)
					first = long(i);
			}
		if (!count)
			return;
		// Swaps the four characters of ".png" for the new ending: "shots/003-Ok.png" gives
		// "shots/003-Ok.diff.png".
		std::string diff = shot.substr(0, shot.size() - 4) + ".diff.png";
		// A marked picture that cannot be written only loses its mention (null in the JSON); the
		// difference is still reported.
		if (!sim::writePng(diff, diffPicture(a, differs), aw, ah))
			diff.clear();
		// Pixels lie row by row: at a width of 720, index 1450 is x 10, y 2.
		int x = int(first % aw), y = int(first / aw);
		fail(shot, gold,
		     std::to_string(count) + " pixels differ from " + gold + ", the first at (" +
		             std::to_string(x) + ", " + std::to_string(y) + "): " + hex(a[first]) +
		             " instead of " + hex(b[first]) +
		             (diff.empty() ? "" : "; marked in " + diff),
		     Json{{"differing_pixels", count},
		          {"first",
		           {{"x", x},
		            {"y", y},
		            {"shot", hex(a[first])},
		            {"golden", hex(b[first])}}},
		          {"diff", diff.empty() ? Json(nullptr) : Json(diff)}});
	}

	// The error_code form of copy_file does not throw on a failed copy, so the failure is recorded
	// and the remaining shots still get their turn.
	void update(const std::string &shot)
	{
		std::error_code ec;
		fs::path to = fs::path(o.compare) / fs::path(shot).filename();
		if (fs::copy_file(shot, to, fs::copy_options::overwrite_existing, ec))
			r.updated++;
		else
			fail(shot, to.string(),
			     "cannot write " + to.string() + ": " + ec.message());
	}
};

} // namespace

GoldenResult golden(const Options &o, const Outcome &out)
{
	Check c{o, {}, Json::array()};
	if (o.compare.empty())
		return c.r;
	c.r.used = true;
	std::set<std::string> taken;
	for (const Shot &s : out.shots) {
		taken.insert(fs::path(s.file).filename().string());
		if (o.updateGolden)
			c.update(s.file);
		else
			c.compare(s.file);
	}
	// A golden shot the run no longer takes means the run changed: with
	// --update-golden it goes, otherwise the comparison fails. A run that
	// ended early says so by its own exit code instead.
	std::error_code ec;
	// Missing shots mean something only if the run finished and was asked for numbered shots; with
	// --png alone nothing here counts as left over.
	bool wholeRun = out.finished && !o.pngDir.empty();
	for (fs::directory_iterator it(o.compare, ec), end; wholeRun && !ec && it != end;
	     it.increment(ec)) {
		std::string name = it->path().filename().string();
		// Files not named like a numbered shot are left alone, so neither branch below touches
		// other files kept in the folder.
		if (!isShotName(name) || taken.count(name))
			continue;
		if (o.updateGolden)
			fs::remove(it->path(), ec);
		else
			c.fail(name, it->path().string(), "the run took no such shot");
	}
	c.r.json = Json{{"dir", o.compare},
	                {"tolerance", o.tolerance},
	                {"compared", c.r.compared},
	                {"updated", c.r.updated},
	                {"failures", c.items}};
	return c.r;
}

} // namespace tapsim
