// The keyboard as the remote control: every key tapsim knows by name has a
// key of the keyboard, and a few keys belong to the front end itself.
#include "keymap.h"

#include <cstdio>

#include "core.h"

namespace tapsim
{
namespace
{

constexpr KeyGroup kNav = KeyGroup::Navigation, kOk = KeyGroup::OkExit, kColour = KeyGroup::Colour,
                   kOther = KeyGroup::Other, kWindow = KeyGroup::Window;

// The order of the rows is the order of the help list. Rows of one group must stay together, since
// keyMapLines puts a blank line wherever the group changes. A Remote row names its remote key and
// has no description; the other rows have a description and a null remote name.
const std::vector<Binding> kMap = {
        {"ArrowUp", "Up arrow", Action::Remote, "Up", kNav, nullptr},
        {"ArrowDown", "Down arrow", Action::Remote, "Down", kNav, nullptr},
        {"ArrowLeft", "Left arrow", Action::Remote, "Left", kNav, nullptr},
        {"ArrowRight", "Right arrow", Action::Remote, "Right", kNav, nullptr},
        {"PageUp", "Page Up", Action::Remote, "PageUp", kNav, nullptr},
        {"PageDown", "Page Down", Action::Remote, "PageDown", kNav, nullptr},
        {"Enter", "Enter", Action::Remote, "Ok", kOk, nullptr},
        {"NumpadEnter", "keypad Enter", Action::Remote, "Ok", kOk, nullptr},
        {"Escape", "Esc", Action::Remote, "Exit", kOk, nullptr},
        {"Backspace", "Backspace", Action::Remote, "Exit", kOk, nullptr},
        {"F1", "F1", Action::Remote, "Red", kColour, nullptr},
        {"F2", "F2", Action::Remote, "Green", kColour, nullptr},
        {"g", "G", Action::Remote, "Green", kColour, nullptr},
        {"F3", "F3", Action::Remote, "Yellow", kColour, nullptr},
        {"y", "Y", Action::Remote, "Yellow", kColour, nullptr},
        {"F4", "F4", Action::Remote, "Blue", kColour, nullptr},
        {"b", "B", Action::Remote, "Blue", kColour, nullptr},
        {"r", "R", Action::Remote, "Record", kOther, nullptr},
        {"l", "L", Action::Remote, "Recall", kOther, nullptr},
        {"w", "W", Action::Remote, "White", kOther, nullptr},
        {"a", "A", Action::Remote, "Ab", kOther, nullptr},
        {"+", "+", Action::Remote, "VolUp", kOther, nullptr},
        {"NumpadAdd", "keypad +", Action::Remote, "VolUp", kOther, nullptr},
        {"-", "-", Action::Remote, "VolDown", kOther, nullptr},
        {"NumpadSubtract", "keypad -", Action::Remote, "VolDown", kOther, nullptr},
        {"Home", "Home", Action::Remote, "ChUp", kOther, nullptr},
        {"End", "End", Action::Remote, "ChDown", kOther, nullptr},
        {"F12", "F12", Action::Shot, nullptr, kWindow, "screenshot"},
        {"F5", "F5", Action::Reload, nullptr, kWindow, "reload the plug-in file"},
        {"?", "?", Action::Help, nullptr, kWindow, "this list"},
        {"h", "H", Action::Help, nullptr, kWindow, "this list"},
        {"Ctrl+q", "Ctrl+Q", Action::Close, nullptr, kWindow, "close the window"},
};

// The match is exact, case included. The pointer leads into kMap, which is constant, so it stays
// valid while the program runs.
const Binding *find(const std::string &key)
{
	for (const Binding &b : kMap)
		if (key == b.key)
			return &b;
	return nullptr;
}

// Joins the keyboard names of every row for one remote key: "Ok" gives "Enter, keypad Enter". Rows
// with a null remote must be passed over before the comparison, as a std::string cannot be built
// from null.
std::string keysOf(const char *remote)
{
	std::string keys;
	for (const Binding &b : kMap)
		if (b.remote && std::string(b.remote) == remote)
			keys += (keys.empty() ? "" : ", ") + std::string(b.keyboard);
	return keys;
}

} // namespace

// Only a single capital is folded, so "G" finds the row "g", while longer names such as "F1" or
// "Ctrl+q" must match as written. Null means the key has no binding.
const Binding *bindingOf(const std::string &key)
{
	// A letter held with Shift is the same key.
	if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
		return find(std::string(1, char(key[0] - 'A' + 'a')));
	return find(key);
}

const std::vector<Binding> &keyMap()
{
	return kMap;
}

std::vector<std::string> keyMapLines(uint32_t remoteType)
{
	std::vector<std::string> lines = {"Keys on remote type " + std::to_string(remoteType), ""};
	std::vector<std::string> listed;
	const Binding *last = nullptr;
	for (const Binding &b : kMap) {
		if (last && last->group != b.group)
			lines.push_back("");
		// Set before the skips below, so that a row that prints nothing still counts as the
		// previous one.
		last = &b;
		char line[96];
		if (b.action != Action::Remote) {
			// "? or H" share one line.
			if (b.action == Action::Help && std::string(b.key) == "h")
				continue;
			const char *keys = b.action == Action::Help ? "? or H" : b.keyboard;
			std::snprintf(line, sizeof line, "%-9s %s", keys, b.what);
			lines.push_back(line);
			continue;
		}
		// A remote key with several rows is listed once, at its first row, because keysOf already
		// gathers the keyboard names of the later ones.
		bool seen = false;
		for (const std::string &name : listed)
			seen = seen || name == b.remote;
		if (seen)
			continue;
		listed.push_back(b.remote);
		uint32_t code = 0;
		sim::parseKey(b.remote, &code);
		// The 20-character column holds the longest list of the table, "Enter, keypad Enter" with
		// 19, so the codes line up. The code shown is the one this remote type sends.
		std::snprintf(line, sizeof line, "%-9s %-20s 0x%05X", b.remote,
		              keysOf(b.remote).c_str(), codeOnRemote(code, remoteType));
		lines.push_back(line);
	}
	lines.push_back("");
	lines.push_back("Esc, ? or H: close this list");
	return lines;
}

// The keys of kMap come first, in table order, then the remaining names of sim::keyNames that no
// row has.
std::vector<std::string> remoteKeyNames()
{
	std::vector<std::string> names;
	// Keeps the first occurrence of a name: "Exit" stands in two rows but is returned once.
	auto add = [&names](const std::string &name) {
		for (const std::string &n : names)
			if (n == name)
				return;
		names.push_back(name);
	};
	for (const Binding &b : kMap)
		if (b.action == Action::Remote)
			add(b.remote);
	for (const std::string &name : sim::keyNames())
		add(name);
	return names;
}

} // namespace tapsim
