// The simulated receiver in a web page: the calls the page's worker makes.
// The plug-in runs in a Web Worker, which the page watches as tapsim watches
// its run's process; the worker keeps the receiver's disk in its memory (the
// page stores each file the plug-in writes), puts the demo disk's data in
// /data, and drives the plug-in through the simulator's core: the page only
// feeds it keys, idle ticks and the clock's steps and shows what it drew.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "checks.h"
#include "core.h"
#include "keymap.h"
#include "sim.h"
#include "wyvex_private.h"

namespace fs = std::filesystem;

namespace
{

// The demo disk's data, and where the files the plug-in brings with it
// (besides the demo disk's) are put for a fresh disk.
const char kData[] = "/data";
const char kPluginFiles[] = "/data/settings";

struct Page {
	sim::Config cfg;
	std::string plugin; // the name the loader is given
	std::string disk;   // the receiver's disk
	uint32_t remote = 1;
	bool started = false;
	tapsim::Session *session = nullptr;
	std::string text;    // the last string handed to the page
	// The rectangle of the screen that changed since the page last got it,
	// as the canvas takes it: RGBA pixels, one word each.
	int lastSync = -1;
	std::vector<uint32_t> rgba;
	std::vector<tapsim::Step> script; // the key script being replayed
	// first row, rows, the pixels' address, first column, columns
	int frame[5] = {0, 0, 0, 0, 0};
} page;

const char *hand(const std::string &s)
{
	page.text = s;
	return page.text.c_str();
}

// The console goes to the page as it is printed: a line printed just before
// a hang or crash is what tells most about it.
void listen(const char *text, size_t len)
{
	EM_ASM({ webConsole(UTF8ToString($0, $1)); }, text, len);
}

std::vector<tapsim::Model> models()
{
	std::vector<tapsim::Model> table;
	std::string error;
	if (!tapsim::readModels(page.disk + "/ProgramFiles/Settings/FirmwareTMS.dat", &table,
	                        &error))
		tapsim::readModels(std::string(kData) + "/FirmwareTMS.dat", &table, &error);
	return table;
}

// A fresh disk is the demo disk with the plug-in's own files where tapsim
// --install puts them: a font among the fonts, anything else in the settings
// folder.
bool layOutDisk(std::string *error)
{
	std::error_code ec;
	if (fs::exists(fs::path(page.disk) / "ProgramFiles", ec))
		return true;
	if (!sim::makeDemoDisk(page.disk, kData, "", error))
		return false;
	fs::path settings = fs::path(page.disk) / "ProgramFiles" / "Settings";
	for (fs::directory_iterator it(kPluginFiles, ec), end; !ec && it != end; it.increment(ec)) {
		const fs::path &file = it->path();
		fs::path dir = file.extension() == ".ufnt" ? settings / "Fonts" : settings;
		if (!fs::copy_file(file, dir / file.filename(),
		                   fs::copy_options::overwrite_existing, ec)) {
			*error = file.string() + ": cannot put it on the disk: " + ec.message();
			return false;
		}
	}
	return true;
}

// The worker tells the page which call starts, so that the page can say
// which one hung.
void begin(tapsim::Call call, long event, const std::string &key)
{
	EM_ASM({ webBegin(UTF8ToString($0), $1, UTF8ToString($2)); },
	       tapsim::callName(call), event, key.c_str());
}

// After each call the worker checks what the plug-in may have broken in it:
// the bytes past each block, and (in the worker) the memory a null pointer
// points at.
void end(long)
{
	std::string overrun = sim::overrunBlock();
	EM_ASM({ webEnd($0 ? UTF8ToString($0) : ""); }, overrun.empty() ? nullptr : overrun.c_str());
}

} // namespace

