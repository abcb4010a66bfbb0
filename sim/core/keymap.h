// The keyboard as the remote control: one table, ordered as a remote is laid
// out (navigation, OK and Exit, the colour keys, the rest), then the keys of
// the front end itself. Keys are named as web browsers name them
// (KeyboardEvent.key: "ArrowUp", "Enter", "g", "?", "F5"; the keypad's by
// KeyboardEvent.code: "NumpadEnter"), with "Ctrl+" before a key held with
// Control; each front end turns its own key events into these names (the
// window SDL's, the page the browser's), so that they all agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tapsim
{

// What a key of the keyboard does in the window or the page.
enum class Action { Remote, Shot, Reload, Help, Close };

// The groups of the map, in the order the overlay lists them.
enum class KeyGroup { Navigation, OkExit, Colour, Other, Window };

struct Binding {
	const char *key;      // the key's name
	const char *keyboard; // the key as the map lists it
	Action action;
	const char *remote; // Action::Remote: the remote key's name
	KeyGroup group;
	const char *what; // the front end's own keys: what they do
};

// The binding of a pressed key by its name, or null when the key does
// nothing. A name with "Ctrl+" is bound only where the map says so.
const Binding *bindingOf(const std::string &key);
// The whole map, in the order the overlay lists it.
const std::vector<Binding> &keyMap();
// The overlay's lines: a heading, each remote key with its keyboard keys and
// the code it sends on a remote of that type, then the front end's own keys
// and last how the list is closed; an empty line separates two groups.
std::vector<std::string> keyMapLines(uint32_t remoteType);
// The remote's keys in the map's order (as a remote is laid out), then any
// the keyboard does not have: the keys a drawn remote shows.
std::vector<std::string> remoteKeyNames();

} // namespace tapsim
