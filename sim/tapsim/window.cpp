// tapsim --window: the receiver's screen in a desktop window, the keyboard as
// its remote control. The window lives in the run's process beside the
// plug-in and feeds the run loop: the steps of the command line first, then
// the keys pressed, with idle ticks at the receiver's pace in between.
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <regex>

#include "calendar.h"
#include "tapsim.h"
#include "window.h"

namespace fs = std::filesystem;

namespace tapsim
{
namespace
{

// Keys of --keys and --script are shown one by one.
constexpr int kScriptKeyMs = 250;
constexpr int kEndedMs = 1500;
// The TV frame around the picture, in picture pixels.
constexpr int kMargin = 32;
constexpr uint32_t kBezel = 0xFF2E2E2E, kBezelEdge = 0xFF1A1A1A, kHint = 0xFF8C8C8C;

// Signed, so that times can be subtracted and compared with deadlines that already lie in the
// past.
int64_t nowMs()
{
	return int64_t(SDL_GetTicks64());
}

// The last frame, shared with tapsim's own process so that it can show it
// when the plug-in takes the run's process down; the same record tells the
// next run that F5 on the crash screen started it.
struct SharedFrame {
	volatile int valid;
	volatile int x, y;
	volatile int restarted; // the run was started anew with F5 on the crash screen
	uint32_t px[sim::kScreenW * sim::kScreenH];
};
// Stays null when the mapping fails: render() then skips the copy and windowShowFault() starts
// from a black picture in the middle of the desktop.
SharedFrame *shared = nullptr;

// The session as a key script: idle ticks run together into one "idle N".
struct Recorder {
	// Null without --record, which turns add() into a no-op.
	FILE *f = nullptr;
	long idle = 0;