extern "C" {

// The plug-in is built with the stack protector: a write past a buffer on
// its stack overwrites this word's copy in the frame, which the function
// finds on its return. The value only has to be unlikely in a buffer.
uintptr_t __stack_chk_guard = 0x5AFE0D15;

void __stack_chk_fail(void)
{
	EM_ASM({ webFault("a write past a buffer on the stack (the frame's guard word was overwritten)"); });
	__builtin_trap();
}

// A receiver with its disk in that folder (laid out as the demo disk when it
// holds none), of that model and OSD language (-1: the simulator's default),
// whose clock reads the given local time, started as the firmware starts a
// plug-in: loaded, TAP_Main, the first tick. 0 when it was started, -1 with
// the reason in web_error(). Once per instance of the module: the plug-in's
// globals are as the firmware's loader leaves them only the first time, so
// every start is a new worker.
EMSCRIPTEN_KEEPALIVE int web_start(const char *plugin, const char *disk, int model, int language,
                                   int year, int month, int day, int hour, int minute, int second)
{
	if (page.started) {
		hand("the plug-in runs already");
		return -1;
	}
	page.plugin = plugin;
	page.disk = disk;
	page.cfg = sim::Config();
	if (model >= 0)
		page.cfg.model = model;
	if (language >= 0)
		page.cfg.language = language;
	page.cfg.year = year, page.cfg.month = month, page.cfg.day = day;
	page.cfg.hour = hour, page.cfg.minute = minute, page.cfg.second = second;
	std::string error;
	if (!layOutDisk(&error)) {
		hand(error);
		return -1;
	}
	page.cfg.diskRoot = page.disk;
	sim::reset(page.cfg);
	sim::listenConsole(listen);
	page.remote = tapsim::remoteTypeOf(models(), page.cfg.model);
	sim::PluginInfo info;
	tapsim::PlayHooks hooks;
	hooks.begin = begin;
	hooks.end = end;
	// The picture of a key goes to the page as soon as the key is handled,
	// before the ticks that follow it.
	hooks.shot = [](const std::string &, long) { EM_ASM({ webShot(); }); };
	page.session = new tapsim::Session(hooks);
	begin(tapsim::Call::Load, 0, "");
	bool loaded = sim::loadPlugin(page.plugin, &info, &error);
	end(0);
	if (!loaded) {
		hand(error);
		return -1;
	}
	page.started = true;
	page.session->start();
	return 0;
}

EMSCRIPTEN_KEEPALIVE const char *web_error()
{
	return page.text.c_str();
}

// 0 while the plug-in runs, 1 once it called TAP_Exit, 2 when its TAP_Main
// did not keep it resident, 3 when it is not loaded.
EMSCRIPTEN_KEEPALIVE int web_state()
{
	if (!page.started)
		return 3;
	if (sim::exited())
		return 1;
	return page.session->played().mainResult ? 0 : 2;
}

// The events delivered so far.
EMSCRIPTEN_KEEPALIVE int web_events()
{
	return page.started ? int(page.session->played().events) : 0;
}

// The blocks the plug-in still holds and the frees of blocks the host did
// not hand out: "held bytes badFrees".
EMSCRIPTEN_KEEPALIVE const char *web_memory()
{
	sim::MemStats m = sim::mem();
	return hand(std::to_string(m.liveBlocks) + " " + std::to_string(m.liveBytes) + " " +
	            std::to_string(m.badFrees));
}

// The host's warnings since the last call (a free of a block it did not
// hand out, a file left open at TAP_Exit, ...), one a line.
EMSCRIPTEN_KEEPALIVE const char *web_warnings()
{
	std::string out;
	for (const sim::HostWarning &w : sim::takeHostWarnings())
		out += sim::describe(w) + "\n";
	return hand(out);
}

EMSCRIPTEN_KEEPALIVE void web_idle(int count)
{
	if (!page.started)
		return;
	tapsim::Step s;
	s.kind = tapsim::Step::Idle;
	s.count = count;
	page.session->step(s);
}

// The remote's key of that name ("Left", "Ok", ...), as this model's remote
// sends it, with the ticks after it; false for a name the remote does not
// have.
EMSCRIPTEN_KEEPALIVE int web_press(const char *name)
{
	tapsim::Step s;
	if (!page.started || !tapsim::remoteStep(name, page.remote, &s))
		return 0;
	page.session->step(s);
	return 1;
}

// The receiver's clock moves on by whole seconds, and the plug-in gets the
// tick that shows it.
EMSCRIPTEN_KEEPALIVE void web_wait(int seconds)
{
	if (!page.started || seconds <= 0)
		return;
	tapsim::Step s;
	s.kind = tapsim::Step::Wait;
	s.count = seconds;
	page.session->step(s);
}

EMSCRIPTEN_KEEPALIVE const char *web_clock()
{
	return hand(tapsim::clockText());
}

// The rectangle of the screen that changed since the last call, as the
// canvas takes it: [first row, rows, address of its RGBA pixels, first
// column, columns]; no rows when nothing changed. Only what the core
// composed anew is converted and drawn.
EMSCRIPTEN_KEEPALIVE const int *web_frame()
{
	page.frame[0] = page.frame[1] = 0;
	int sync = sim::syncCount();
	if (sync == page.lastSync)
		return page.frame;
	page.lastSync = sync;
	int x, y, cols, rows;
	if (!sim::takeScreenChange(&x, &y, &cols, &rows))
		return page.frame;
	const std::vector<uint32_t> &px = sim::screen();
	page.rgba.resize(size_t(rows) * size_t(cols));
	uint32_t *out = page.rgba.data();
	for (int r = y; r < y + rows; r++) {
		const uint32_t *in = &px[size_t(r) * sim::kScreenW + size_t(x)];
		// 0xRRGGBB to the canvas's bytes R, G, B, A (a little-endian word).
		for (int c = 0; c < cols; c++) {
			const uint32_t p = in[c];
			*out++ = 0xff000000u | (p >> 16 & 0xff) | (p & 0xff00) | (p & 0xff) << 16;
		}
	}
	page.frame[0] = y;
	page.frame[1] = rows;
	page.frame[2] = int(reinterpret_cast<uintptr_t>(page.rgba.data()));
	page.frame[3] = x;
	page.frame[4] = cols;
	return page.frame;
}

// A key script the page replays: read as tapsim --script reads it ("ok" and
// the number of steps, or "error" and tapsim's message), then played one
// step a call.
EMSCRIPTEN_KEEPALIVE const char *web_script(const char *text, const char *where)
{
	page.script.clear();
	std::string error;
	if (!tapsim::parseSteps(text, where, &page.script, &error))
		return hand("error " + error);
	return hand("ok " + std::to_string(page.script.size()));
}

EMSCRIPTEN_KEEPALIVE void web_script_step(int i)
{
	if (!page.started || i < 0 || size_t(i) >= page.script.size())
		return;
	tapsim::Step s = page.script[size_t(i)];
	// A key by its name sends what this model's remote sends, as in tapsim.
	if (s.kind == tapsim::Step::Key && s.named)
		s.code = tapsim::codeOnRemote(s.code, page.remote);
	page.session->step(s);
}

// The key map as tapsim's window lists it, for this model's remote.
EMSCRIPTEN_KEEPALIVE const char *web_keymap()
{
	std::string out;
	for (const std::string &line : tapsim::keyMapLines(page.remote))
		out += line + "\n";
	return hand(out);
}

// The key map's keys for the page to look a key up in, one a line: the
// key's name, a tab, what it does (remote, shot, reload, help, close), a tab
// and the remote key it sends.
EMSCRIPTEN_KEEPALIVE const char *web_bindings()
{
	static const char *const kActions[] = {"remote", "shot", "reload", "help", "close"};
	std::string out;
	for (const tapsim::Binding &b : tapsim::keyMap())
		out += std::string(b.key) + "\t" + kActions[int(b.action)] + "\t" +
		       (b.remote ? b.remote : "") + "\n";
	return hand(out);
}

// The remote's keys, one a line, as a remote is laid out.
EMSCRIPTEN_KEEPALIVE const char *web_key_names()
{
	std::string out;
	for (const std::string &name : tapsim::remoteKeyNames())
		out += name + "\n";
	return hand(out);
}

// The models of the disk's model table: "0x5A01 name (remote type 1)" lines
// behind the system id in decimal and a tab.
EMSCRIPTEN_KEEPALIVE const char *web_models()
{
	std::string out;
	for (const tapsim::Model &m : models()) {
		char line[160];
		std::snprintf(line, sizeof line, "%d\t0x%04X %s (remote type %u)\n", m.sysId,
		              unsigned(m.sysId), m.name.c_str(), unsigned(m.remoteType));
		out += line;
	}
	return hand(out);
}

// The two-letter code of an OSD language index, as the layer names it (the
// page shows the language's name), or "" past the last.
EMSCRIPTEN_KEEPALIVE const char *web_language_code(int index)
{
	const char *code = index >= 0 ? iso639_1(dword(index)) : nullptr;
	return code ? code : "";
}

// A setting of the page's address checked as tapsim checks its option:
// kind 0 the time (?now, "2025-06-01 12:00[:SS]"), 1 the model (?model,
// decimal or 0x hex), 2 the OSD language (?language). "ok" and the values
// (the time's six numbers, or the one number), or "error" and tapsim's
// message.
EMSCRIPTEN_KEEPALIVE const char *web_check(int kind, const char *text)
{
	sim::Check c;
	std::string values;
	if (kind == 0) {
		sim::LocalTime t;
		c = sim::checkNow(text, &t);
		for (int v : {t.year, t.month, t.day, t.hour, t.minute, t.second})
			values += " " + std::to_string(v);
	} else {
		int v = 0;
		c = kind == 1 ? sim::checkModel(text, &v) : sim::checkLanguage(text, &v);
		values = " " + std::to_string(v);
	}
	return hand(c.ok ? "ok" + values : "error " + c.message);
}

// The longest a call may take before the page says the plug-in hung.
EMSCRIPTEN_KEEPALIVE int web_call_bound()
{
	return int(tapsim::kCallBoundMs);
}

// The pace of the receiver: idle tick, a held key's first repeat and the
// next ones, in ms: "20 500 120".
EMSCRIPTEN_KEEPALIVE const char *web_pace()
{
	return hand(std::to_string(tapsim::kIdleMs) + " " + std::to_string(tapsim::kRepeatDelayMs) +
	            " " + std::to_string(tapsim::kRepeatMs));
}

// The lines tapsim's window shows of a crash (kind 0) or hang (1): what
// happened, the call, its event and key, and the backtrace, one frame a
// line in frames.
EMSCRIPTEN_KEEPALIVE const char *web_fault_lines(int kind, const char *what, const char *call,
                                                 int event, const char *key, const char *frames)
{
	tapsim::FaultText f;
	f.kind = kind ? tapsim::FaultText::Hang : tapsim::FaultText::Crash;
	f.what = what, f.call = call, f.event = event, f.key = key;
	for (const char *p = frames; *p;) {
		const char *nl = std::strchr(p, '\n');
		size_t n = nl ? size_t(nl - p) : std::strlen(p);
		if (n)
			f.frames.emplace_back(p, n);
		p += n + (nl ? 1 : 0);
	}
	std::string out;
	for (const std::string &line : tapsim::faultLines(f))
		out += line + "\n";
	return hand(out);
}
}

int main()
{
	return 0;
}
