// The window's own parts (built with SDL2 only): the keyboard map and the
// drawing of tapsim's texts over the picture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tapsim
{

// What a key of the keyboard does in the window.
enum class Action { Remote, Shot, Reload, Help, Close };

struct Binding {
	SDL_Keycode sym;
	const char *keyboard; // the key as the map lists it
	Action action;
	const char *remote; // Action::Remote: the remote key's name
};

// The binding of a pressed key (shift and control as SDL reports them), or
// null when the key does nothing.
const Binding *bindingOf(SDL_Keycode sym, Uint16 mod);
// The whole map, in the order the overlay lists it.
const std::vector<Binding> &keyMap();
// The overlay's lines: each remote key with its keyboard keys and the code it
// sends on a remote of that type, then the window's own keys.
std::vector<std::string> keyMapLines(uint32_t remoteType);

// On X11: protocol errors about windows that are gone no longer end the
// process. Call it before SDL starts: SDL keeps the handler it finds as the
// one to fall back to and puts it back in places, which would bring Xlib's
// own (that ends the process) back if it came first.
void tolerateGoneXWindows();

// A picture in tapsim's ARGB pixels.
struct Picture {
	int w = 0, h = 0;
	std::vector<uint32_t> px;
};
// Text in the host's built-in font, each pixel of it k x k; returns the width.
int drawText(Picture *pic, int x, int y, const std::string &text, uint32_t colour, int k);
int textWidth(const std::string &text, int k);
// Darkens a rectangle towards black by amount/256.
void dim(Picture *pic, int x, int y, int w, int h, int amount);

} // namespace tapsim