	// Has to run before any other step is written, or the ticks would land behind it. Three ticks
	// and then a key come out as "idle 3" followed by the key's line.
	void flushIdle()
	{
		if (f && idle)
			std::fprintf(f, "idle %ld\n", idle);
		idle = 0;
	}
	void add(const Step &s)
	{
		if (!f)
			return;
		if (s.kind == Step::Idle) {
			idle += s.count;
			return;
		}
		flushIdle();
		// A named key is written by name because its code depends on the model's remote; a key
		// given as a code is written as that code.
		if (s.kind == Step::Wait)
			std::fprintf(f, "wait %ld\n", s.count);
		else if (s.kind == Step::Reload)
			std::fprintf(f, "reload\n");
		else if (s.named)
			std::fprintf(f, "%s\n", s.label.c_str());
		else
			std::fprintf(f, "0x%X\n", s.code);
		// Flushed at each line, so the steps up to a crash are in the file even if close() is not
		// reached.
		std::fflush(f);
	}
	void close()
	{
		flushIdle();
		if (f)
			std::fclose(f);
		f = nullptr;
	}
};

// With framebuffer acceleration SDL may turn the window into an OpenGL one
// at its first frame, which on X11 destroys the X window and makes a new one:
// a tool that found the first (xdotool, a screen grabber) is left with a
// window that is gone. The plain X11 framebuffer shows the same pixels.
void noWindowRecreation()
{
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// The window and its TV frame, for the plug-in's screen and for the crash
// screen alike.
struct View {
	SDL_Window *win = nullptr;
	SDL_Surface *frame = nullptr; // the whole window, ARGB
	int scale = 1;
};

int frameW(int scale)
{
	return (sim::kScreenW + 2 * kMargin) * scale;
}

int frameH(int scale)
{
	return (sim::kScreenH + 2 * kMargin) * scale;
}

// The largest scale whose window fits the desktop, title bar included; 1
// when the desktop does not say how large it is.
int fittingScale()
{
	constexpr int kTitleBar = 40;
	SDL_Rect r;
	if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0)
		return 1;
	int s = 3;
	while (s > 1 && (frameW(s) > r.w || frameH(s) + kTitleBar > r.h))
		s--;
	return s;
}

// Opens the window where the last one was, if tapsim knows where.
bool openView(View *v, const Options &o, const std::string &title, std::string *error)
{
	// Without a desktop SDL would take the whole console's screen.
	const char *x = std::getenv("DISPLAY"), *wl = std::getenv("WAYLAND_DISPLAY");
	const char *driver = std::getenv("SDL_VIDEODRIVER");
	if ((!x || !*x) && (!wl || !*wl) && (!driver || !*driver)) {
		*error = "no desktop to open a window on (DISPLAY is not set)";
		return false;
	}
	// The run's process keeps its own crash and hang handlers.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	noWindowRecreation();
	tolerateGoneXWindows();
	if (SDL_Init(SDL_INIT_VIDEO) != 0) {
		*error = std::string("cannot open a window: ") + SDL_GetError();
		return false;
	}
	v->scale = o.scale ? o.scale : fittingScale();
	int fw = frameW(v->scale), fh = frameH(v->scale);
	bool known = shared && shared->valid;
	int wx = known ? shared->x : int(SDL_WINDOWPOS_CENTERED);
	int wy = known ? shared->y : int(SDL_WINDOWPOS_CENTERED);
	v->win = SDL_CreateWindow(title.c_str(), wx, wy, fw, fh, SDL_WINDOW_SHOWN);
	v->frame = v->win ? SDL_CreateRGBSurfaceWithFormat(0, fw, fh, 32, SDL_PIXELFORMAT_ARGB8888)
	                  : nullptr;
	if (!v->frame) {
		*error = std::string("cannot open a window: ") + SDL_GetError();
		if (v->win)
			SDL_DestroyWindow(v->win);
		v->win = nullptr;
		SDL_Quit();
		return false;
	}
	SDL_SetSurfaceBlendMode(v->frame, SDL_BLENDMODE_NONE);
	return true;
}

void closeView(View *v)
{
	if (v->frame)
		SDL_FreeSurface(v->frame);
	if (v->win)
		SDL_DestroyWindow(v->win);
	*v = View();
	SDL_Quit();
}

// The picture scaled into the TV frame, with a hint below it.
void framePicture(View *v, const Picture &pic, const std::string &hint)
{
	int s = v->scale, fw = v->frame->w, fh = v->frame->h;
	Picture out{fw, fh, std::vector<uint32_t>(size_t(fw) * fh, kBezel)};
	int ox = kMargin * s, oy = kMargin * s;
	for (int e = 1; e <= 2 * s; e++)
		for (int x = ox - e; x < ox + pic.w * s + e; x++)
			for (int y : {oy - e, oy + pic.h * s + e - 1})
				out.px[size_t(y) * fw + x] = kBezelEdge;
	for (int e = 1; e <= 2 * s; e++)
		for (int y = oy - e; y < oy + pic.h * s + e; y++)
			for (int x : {ox - e, ox + pic.w * s + e - 1})
				out.px[size_t(y) * fw + x] = kBezelEdge;
	for (int y = 0; y < pic.h; y++)
		for (int x = 0; x < pic.w; x++) {
			uint32_t p = pic.px[size_t(y) * pic.w + x];
			for (int dy = 0; dy < s; dy++) {
				uint32_t *row = &out.px[size_t(oy + y * s + dy) * fw + ox + x * s];
				for (int dx = 0; dx < s; dx++)
					row[dx] = p;
			}
		}
	drawText(&out, ox, oy + pic.h * s + (kMargin * s - sim::kFontH * s) / 2, hint, kHint, s);
	std::memcpy(v->frame->pixels, out.px.data(), out.px.size() * 4);
}

// The frame on the screen.
void showFrame(View *v)
{
	SDL_Surface *screen = SDL_GetWindowSurface(v->win);
	if (screen) {
		SDL_BlitSurface(v->frame, nullptr, screen, nullptr);
		SDL_UpdateWindowSurface(v->win);
	}
}

// The remote key being held down. There is room for one: a newer press replaces it, and only the
// release of that same key ends it.
struct Held {
	bool on = false;
	SDL_Keycode sym = 0;
	Step step;
	int64_t nextAt = 0;
};

struct Window {
	Options o;
	sim::Config cfg;
	const sim::PluginInfo *info = nullptr; // a reload loads it anew in place
	std::string pluginName, modelText;
	uint32_t remote = 1;
	View view;
	bool help = false, closed = false, dirty = true;
	std::string banner;      // a line across the picture: "plug-in ended", ...
	int64_t bannerUntil = 0; // a banner that goes away by itself: when
	// sim::syncCount() at the last frame; present() draws again when the two differ.
	int lastSync = -1;
	std::string lastTitle;
	int64_t nextTick = 0, nextScriptKey = 0;
	// The command line's steps, from the loop's own source, which keeps
	// count of them for the report of a run that breaks off.
	std::function<bool(Step *)> script;
	Step scriptStep;
	// haveScript means scriptStep still has something to play. scriptDone is set once the source
	// runs dry, and it is what lets the keyboard act as the remote.
	bool haveScript = false, scriptDone = false;
	// Ticks already played of the idle step in scriptStep.
	long scriptIdle = 0;
	bool realClock = false;
	// The desktop time from which real seconds are counted; clockMoved is how many of them have
	// already gone to the plug-in as wait steps.
	int64_t clockBase = 0;
	long clockMoved = 0;
	// Steps made by key presses, kept in order until take() hands them out.
	std::deque<Step> pending;
	Held held;
	Recorder rec;
};
Window *w = nullptr;

std::string clockText()
{
	word mjd = 0;
	byte h = 0, m = 0, s = 0;
	TAP_GetTime(&mjd, &h, &m, &s);
	int y = 0, mo = 0, d = 0;
	sim::civilFromMjd(mjd, &y, &mo, &d);
	char t[32];
	std::snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, m, s);
	return t;
}

void readModel(Window *win)
{
	std::vector<Model> models;
	modelsOnDisk(win->cfg.diskRoot, &models, nullptr);
	win->remote = remoteTypeOf(models, win->cfg.model);
	char id[16];
	std::snprintf(id, sizeof id, "0x%04X", unsigned(win->cfg.model));
	win->modelText = id;
	for (const Model &m : models)
		if (m.sysId == (win->cfg.model & 0xFFFF))
			win->modelText = m.name + " (" + id + ")";
}

// An empty line of the map stands for a small gap between two groups.
void drawOverlay(Picture *pic)
{
	std::vector<std::string> lines = keyMapLines(w->remote);
	constexpr int k = 2, lineH = 19, gapH = 8, pad = 12;
	int width = 0, height = 0;
	for (const std::string &l : lines) {
		width = std::max(width, textWidth(l, k));
		height += l.empty() ? gapH : lineH;
	}
	int boxW = width + 2 * pad, boxH = height + 2 * pad - 2;
	int x0 = (pic->w - boxW) / 2, y0 = (pic->h - boxH) / 2;
	dim(pic, x0, y0, boxW, boxH, 210);
	int y = y0 + pad;
	for (size_t i = 0; i < lines.size(); i++) {
		bool heading = i == 0 || i + 1 == lines.size();
		drawText(pic, x0 + pad, y, lines[i], heading ? 0xFFFFD75A : 0xFFE8E8E8, k);
		y += lines[i].empty() ? gapH : lineH;
	}
}

void drawBanner(Picture *pic, const std::string &text)
{
	constexpr int k = 3;
	// The whole picture is darkened first and the strip a second time, so the text stands on the
	// darkest part.
	dim(pic, 0, 0, pic->w, pic->h, 120);
	int tw = textWidth(text, k), y = pic->h / 2 - 24;
	dim(pic, 0, y, pic->w, 48, 200);
	drawText(pic, (pic->w - tw) / 2, y + 10, text, 0xFFFFFFFF, k);
}

// The receiver's screen with tapsim's own drawing on it.
void render()
{
	Picture pic{sim::kScreenW, sim::kScreenH, sim::screen()};
	for (uint32_t &p : pic.px)
		p |= 0xFF000000;
	if (shared) {
		std::memcpy(shared->px, pic.px.data(), sizeof shared->px);
		shared->valid = 1;
		SDL_GetWindowPosition(w->view.win, (int *)&shared->x, (int *)&shared->y);
	}
	if (!w->banner.empty())
		drawBanner(&pic, w->banner);
	if (w->help)
		drawOverlay(&pic);
	framePicture(&w->view, pic, "? or H: the keys");
	showFrame(&w->view);
	w->lastSync = sim::syncCount();
	w->dirty = false;
}

// A banner for a moment, over whatever the plug-in shows.
void flash(const std::string &text)
{
	constexpr int kFlashMs = 1500;
	w->banner = text;
	w->bannerUntil = nowMs() + kFlashMs;
	w->dirty = true;
}

void updateTitle()
{
	std::string title = w->pluginName + " - " + w->modelText + " - " + clockText();
	if (title != w->lastTitle) {
		SDL_SetWindowTitle(w->view.win, title.c_str());
		w->lastTitle = title;
	}
}

void present()
{
	if (w->closed)
		return;
	if (w->bannerUntil && nowMs() >= w->bannerUntil) {
		w->banner.clear();
		w->bannerUntil = 0;
		w->dirty = true;
	}
	if (w->dirty || w->lastSync != sim::syncCount())
		render();
	updateTitle();
}

// F12: the receiver's screen as the plug-in drew it, in the next free name.
void screenshot()
{
	std::string dir = w->o.pngDir.empty() ? "." : w->o.pngDir;
	std::error_code ec;
	for (int n = 0; n < 1000; n++) {
		char name[32];
		std::snprintf(name, sizeof name, "tapsim-shot-%03d.png", n);
		std::string file = (fs::path(dir) / name).string();
		// symlink_status looks at the link itself, so a link that leads nowhere also counts as a
		// taken name.
		if (fs::exists(fs::symlink_status(file, ec)))
			continue;
		if (sim::writeScreenPng(file))
			std::fprintf(stderr, "tapsim: screenshot %s\n", file.c_str());
		else
			std::fprintf(stderr, "tapsim: cannot write the screenshot %s\n",
			             file.c_str());
		// One attempt only: a failed write is reported and not repeated under the next number.
		return;
	}
	std::fprintf(stderr, "tapsim: no free screenshot name in %s\n", dir.c_str());
}

// A key of the keyboard by the name the key map knows it by (the names web
// browsers give keys): the window's one conversion of SDL's keys. Keyboards
// put + and ? on shifted keys, which SDL names by the key.
std::string keyName(const SDL_Keysym &k)
{
	static const struct {
		SDL_Keycode sym;
		const char *name;
	} kNamed[] = {
	        {SDLK_UP, "ArrowUp"},        {SDLK_DOWN, "ArrowDown"},
	        {SDLK_LEFT, "ArrowLeft"},    {SDLK_RIGHT, "ArrowRight"},
	        {SDLK_PAGEUP, "PageUp"},     {SDLK_PAGEDOWN, "PageDown"},
	        {SDLK_RETURN, "Enter"},      {SDLK_KP_ENTER, "NumpadEnter"},
	        {SDLK_ESCAPE, "Escape"},     {SDLK_BACKSPACE, "Backspace"},
	        {SDLK_KP_PLUS, "NumpadAdd"}, {SDLK_KP_MINUS, "NumpadSubtract"},
	        {SDLK_HOME, "Home"},         {SDLK_END, "End"},
	};
	bool shift = k.mod & KMOD_SHIFT, ctrl = k.mod & KMOD_CTRL;
	std::string name;
	for (const auto &n : kNamed)
		if (n.sym == k.sym)
			name = n.name;
	if (k.sym >= SDLK_F1 && k.sym <= SDLK_F12)
		name = "F" + std::to_string(k.sym - SDLK_F1 + 1);
	else if (k.sym == SDLK_EQUALS && shift)
		name = "+";
	else if (k.sym == SDLK_SLASH && shift)
		name = "?";
	else if (name.empty() && k.sym >= 0x20 && k.sym < 0x7F)
		name = std::string(1, char(k.sym));
	return ctrl && !name.empty() ? "Ctrl+" + name : name;
}

const Binding *bindingOf(const SDL_Keysym &k)
{
	std::string name = keyName(k);
	return name.empty() ? nullptr : tapsim::bindingOf(name);
}

void onKey(const SDL_KeyboardEvent &k)
{
	if (k.repeat)
		return; // a held key repeats at the remote's pace, not the keyboard's
	const Binding *b = bindingOf(k.keysym);
	if (!b)
		return;
	// The key map takes the keys while it is shown: Esc, the natural key to
	// close it, must not reach the plug-in behind it.
	if (w->help) {
		if (b->action == Action::Help || k.keysym.sym == SDLK_ESCAPE) {
			w->help = false;
			w->dirty = true;
		} else if (b->action == Action::Close) {
			w->closed = true;
		}
		return;
	}
	switch (b->action) {
	case Action::Remote:
		if (!w->scriptDone)
			return; // the script has the remote until it is played
		w->pending.emplace_back();
		remoteStep(b->remote, w->remote, &w->pending.back());
		w->held.on = true;
		w->held.sym = k.keysym.sym;
		w->held.step = w->pending.back();
		w->held.nextAt = nowMs() + kRepeatDelayMs;
		break;
	case Action::Shot:
		screenshot();
		break;
	case Action::Reload: {
		Step s;
		s.kind = Step::Reload;
		w->pending.push_back(s);
		break;
	}
	case Action::Help:
		w->help = true;
		w->held.on = false;
		w->dirty = true;
		break;
	case Action::Close:
		w->closed = true;
		break;
	}
}

void pump()
{
	SDL_Event e;
	// Takes every waiting event. A quick press and release in one batch still plays once, since
	// onKey() has queued the step before the hold ends. Losing the focus ends the hold too,
	// because the release may then go to another window.
	while (SDL_PollEvent(&e)) {
		if (e.type == SDL_QUIT ||
		    (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
			w->closed = true;
		else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
		                                       e.window.event == SDL_WINDOWEVENT_SHOWN))
			w->dirty = true;
		else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
			w->held.on = false;
		else if (e.type == SDL_KEYDOWN)
			onKey(e.key);
		else if (e.type == SDL_KEYUP && w->held.on && e.key.keysym.sym == w->held.sym)
			w->held.on = false;
	}
}

Step idleStep()
{
	Step s;
	s.kind = Step::Idle;
	s.count = 1;
	return s;
}

// Keeps one step of the script at hand and returns true while there is one to play. Calling it
// again before that step is used up changes nothing.
bool fetchScript(int64_t now)
{
	if (w->haveScript)
		return true;
	if (w->scriptDone)
		return false;
	if (w->script && w->script(&w->scriptStep)) {
		w->haveScript = true;
		w->scriptIdle = 0;
		return true;
	}
	w->scriptDone = true;
	w->clockBase = now; // the real clock starts where the script left it
	return false;
}

// The next scripted step when it is due; false while it is not.
bool scripted(int64_t now, Step *step)
{
	const Step &s = w->scriptStep;
	if (s.kind == Step::Idle) {
		// Dropped here, because the counting below would play one tick before it looks at the
		// count.
		if (s.count <= 0) {
			w->haveScript = false;
			return false;
		}
		if (now < w->nextTick)
			return false;
		// An idle step is handed out tick by tick: for "idle 3" the first two ticks keep the step
		// at hand and the third releases it.
		if (++w->scriptIdle >= s.count)
			w->haveScript = false;
		*step = idleStep();
		return true;
	}
	// Only keys are held back; a wait or a reload goes out at once. Each of them still moves
	// nextScriptKey, so a key after it waits its 250 ms.
	if (s.kind == Step::Key && now < w->nextScriptKey)
		return false;
	*step = s;
	w->haveScript = false;
	w->nextScriptKey = now + kScriptKeyMs;
	return true;
}

// The order is the priority: keys pressed, the script, the repeat of a held key, the real clock,
// an idle tick. While a scripted step is not yet due, nothing below it gets a turn, so the
// script's sequence stays undisturbed.
bool take(int64_t now, Step *step)
{
	if (!w->pending.empty()) {
		*step = w->pending.front();
		w->pending.pop_front();
		return true;
	}
	if (fetchScript(now))
		return scripted(now, step);
	if (w->held.on && now >= w->held.nextAt) {
		*step = w->held.step;
		// Counted from the time the repeat was due and not from now, so small delays do not slow
		// the rate.
		w->held.nextAt += kRepeatMs;
		return true;
	}
	if (w->realClock) {
		// Whole seconds the receiver's clock is behind: 5300 ms after clockBase with 3 seconds
		// already moved gives 5 - 3 = 2, one wait step of 2. After that nothing is due until 6000
		// ms.
		long due = long((now - w->clockBase) / 1000) - w->clockMoved;
		if (due > 0) {
			w->clockMoved += due;
			step->kind = Step::Wait;
			step->count = due;
			return true;
		}
	}
	if (now >= w->nextTick) {
		*step = idleStep();
		return true;
	}
	return false;
}

// Takes the place of the loop's step source and blocks until a step is due, serving the window
// meanwhile. Returns false, which ends the loop, when the plug-in has exited or the window is
// closed.
bool next(Step *step)
{
	for (;;) {
		if (sim::exited())
			return false;
		fetchScript(nowMs()); // while the script lasts, it has the remote
		pump();
		if (w->closed)
			return false;
		int64_t now = nowMs();
		if (take(now, step)) {
			// Keeps the pace without a burst after a delay. With nextTick at 1000, a tick taken at
			// 1005 puts the next at 1020, but one taken at 1500 puts it at 1500 and forgets the
			// missed ones. Keys do not move the tick.
			if (step->kind == Step::Idle || step->kind == Step::Wait)
				w->nextTick = std::max(w->nextTick + kIdleMs, now);
			// Recorded before it is played, so a key that brings the plug-in down is in the
			// script.
			w->rec.add(*step);
			return true;
		}
		present();
		// Sleeps until the earliest deadline, but between 1 and 100 ms: at least 1 so that a
		// deadline already past does not make the loop spin, at most 100 so that the title and the
		// screen are looked at regularly.
		int64_t wake = w->nextTick;
		if (w->held.on)
			wake = std::min(wake, w->held.nextAt);
		if (!w->scriptDone)
			wake = std::min(wake, w->nextScriptKey);
		int wait = int(std::max<int64_t>(1, std::min<int64_t>(wake - now, 100)));
		// With a null event SDL only waits and leaves the event in its queue, where pump() finds
		// it.
		SDL_WaitEventTimeout(nullptr, wait);
	}
}

} // namespace

