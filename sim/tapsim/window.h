// The window's own parts (built with SDL2 only): the keyboard map
// (keymap.h) and the drawing of tapsim's texts over the picture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "keymap.h"

namespace tapsim
{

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
