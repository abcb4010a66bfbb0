// The keyboard as the remote control: every key tapsim knows by name has a
// key of the keyboard, and a few keys belong to the window itself.
#include "keymap.h"

#include <cstdio>

#include "tapsim.h"

namespace tapsim
{
namespace
{

constexpr KeyGroup kNav = KeyGroup::Navigation, kOk = KeyGroup::OkExit, kColour = KeyGroup::Colour,
                   kOther = KeyGroup::Other, kWindow = KeyGroup::Window;

// The order of the rows matters. A group's rows must stand together, as keyMapLines puts an empty
// line wherever the group changes, and the keys of one remote key are listed in row order. A
// Remote row needs a remote name and any other row needs its what text, since keyMapLines reads
// them without a null check.
const std::vector<Binding> kMap = {
        {SDLK_UP, "Up arrow", Action::Remote, "Up", kNav, nullptr},
        {SDLK_DOWN, "Down arrow", Action::Remote, "Down", kNav, nullptr},
        {SDLK_LEFT, "Left arrow", Action::Remote, "Left", kNav, nullptr},
        {SDLK_RIGHT, "Right arrow", Action::Remote, "Right", kNav, nullptr},
        {SDLK_PAGEUP, "Page Up", Action::Remote, "PageUp", kNav, nullptr},
        {SDLK_PAGEDOWN, "Page Down", Action::Remote, "PageDown", kNav, nullptr},
        {SDLK_RETURN, "Enter", Action::Remote, "Ok", kOk, nullptr},
        {SDLK_KP_ENTER, "keypad Enter", Action::Remote, "Ok", kOk, nullptr},
        {SDLK_ESCAPE, "Esc", Action::Remote, "Exit", kOk, nullptr},
        {SDLK_BACKSPACE, "Backspace", Action::Remote, "Exit", kOk, nullptr},
        {SDLK_F1, "F1", Action::Remote, "Red", kColour, nullptr},
        {SDLK_F2, "F2", Action::Remote, "Green", kColour, nullptr},
        {SDLK_g, "G", Action::Remote, "Green", kColour, nullptr},
        {SDLK_F3, "F3", Action::Remote, "Yellow", kColour, nullptr},
        {SDLK_y, "Y", Action::Remote, "Yellow", kColour, nullptr},
        {SDLK_F4, "F4", Action::Remote, "Blue", kColour, nullptr},
        {SDLK_b, "B", Action::Remote, "Blue", kColour, nullptr},
        {SDLK_r, "R", Action::Remote, "Record", kOther, nullptr},
        {SDLK_l, "L", Action::Remote, "Recall", kOther, nullptr},
        {SDLK_w, "W", Action::Remote, "White", kOther, nullptr},
        {SDLK_a, "A", Action::Remote, "Ab", kOther, nullptr},
        {SDLK_PLUS, "+", Action::Remote, "VolUp", kOther, nullptr},
        {SDLK_KP_PLUS, "keypad +", Action::Remote, "VolUp", kOther, nullptr},
        {SDLK_MINUS, "-", Action::Remote, "VolDown", kOther, nullptr},
        {SDLK_KP_MINUS, "keypad -", Action::Remote, "VolDown", kOther, nullptr},
        {SDLK_HOME, "Home", Action::Remote, "ChUp", kOther, nullptr},
        {SDLK_END, "End", Action::Remote, "ChDown", kOther, nullptr},
        {SDLK_F12, "F12", Action::Shot, nullptr, kWindow, "screenshot"},
        {SDLK_F5, "F5", Action::Reload, nullptr, kWindow, "reload the plug-in file"},
        {SDLK_QUESTION, "?", Action::Help, nullptr, kWindow, "this list"},
        {SDLK_h, "H", Action::Help, nullptr, kWindow, "this list"},
        {SDLK_q, "Ctrl+Q", Action::Close, nullptr, kWindow, "close the window"},
};

// The first row with this key wins, so a second row for the same sym would never be reached. The
// pointer leads into kMap itself, and callers need not free it.
const Binding *find(SDL_Keycode sym)
{
	for (const Binding &b : kMap)
		if (b.sym == sym)
			return &b;
	return nullptr;
}

// Gathers the keyboard keys of one remote key from the whole table: "Ok" gives "Enter, keypad
// Enter". The window's own rows have a null remote and are passed over before it is made into a
// string.
std::string keysOf(const char *remote)
{
	std::string keys;
	for (const Binding &b : kMap)
		if (b.remote && std::string(b.remote) == remote)
			keys += (keys.empty() ? "" : ", ") + std::string(b.keyboard);
	return keys;
}

} // namespace

const Binding *bindingOf(SDL_Keycode sym, Uint16 mod)
{
	bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL;
	// Keyboards put + and ? on shifted keys, which SDL names by the key.
	if (sym == SDLK_EQUALS && shift)
		sym = SDLK_PLUS;
	// Shift and / become ? here, so the table needs only one row for the question mark.
	if (sym == SDLK_SLASH && shift)
		sym = SDLK_QUESTION;
	// Q has to be settled before the Ctrl test below, which would otherwise drop Ctrl+Q. Q alone
	// does nothing, so a slip of the finger does not close the window.
	if (sym == SDLK_q)
		return ctrl ? find(SDLK_q) : nullptr;
	// Any other key held with Ctrl is ignored: Ctrl+R does not press Record.
	if (ctrl)
		return nullptr;
	return find(sym);
}

const std::vector<Binding> &keyMap()
{
	return kMap;
}

std::vector<std::string> keyMapLines(uint32_t remoteType)
{
	std::vector<std::string> lines = {"Keys on remote type " + std::to_string(remoteType), ""};
	// The remote names that already have their line.
	std::vector<std::string> listed;
	const Binding *last = nullptr;
	for (const Binding &b : kMap) {
		if (last && last->group != b.group)
			lines.push_back("");
		// Set before the rows that are skipped with continue, so the next group change is seen
		// whichever row came last.
		last = &b;
		char line[96];
		if (b.action != Action::Remote) {
			// "? or H" share one line.
			if (b.action == Action::Help && b.sym == SDLK_h)
				continue;
			const char *keys = b.action == Action::Help ? "? or H" : b.keyboard;
			std::snprintf(line, sizeof line, "%-9s %s", keys, b.what);
			lines.push_back(line);
			continue;
		}
		// A remote key gets one line, at its first row: Enter writes the line for Ok with both its
		// keys, and the keypad Enter row is then skipped.
		bool seen = false;
		for (const std::string &name : listed)
			seen = seen || name == b.remote;
		if (seen)
			continue;
		listed.push_back(b.remote);
		uint32_t code = 0;
		sim::parseKey(b.remote, &code);
		// The second column is 20 wide, which just holds "Enter, keypad Enter" with its 19
		// characters, so the codes line up.
		std::snprintf(line, sizeof line, "%-9s %-20s 0x%05X", b.remote,
		              keysOf(b.remote).c_str(), codeOnRemote(code, remoteType));
		lines.push_back(line);
	}
	lines.push_back("");
	lines.push_back("Esc, ? or H: close this list");
	return lines;
}

} // namespace tapsim