bool windowBuilt()
{
	return true;
}

void windowPrepare(const Options &)
{
	if (shared)
		return;
	void *p = mmap(nullptr, sizeof(SharedFrame), PROT_READ | PROT_WRITE,
	               MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	shared = p == MAP_FAILED ? nullptr : new (p) SharedFrame();
}

bool windowOpen(const Options &o, const sim::Config &cfg, std::string *error)
{
	w = new Window();
	w->o = o;
	w->cfg = cfg;
	readModel(w);
	if (!openView(&w->view, o, "tapsim", error))
		return false;
	if (!o.record.empty()) {
		// A run started anew after a crash goes on with the same recording.
		bool restarted = shared && shared->restarted;
		w->rec.f = std::fopen(o.record.c_str(), restarted ? "a" : "w");
		if (!w->rec.f) {
			*error = "--record " + o.record + ": " + std::strerror(errno);
			return false;
		}
		if (restarted)
			std::fprintf(w->rec.f, "# The plug-in stopped here; F5 started it anew.\n");
		else
			std::fprintf(
			        w->rec.f,
			        "# A tapsim --window session. It replays to the same screens with\n"
			        "#   tapsim %s\n",
			        replayCommand(o).c_str());
	}
	w->realClock = !o.nowGiven;
	return true;
}

void windowAttach(const sim::PluginInfo &info, PlayHooks *hooks)
{
	w->info = &info;
	w->pluginName = info.name.empty() ? fs::path(w->o.plugin).filename().string() : info.name;
	w->clockBase = w->nextTick = w->nextScriptKey = nowMs();
	if (shared && shared->restarted) {
		std::fprintf(stderr, "tapsim: reloaded %s\n", w->pluginName.c_str());
		flash("reloaded " + w->pluginName);
	}
	updateTitle();
	render();
	w->script = hooks->next;
	hooks->next = next;
	auto end = hooks->end;
	hooks->end = [end](long event) {
		if (end)
			end(event);
		present();
	};
	auto reload = hooks->reload;
	hooks->reload = [reload]() {
		w->banner.clear();
		w->dirty = true;
		if (reload && reload()) {
			if (!w->info->name.empty())
				w->pluginName = w->info->name;
			std::fprintf(stderr, "tapsim: reloaded %s\n", w->pluginName.c_str());
			flash("reloaded " + w->pluginName);
			return true;
		}
		w->banner = "reload failed: see the terminal";
		w->bannerUntil = 0;
		present();
		return false;
	};
}

void windowFinish(const Played &played)
{
	w->rec.close();
	if (!w->closed) {
		w->banner = sim::exited()       ? "plug-in ended"
		            : played.mainResult ? ""
		                                : "plug-in not resident";
		w->bannerUntil = 0;
		w->dirty = true;
		present();
		for (int64_t until = nowMs() + kEndedMs; !w->closed && nowMs() < until;) {
			pump();
			if (w->dirty)
				render();
			SDL_WaitEventTimeout(nullptr, 50);
		}
	}
	closeView(&w->view);
}

bool windowShowFault(const Options &o, const std::vector<std::string> &lines)
{
	View v;
	std::string error;
	if (!openView(&v, o, "tapsim - " + lines.front(), &error))
		return false;
	Picture pic{sim::kScreenW, sim::kScreenH,
	            std::vector<uint32_t>(size_t(sim::kScreenW) * sim::kScreenH, 0xFF000000)};
	if (shared && shared->valid)
		pic.px.assign(shared->px, shared->px + pic.px.size());
	dim(&pic, 0, 0, pic.w, pic.h, 170);
	int ty = 150;
	for (size_t i = 0; i < lines.size(); i++) {
		int k = i == 0 ? 3 : 2;
		drawText(&pic, 40, ty, lines[i], i == 0 ? 0xFFFF6A5A : 0xFFFFFFFF, k);
		ty += i == 0 ? 40 : 22;
	}
	drawText(&pic, 40, ty + 20, "F5 starts the plug-in file anew on the same disk.", 0xFFB0B0B0,
	         2);
	drawText(&pic, 40, ty + 42, "Esc or closing the window ends tapsim.", 0xFFB0B0B0, 2);
	std::fprintf(stderr, "tapsim: the window shows what happened; F5 starts the plug-in anew, "
	                     "Esc or closing the window ends tapsim\n");
	// Enter is the remote's OK, most likely the key that just brought the
	// plug-in down: only Esc, Ctrl+Q or the window's close end the screen.
	framePicture(&v, pic, "F5: start anew   Esc: end");
	bool restart = false;
	for (bool done = false; !done;) {
		showFrame(&v);
		SDL_Event e;
		if (!SDL_WaitEventTimeout(&e, 500))
			continue;
		if (e.type == SDL_QUIT ||
		    (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
			done = true;
		else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
			const Binding *b = bindingOf(e.key.keysym);
			restart = b && b->action == Action::Reload;
			done = restart || e.key.keysym.sym == SDLK_ESCAPE ||
			       (b && b->action == Action::Close);
		}
	}
	if (shared) {
		SDL_GetWindowPosition(v.win, (int *)&shared->x, (int *)&shared->y);
		shared->restarted = restart;
	}
	closeView(&v);
	return restart;
}

int textWidth(const std::string &text, int k)
{
	// Counts bytes, as drawText() does, so both agree on text outside ASCII. Each glyph has one
	// blank column after it, the last one too.
	return int(text.size()) * (sim::kFontW + 1) * k;
}

int drawText(Picture *pic, int x, int y, const std::string &text, uint32_t colour, int k)
{
	int cx = x;
	for (unsigned char c : text) {
		const uint8_t *g = sim::fontGlyph(c);
		for (int r = 0; r < sim::kFontH; r++)
			for (int col = 0; col < sim::kFontW; col++) {
				// Bit kFontW - 1 of a glyph row is its leftmost pixel.
				if (!(g[r] & (1 << (sim::kFontW - 1 - col))))
					continue;
				for (int dy = 0; dy < k; dy++)
					for (int dx = 0; dx < k; dx++) {
						int px = cx + col * k + dx, py = y + r * k + dy;
						// Clipped pixel by pixel, so text may start or run outside the picture.
						if (px >= 0 && py >= 0 && px < pic->w &&
						    py < pic->h)
							pic->px[size_t(py) * pic->w + px] = colour;
					}
			}
		cx += (sim::kFontW + 1) * k;
	}
	return cx - x;
}

void dim(Picture *pic, int x, int y, int w, int h, int amount)
{
	// The rectangle is cut to the picture, so callers may pass one that reaches over its edges.
	for (int py = std::max(0, y); py < std::min(pic->h, y + h); py++)
		for (int px = std::max(0, x); px < std::min(pic->w, x + w); px++) {
			uint32_t &p = pic->px[size_t(py) * pic->w + px];
			// amount must lie between 0 and 256: 0 keeps the colour, 256 gives black, and 128
			// turns a channel of 200 into 200 * 128 / 256 = 100.
			uint32_t r = (p >> 16 & 0xFF) * uint32_t(256 - amount) / 256;
			uint32_t g = (p >> 8 & 0xFF) * uint32_t(256 - amount) / 256;
			uint32_t b = (p & 0xFF) * uint32_t(256 - amount) / 256;
			p = 0xFF000000 | r << 16 | g << 8 | b;
		}
}

} // namespace tapsim
