// The keyboard as the remote control: every key tapsim knows by name has a
// key of the keyboard, and a few keys belong to the window itself.
#include <cstdio>

#include "tapsim.h"
#include "window.h"

namespace tapsim
{
namespace
{

// The order shows: find() takes the first entry for a key, and keyMapLines() lists the keys of one
// remote name as they stand here, "Esc, Backspace" for Exit. Remote names must be spelt exactly as
// in sim::keyNames(); window actions have a null one.
const std::vector<Binding> kMap = {
        {SDLK_LEFT, "Left arrow", Action::Remote, "Left"},
        {SDLK_RIGHT, "Right arrow", Action::Remote, "Right"},
        {SDLK_UP, "Up arrow", Action::Remote, "Up"},
        {SDLK_DOWN, "Down arrow", Action::Remote, "Down"},
        {SDLK_RETURN, "Enter", Action::Remote, "Ok"},
        {SDLK_KP_ENTER, "keypad Enter", Action::Remote, "Ok"},
        {SDLK_ESCAPE, "Esc", Action::Remote, "Exit"},
        {SDLK_BACKSPACE, "Backspace", Action::Remote, "Exit"},
        {SDLK_r, "R", Action::Remote, "Record"},
        {SDLK_l, "L", Action::Remote, "Recall"},
        {SDLK_F1, "F1", Action::Remote, "Red"},
        {SDLK_F2, "F2", Action::Remote, "Green"},
        {SDLK_g, "G", Action::Remote, "Green"},
        {SDLK_F3, "F3", Action::Remote, "Yellow"},
        {SDLK_y, "Y", Action::Remote, "Yellow"},
        {SDLK_F4, "F4", Action::Remote, "Blue"},
        {SDLK_b, "B", Action::Remote, "Blue"},
        {SDLK_w, "W", Action::Remote, "White"},
        {SDLK_a, "A", Action::Remote, "Ab"},
        {SDLK_PAGEUP, "Page Up", Action::Remote, "PageUp"},
        {SDLK_PAGEDOWN, "Page Down", Action::Remote, "PageDown"},
        {SDLK_PLUS, "+", Action::Remote, "VolUp"},
        {SDLK_KP_PLUS, "keypad +", Action::Remote, "VolUp"},
        {SDLK_MINUS, "-", Action::Remote, "VolDown"},
        {SDLK_KP_MINUS, "keypad -", Action::Remote, "VolDown"},
        {SDLK_HOME, "Home", Action::Remote, "ChUp"},
        {SDLK_END, "End", Action::Remote, "ChDown"},
        {SDLK_F12, "F12", Action::Shot, nullptr},
        {SDLK_F5, "F5", Action::Reload, nullptr},
        {SDLK_QUESTION, "?", Action::Help, nullptr},
        {SDLK_h, "H", Action::Help, nullptr},
        {SDLK_q, "Ctrl+Q", Action::Close, nullptr},
};

// The pointer leads into the constant table, so callers may keep it while the program runs.
const Binding *find(SDL_Keycode sym)
{
	for (const Binding &b : kMap)
		if (b.sym == sym)
			return &b;
	return nullptr;
}

} // namespace

const Binding *bindingOf(SDL_Keycode sym, Uint16 mod)
{
	bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL;
	// Keyboards put + and ? on shifted keys, which SDL names by the key.
	if (sym == SDLK_EQUALS && shift)
		sym = SDLK_PLUS;
	// Like the step above, this must come before the look-up, since the table knows only the
	// translated key.
	if (sym == SDLK_SLASH && shift)
		sym = SDLK_QUESTION;
	// Q closes the window only together with Ctrl and does nothing alone. It is handled before the
	// next test, which would turn Ctrl+Q away.
	if (sym == SDLK_q)
		return ctrl ? find(SDLK_q) : nullptr;
	// Keeps Ctrl+R, for example, from being sent as Record.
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
	std::vector<std::string> lines;
	for (const std::string &name : sim::keyNames()) {
		std::string keys;
		// The test for a null remote comes first, because a std::string must not be compared with
		// a null pointer.
		for (const Binding &b : kMap)
			if (b.remote && name == b.remote)
				keys += (keys.empty() ? "" : ", ") + std::string(b.keyboard);
		uint32_t code = 0;
		sim::parseKey(name, &code);
		char line[96];
		// Shows the code the chosen remote sends: a key with code 0x10048 is listed as 0x10024 on
		// remote type 2. A name without a keyboard key gets "-".
		std::snprintf(line, sizeof line, "%-9s %-20s 0x%05X", name.c_str(),
		              keys.empty() ? "-" : keys.c_str(), codeOnRemote(code, remoteType));
		lines.push_back(line);
	}
	lines.push_back("");
	// These lines are written by hand, not taken from kMap, so a changed window key must be
	// changed here too.
	lines.push_back("F12       screenshot");
	lines.push_back("F5        reload the plug-in file");
	lines.push_back("? or H    this list");
	lines.push_back("Ctrl+Q    close the window");
	return lines;
}

} // namespace tapsim
