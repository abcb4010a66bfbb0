// The keyboard as the remote control: one table, ordered as a remote is laid
// out (navigation, OK and Exit, the colour keys, the rest), then the keys of
// the window itself. Every front end that takes keyboard keys for the remote
// reads this table, so that they all agree.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tapsim
{

// What a key of the keyboard does in the window.
enum class Action { Remote, Shot, Reload, Help, Close };

// The groups of the map, in the order the overlay lists them.
enum class KeyGroup { Navigation, OkExit, Colour, Other, Window };

struct Binding {
	SDL_Keycode sym;
	const char *keyboard; // the key as the map lists it
	Action action;
	const char *remote; // Action::Remote: the remote key's name
	KeyGroup group;
	const char *what; // the window's own keys: what they do
};

// The binding of a pressed key (shift and control as SDL reports them), or
// null when the key does nothing.
const Binding *bindingOf(SDL_Keycode sym, Uint16 mod);
// The whole map, in the order the overlay lists it.
const std::vector<Binding> &keyMap();
// The overlay's lines: a heading, each remote key with its keyboard keys and
// the code it sends on a remote of that type, then the window's own keys and
// last how the list is closed; an empty line separates two groups.
std::vector<std::string> keyMapLines(uint32_t remoteType);

} // namespace tapsim
