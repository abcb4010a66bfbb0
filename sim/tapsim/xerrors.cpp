// X errors in the window. Xlib's default handler ends the process on any
// protocol error, and SDL can still name a window the server has just let go
// (one it destroyed as the session ends): a BadWindow then killed the run in
// the middle of its report. A window that is gone is no reason to stop. When
// no X display is used, the handler is never called.
#include <X11/Xlib.h>

#include <cstdio>

#include "window.h"

namespace tapsim
{

namespace
{

int onXError(Display *display, XErrorEvent *e)
{
	if (e->error_code == BadWindow)
		return 0;
	char text[128];
	XGetErrorText(display, e->error_code, text, sizeof text);
	std::fprintf(stderr, "tapsim: X error: %s (request %d)\n", text, int(e->request_code));
	return 0;
}

} // namespace

void tolerateGoneXWindows()
{
	XSetErrorHandler(onXError);
}

} // namespace tapsim
