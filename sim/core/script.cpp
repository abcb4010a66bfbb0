// Key scripts: what tapsim --script plays and what the page replays, read
// once for both.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "checks.h"
#include "core.h"

namespace tapsim
{
namespace
{

// Turns the text of a key script into a list of steps, line by line and word by word. Each word
// becomes a reload, an idle or wait with the number after it, or a key whose code parseKey finds.
// The first bad word ends the parse with a message that says where it stands, and an unknown key
// is compared with the known names to suggest a close one.
char low(char c)
{
	return char(std::tolower((unsigned char)c));
}

// Edits (insert, delete, replace, swap two neighbours) from a to b, ignoring
// case.
size_t editDistance(const std::string &a, const std::string &b)
{
	// d[i][j] is the number of edits from the first i characters of a to the first j of b, so the
	// last cell is the answer.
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
			// Two swapped neighbours count as one edit: "ko" against "ok" gives 1, not 2.
			if (i > 1 && j > 1 && low(a[i - 1]) == low(b[j - 2]) &&
			    low(a[i - 2]) == low(b[j - 1]))
				d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
		}
	return d[a.size()][b.size()];
}

std::string suggestKey(const std::string &word)
{
	std::string best;
	// Starting at 3 admits only names within two edits; of equally near names the first listed
	// wins.
	size_t bestDistance = 3;
	for (const std::string &name : sim::keyNames()) {
		size_t d = editDistance(word, name);
		if (d < bestDistance)
			best = name, bestDistance = d;
	}
	return best.empty() ? std::string(" (see --help)") : ": did you mean " + best + "?";
}

} // namespace

bool parseSteps(const std::string &textIn, const std::string &where, std::vector<Step> *steps,
                std::string *error)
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
				lower += low(c);
			if (lower == "idle" || lower == "wait") {
				std::string n;
				if (!(words >> n)) {
					*error = at + ": \"" + w + "\" needs a number";
					return false;
				}
				step.kind = lower == "idle" ? Step::Idle : Step::Wait;
				sim::Check c = sim::checkNumber(n, false, 0, 1000000, &step.count);
				if (!c.ok) {
					*error = at + ": " + w + ": " + c.message;
					return false;
				}
			} else if (lower == "reload") {
				step.kind = Step::Reload;
			} else if (!sim::parseKey(w, &step.code)) {
				*error = at + ": unknown key \"" + w + "\"" + suggestKey(w);
				return false;
			} else {
				step.named = lower.rfind("0x", 0) != 0;
				const char *name = sim::keyName(step.code);
				step.label = name ? name : w;
			}
			// Steps parsed before a bad word stay in the caller's list, which is not cleared here.
			steps->push_back(step);
		}
	}
	return true;
}

} // namespace tapsim
