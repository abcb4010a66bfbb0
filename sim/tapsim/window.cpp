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

#include "tapsim.h"
#include "window.h"

namespace fs = std::filesystem;

namespace tapsim
{
namespace
{

// The firmware's idle ticks while no key is pressed, and a held key's
// repeats as a remote sends them: one after a pause, then at a steady rate.
constexpr int kIdleMs = 20;
constexpr int kRepeatDelayMs = 500, kRepeatMs = 120;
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
// when the plug-in takes the run's process down.
struct SharedFrame {
	// Set by render() once the pixels are in place; windowShowFault() uses the position and the
	// picture only when it is set.
	volatile int valid;
	volatile int x, y;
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

// The remote key being held down. There is room for one: a newer press replaces it, and only the
// release of that same key ends it.
struct Held {
	bool on = false;
	SDL_Keycode sym = 0;
	Step step;
	int64_t nextAt = 0;
};

// All the state of the open window, reached through w. windowOpen() creates it, windowAttach()
// starts its clocks and connects it to the loop, and both must come before next() runs.
struct Window {
	Options o;
	sim::Config cfg;
	std::string pluginName, modelText;
	uint32_t remote = 1;
	SDL_Window *win = nullptr;
	SDL_Surface *frame = nullptr; // the whole window, ARGB
	int scale = 1;
	// dirty asks for a new frame although the plug-in has not synced its screen: for the overlay,
	// a banner or an uncovered window.
	bool help = false, closed = false, dirty = true;
	std::string banner; // a line across the picture: "plug-in ended", ...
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
	civilFromDays(long(mjd) + kMjdEpoch, &y, &mo, &d);
	char t[32];
	std::snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, m, s);
	return t;
}

// With framebuffer acceleration SDL may turn the window into an OpenGL one
// at its first frame, which on X11 destroys the X window and makes a new one:
// a tool that found the first (xdotool, a screen grabber) is left with a
// window that is gone. The plain X11 framebuffer shows the same pixels.
void noWindowRecreation()
{
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

void readModel(Window *win)
{
	// The first directory with a readable file wins. When neither has one, the model is shown by
	// its number alone.
	std::vector<Model> models;
	std::string error;
	for (const char *dir : {"/ProgramFiles/", "/ProgramFiles/Settings/"})
		if (readModels(win->cfg.diskRoot + dir + "FirmwareTMS.dat", &models, &error))
			break;
	win->remote = remoteTypeOf(models, win->cfg.model);
	char id[16];
	std::snprintf(id, sizeof id, "0x%04X", unsigned(win->cfg.model));
	win->modelText = id;
	for (const Model &m : models)
		if (m.sysId == (win->cfg.model & 0xFFFF))
			win->modelText = m.name + " (" + id + ")";
}

void drawOverlay(Picture *pic)
{
	std::vector<std::string> lines = keyMapLines(w->remote);
	// The heading and a blank line go in front before measuring, so that the box is wide and high
	// enough for them too. This also makes index 0 the line drawn in yellow.
	lines.insert(lines.begin(), {"Keys on remote type " + std::to_string(w->remote), ""});
	constexpr int k = 2, lineH = 20, pad = 12;
	int width = 0;
	for (const std::string &l : lines)
		width = std::max(width, textWidth(l, k));
	int boxW = width + 2 * pad, boxH = int(lines.size()) * lineH + 2 * pad - 4;
	int x0 = (pic->w - boxW) / 2, y0 = (pic->h - boxH) / 2;
	dim(pic, x0, y0, boxW, boxH, 210);
	for (size_t i = 0; i < lines.size(); i++)
		drawText(pic, x0 + pad, y0 + pad + int(i) * lineH, lines[i],
		         i == 0 ? 0xFFFFD75A : 0xFFE8E8E8, k);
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

// The picture with tapsim's own drawing on it, scaled into the TV frame.
void render()
{
	Picture pic{sim::kScreenW, sim::kScreenH, sim::screen()};
	// Makes every pixel opaque, whatever alpha the screen holds.
	for (uint32_t &p : pic.px)
		p |= 0xFF000000;
	// Copied before the banner and the overlay are drawn, so that a picture shown after a crash
	// holds only the plug-in's own screen.
	if (shared) {
		std::memcpy(shared->px, pic.px.data(), sizeof shared->px);
		shared->valid = 1;
		SDL_GetWindowPosition(w->win, (int *)&shared->x, (int *)&shared->y);
	}
	if (!w->banner.empty())
		drawBanner(&pic, w->banner);
	if (w->help)
		drawOverlay(&pic);

	int s = w->scale, fw = w->frame->w, fh = w->frame->h;
	Picture out{fw, fh, std::vector<uint32_t>(size_t(fw) * fh, kBezel)};
	int ox = kMargin * s, oy = kMargin * s;
	// Each pass draws one ring a pixel further out than the last. There are 2 * s rings, so the
	// edge keeps its proportion at every scale.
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
			// One picture pixel becomes a block of s x s window pixels.
			for (int dy = 0; dy < s; dy++) {
				uint32_t *row = &out.px[size_t(oy + y * s + dy) * fw + ox + x * s];
				for (int dx = 0; dx < s; dx++)
					row[dx] = p;
			}
		}
	drawText(&out, ox, oy + pic.h * s + (kMargin * s - sim::kFontH * s) / 2, "? or H: the keys",
	         kHint, s);

	// Copies everything in one go, which relies on frame having rows of exactly fw 4-byte pixels,
	// as windowOpen() creates it.
	std::memcpy(w->frame->pixels, out.px.data(), out.px.size() * 4);
	// Asked for at every frame, since SDL's window surface does not stay valid when the window
	// changes size.
	SDL_Surface *screen = SDL_GetWindowSurface(w->win);
	if (screen) {
		SDL_BlitSurface(w->frame, nullptr, screen, nullptr);
		SDL_UpdateWindowSurface(w->win);
	}
	w->lastSync = sim::syncCount();
	w->dirty = false;
}

void updateTitle()
{
	std::string title = w->pluginName + " - " + w->modelText + " - " + clockText();
	// present() comes here very often, so the desktop is only told when the text has changed.
	if (title != w->lastTitle) {
		SDL_SetWindowTitle(w->win, title.c_str());
		w->lastTitle = title;
	}
}

void present()
{
	if (w->closed)
		return;
	// Cheap to call at any time: without a new sync or a dirty mark, no frame is drawn.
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

Step remoteStep(const char *name)
{
	Step s;
	// parseKey gives the code the program uses for the name, codeOnRemote what this model's remote
	// sends for it. Marking the step as named makes the recorder write the name.
	sim::parseKey(name, &s.code);
	s.code = codeOnRemote(s.code, w->remote);
	s.named = true;
	s.label = name;
	return s;
}

void onKey(const SDL_KeyboardEvent &k)
{
	if (k.repeat)
		return; // a held key repeats at the remote's pace, not the keyboard's
	const Binding *b = bindingOf(k.keysym.sym, k.keysym.mod);
	if (!b)
		return;
	switch (b->action) {
	case Action::Remote:
		if (!w->scriptDone)
			return; // the script has the remote until it is played
		w->pending.push_back(remoteStep(b->remote));
		w->held.on = true;
		w->held.sym = k.keysym.sym;
		w->held.step = w->pending.back();
		// A key pressed at 0 ms and kept down plays at once, then again at 500, 620 and 740 ms.
		w->held.nextAt = nowMs() + kRepeatDelayMs;
		break;
	case Action::Shot:
		screenshot();
		break;
	case Action::Reload: {
		// Unlike the remote's keys, a reload is accepted while the script is still playing.
		Step s;
		s.kind = Step::Reload;
		w->pending.push_back(s);
		break;
	}
	case Action::Help:
		w->help = !w->help;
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
	// Shared anonymous memory reaches only processes forked after this call, and what the child
	// writes there outlives it.
	void *p = mmap(nullptr, sizeof(SharedFrame), PROT_READ | PROT_WRITE,
	               MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	shared = p == MAP_FAILED ? nullptr : new (p) SharedFrame();
}

bool windowOpen(const Options &o, const sim::Config &cfg, std::string *error)
{
	// Without a desktop SDL would take the whole console's screen.
	const char *x = std::getenv("DISPLAY"), *wl = std::getenv("WAYLAND_DISPLAY");
	const char *driver = std::getenv("SDL_VIDEODRIVER");
	// A variable that is set but empty counts as not set. A driver named in SDL_VIDEODRIVER is
	// enough on its own.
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
	w = new Window();
	w->o = o;
	w->cfg = cfg;
	w->scale = o.scale;
	readModel(w);
	int fw = (sim::kScreenW + 2 * kMargin) * o.scale;
	int fh = (sim::kScreenH + 2 * kMargin) * o.scale;
	w->win = SDL_CreateWindow("tapsim", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, fw, fh,
	                          SDL_WINDOW_SHOWN);
	w->frame = w->win ? SDL_CreateRGBSurfaceWithFormat(0, fw, fh, 32, SDL_PIXELFORMAT_ARGB8888)
	                  : nullptr;
	// One test covers both failures, since frame is null as well when the window could not be
	// made.
	if (!w->frame) {
		*error = std::string("cannot open a window: ") + SDL_GetError();
		return false;
	}
	// A surface with alpha is blended by default; the frame is to replace what is on the window.
	SDL_SetSurfaceBlendMode(w->frame, SDL_BLENDMODE_NONE);
	if (!o.record.empty()) {
		w->rec.f = std::fopen(o.record.c_str(), "w");
		if (!w->rec.f) {
			*error = "--record " + o.record + ": " + std::strerror(errno);
			return false;
		}
		char id[16];
		std::snprintf(id, sizeof id, "0x%04X", unsigned(cfg.model));
		// The start time goes into the file's head so that a replay can begin at the same moment
		// with --now.
		char now[32];
		std::snprintf(now, sizeof now, "%04d-%02d-%02d %02d:%02d:%02d", cfg.year, cfg.month,
		              cfg.day, cfg.hour, cfg.minute, cfg.second);
		std::fprintf(w->rec.f,
		             "# A tapsim --window session. It replays to the same screens with\n"
		             "#   tapsim --now \"%s\" --model %s --script %s\n",
		             now, id, o.record.c_str());
	}
	// With --now, take() makes no wait steps from the desktop's clock.
	w->realClock = !o.nowGiven;
	return true;
}

void windowAttach(const sim::PluginInfo &info, PlayHooks *hooks)
{
	w->pluginName = info.name.empty() ? fs::path(w->o.plugin).filename().string() : info.name;
	// Set only now, so that the time spent loading the plug-in counts neither as overdue ticks nor
	// as seconds for its clock.
	w->clockBase = w->nextTick = w->nextScriptKey = nowMs();
	updateTitle();
	render();
	// The loop's own source has to be saved before it is replaced, since fetchScript() keeps
	// drawing the command line's steps from it.
	w->script = hooks->next;
	hooks->next = next;
	// The hook already there runs first, then the frame is shown, so every event's drawing appears
	// without waiting for the next idle moment.
	auto end = hooks->end;
	hooks->end = [end](long event) {
		if (end)
			end(event);
		present();
	};
	auto reload = hooks->reload;
	hooks->reload = [reload]() {
		w->banner.clear();
		// Takes an old banner off the window even if the new plug-in draws nothing.
		w->dirty = true;
		if (reload && reload())
			return true;
		w->banner = "reload failed: see the terminal";
		present();
		return false;
	};
}

void windowFinish(const Played &played)
{
	w->rec.close();
	if (!w->closed) {
		// An exit counts first. Otherwise a TAP_Main result of 0 means the plug-in did not stay
		// resident, and any other result leaves the picture without a banner.
		w->banner = sim::exited()       ? "plug-in ended"
		            : played.mainResult ? ""
		                                : "plug-in not resident";
		w->dirty = true;
		present();
		// Shows the last frame for kEndedMs while still serving events, so closing the window cuts
		// it short.
		for (int64_t until = nowMs() + kEndedMs; !w->closed && nowMs() < until;) {
			pump();
			if (w->dirty)
				render();
			SDL_WaitEventTimeout(nullptr, 50);
		}
	}
	SDL_DestroyWindow(w->win);
	SDL_Quit();
}

// Opens a window of its own, using nothing of w, whose process has ended. It needs at least one
// line: the first is the title and the large red heading, the others follow in smaller white text.
void windowShowFault(const Options &o, const std::vector<std::string> &lines)
{
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	noWindowRecreation();
	tolerateGoneXWindows();
	if (SDL_Init(SDL_INIT_VIDEO) != 0)
		return;
	int s = o.scale;
	int fw = (sim::kScreenW + 2 * kMargin) * s, fh = (sim::kScreenH + 2 * kMargin) * s;
	// With a frame on record the window opens where the old one stood, with the same picture
	// darkened; otherwise centred on black.
	bool known = shared && shared->valid;
	int x = known ? shared->x : int(SDL_WINDOWPOS_CENTERED);
	int y = known ? shared->y : int(SDL_WINDOWPOS_CENTERED);
	SDL_Window *win = SDL_CreateWindow(("tapsim - " + lines.front()).c_str(), x, y, fw, fh,
	                                   SDL_WINDOW_SHOWN);
	SDL_Surface *frame =
	        SDL_CreateRGBSurfaceWithFormat(0, fw, fh, 32, SDL_PIXELFORMAT_ARGB8888);
	if (!win || !frame) {
		SDL_Quit();
		return;
	}
	SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
	Picture pic{sim::kScreenW, sim::kScreenH,
	            std::vector<uint32_t>(size_t(sim::kScreenW) * sim::kScreenH, 0xFF000000)};
	if (known)
		pic.px.assign(shared->px, shared->px + pic.px.size());
	dim(&pic, 0, 0, pic.w, pic.h, 170);
	int ty = 150;
	for (size_t i = 0; i < lines.size(); i++) {
		int k = i == 0 ? 3 : 2;
		drawText(&pic, 40, ty, lines[i], i == 0 ? 0xFFFF6A5A : 0xFFFFFFFF, k);
		ty += i == 0 ? 40 : 22;
	}
	drawText(&pic, 40, ty + 20, "Close the window or press Esc to end tapsim.", 0xFFB0B0B0, 2);
	Picture out{fw, fh, std::vector<uint32_t>(size_t(fw) * fh, kBezel)};
	// Scales by looking up each window pixel in the picture: at scale 2, columns 4 and 5 both come
	// from column 2.
	for (int py = 0; py < pic.h * s; py++)
		for (int px = 0; px < pic.w * s; px++)
			out.px[size_t(kMargin * s + py) * fw + kMargin * s + px] =
			        pic.px[size_t(py / s) * pic.w + px / s];
	std::memcpy(frame->pixels, out.px.data(), out.px.size() * 4);
	std::fprintf(stderr, "tapsim: the window shows what happened; close it to end\n");
	for (bool done = false; !done;) {
		// Painted on every pass, at least twice a second, so a window that was covered recovers
		// without watching for expose events.
		SDL_Surface *screen = SDL_GetWindowSurface(win);
		if (screen) {
			SDL_BlitSurface(frame, nullptr, screen, nullptr);
			SDL_UpdateWindowSurface(win);
		}
		SDL_Event e;
		if (!SDL_WaitEventTimeout(&e, 500))
			continue;
		if (e.type == SDL_QUIT ||
		    (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
			done = true;
		else if (e.type == SDL_KEYDOWN) {
			const Binding *b = bindingOf(e.key.keysym.sym, e.key.keysym.mod);
			done = e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_RETURN ||
			       (b && b->action == Action::Close);
		}
	}
	SDL_FreeSurface(frame);
	SDL_DestroyWindow(win);
	SDL_Quit();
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
