// The simulated receiver in a web page: the calls the page's script makes.
// The page keeps the receiver's disk in the browser's storage (mounted at
// /disk), puts the demo disk's data in /data, and drives the plug-in as the
// firmware does: idle ticks at the receiver's pace, keys from the keyboard
// through tapsim's key map or from the remote drawn on the page.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "keymap.h"
#include "sim.h"
#include "tapsim.h"
#include "wyvex_private.h"

namespace fs = std::filesystem;

namespace
{

// The demo disk's data, and where the files the plug-in brings with it
// (besides the demo disk's) are put for a fresh disk.
const char kData[] = "/data";
const char kPluginFiles[] = "/data/settings";
// As tapsim's run loop: a few idle ticks after each key let the plug-in
// finish what the key started.
constexpr int kTicksAfterKey = 3;

// What a key of the keyboard did, for the page.
enum PageAction { kNone, kSent, kHelp, kShot, kReload, kClose };

struct Page {
	sim::Config cfg;
	std::string plugin; // the name the loader is given
	std::string disk;   // the receiver's disk, in the browser's storage
	uint32_t remote = 1;
	bool started = false;
	int mainResult = 0;
	std::string console; // console output the page has not taken yet
	std::string text;    // the last string handed to the page
} page;

const char *hand(const std::string &s)
{
	page.text = s;
	return page.text.c_str();
}

void listen(const char *text, size_t len)
{
	page.console.append(text, len);
}

bool live()
{
	return page.started && page.mainResult != 0 && !sim::exited();
}

void deliver(uint16_t event, uint32_t param1)
{
	if (live())
		sim::sendEvent(event, param1);
}

std::string modelsPath()
{
	return page.disk + "/ProgramFiles/Settings/FirmwareTMS.dat";
}

std::vector<tapsim::Model> models()
{
	std::vector<tapsim::Model> table;
	std::string error;
	if (!tapsim::readModels(modelsPath(), &table, &error))
		tapsim::readModels(std::string(kData) + "/FirmwareTMS.dat", &table, &error);
	return table;
}

// A fresh disk is the demo disk with the plug-in's own files where tapsim
// --install puts them: a font among the fonts, anything else in the settings
// folder.
bool layOutDisk(std::string *error)
{
	std::error_code ec;
	if (fs::exists(page.disk, ec))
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

// The plug-in as the firmware starts it: loaded, TAP_Main, the first tick.
bool start(std::string *error)
{
	if (!layOutDisk(error))
		return false;
	page.cfg.diskRoot = page.disk;
	sim::reset(page.cfg);
	sim::listenConsole(listen);
	page.remote = tapsim::remoteTypeOf(models(), page.cfg.model);
	sim::PluginInfo info;
	if (!sim::loadPlugin(page.plugin, &info, error))
		return false;
	page.started = true;
	page.mainResult = sim::callMain();
	deliver(EVT_IDLE, 0);
	return true;
}

void now(int *y, int *mo, int *d, int *h, int *mi, int *s)
{
	word mjd = 0, year = 0;
	byte hour = 0, minute = 0, second = 0, month = 0, day = 0, weekday = 0;
	TAP_GetTime(&mjd, &hour, &minute, &second);
	TAP_ExtractMjd(mjd, &year, &month, &day, &weekday);
	*y = year, *mo = month, *d = day, *h = hour, *mi = minute, *s = second;
}

} // namespace

extern "C" {

// A receiver with its disk in that folder (laid out as the demo disk when it
// is not there), of that model and OSD language (-1: the simulator's default),
// whose clock reads the given local time; 0 when the plug-in runs, -1 with
// the reason in web_error(). Once per instance of the module: the plug-in's
// globals are as the firmware's loader leaves them only the first time.
EMSCRIPTEN_KEEPALIVE int web_start(const char *plugin, const char *disk, int model, int language,
                                   int year, int month, int day, int hour, int minute, int second)
{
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
	if (!page.started && start(&error))
		return 0;
	hand(page.started ? "the plug-in runs already" : error);
	return -1;
}

EMSCRIPTEN_KEEPALIVE const char *web_error()
{
	return page.text.c_str();
}

// The disk removed, so that the next start lays out the demo disk anew. A
// plug-in's globals hold what its last run left in them, so every start is
// a new instance of the module: the page loads itself again.
EMSCRIPTEN_KEEPALIVE void web_erase_disk()
{
	sim::unloadPlugin();
	page.started = false;
	std::error_code ec;
	fs::remove_all(page.disk, ec);
}

// 0 while the plug-in runs, 1 once it called TAP_Exit, 2 when its TAP_Main
// did not keep it resident, 3 when it is not loaded.
EMSCRIPTEN_KEEPALIVE int web_state()
{
	if (!page.started)
		return 3;
	if (sim::exited())
		return 1;
	return page.mainResult ? 0 : 2;
}

EMSCRIPTEN_KEEPALIVE void web_idle()
{
	deliver(EVT_IDLE, 0);
}

// The remote's key of that name ("Left", "Ok", ...), as this model's remote
// sends it; false for a name the remote does not have.
EMSCRIPTEN_KEEPALIVE int web_press(const char *name)
{
	uint32_t code = 0;
	if (!sim::parseKey(name, &code))
		return 0;
	deliver(EVT_KEY, tapsim::codeOnRemote(code, page.remote));
	for (int i = 0; i < kTicksAfterKey; i++)
		deliver(EVT_IDLE, 0);
	return 1;
}

// A key of the keyboard, as SDL names it (a printable key by its character,
// the others by their scan code) with its shift and control state: what
// tapsim's window would do with it. A remote's key is sent only when
// deliver is set (the page's key map, while shown, takes the keys).
EMSCRIPTEN_KEEPALIVE int web_keyboard(int character, int scancode, int mod, int deliver)
{
	SDL_Keycode sym = scancode ? SDL_Keycode(SDL_SCANCODE_TO_KEYCODE(scancode)) : character;
	const tapsim::Binding *b = tapsim::bindingOf(sym, Uint16(mod));
	if (!b)
		return kNone;
	switch (b->action) {
	case tapsim::Action::Remote:
		return !deliver || web_press(b->remote) ? kSent : kNone;
	case tapsim::Action::Shot:
		return kShot;
	case tapsim::Action::Reload:
		return kReload;
	case tapsim::Action::Help:
		return kHelp;
	case tapsim::Action::Close:
		return kClose;
	}
	return kNone;
}

// The receiver's clock moves on by whole seconds (the page follows real
// time), and the plug-in gets the tick that shows it.
EMSCRIPTEN_KEEPALIVE void web_wait(int seconds)
{
	if (!page.started || seconds <= 0)
		return;
	int y, mo, d, h, mi, s;
	now(&y, &mo, &d, &h, &mi, &s);
	long long t = ((long long)h * 60 + mi) * 60 + s + seconds;
	word mjd = TAP_MakeMjd(word(y), byte(mo), byte(d)) + word(t / 86400);
	word year = 0;
	byte month = 0, day = 0, weekday = 0;
	TAP_ExtractMjd(mjd, &year, &month, &day, &weekday);
	t %= 86400;
	sim::setNow(year, month, day, int(t / 3600), int(t / 60 % 60), int(t % 60));
	deliver(EVT_IDLE, 0);
}

EMSCRIPTEN_KEEPALIVE const char *web_clock()
{
	int y, mo, d, h, mi, s;
	now(&y, &mo, &d, &h, &mi, &s);
	char t[32];
	std::snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
	return hand(t);
}

// The screen as the last TAP_Osd_Sync composed it: 720 x 576 ARGB words.
EMSCRIPTEN_KEEPALIVE const uint32_t *web_screen()
{
	return sim::screen().data();
}

EMSCRIPTEN_KEEPALIVE int web_sync_count()
{
	return sim::syncCount();
}

// Console output since the last call.
EMSCRIPTEN_KEEPALIVE const char *web_console()
{
	hand(page.console);
	page.console.clear();
	return page.text.c_str();
}

// The key map as tapsim's window lists it, for this model's remote.
EMSCRIPTEN_KEEPALIVE const char *web_keymap()
{
	std::vector<std::string> lines = tapsim::keyMapLines(page.remote);
	std::string out;
	for (size_t i = 0; i < lines.size(); i++)
		out += (i ? "\n" : "") + lines[i];
	return hand(out);
}

// The remote's keys, one a line, in the key map's order (as a remote is
// laid out), then any the keyboard does not have.
EMSCRIPTEN_KEEPALIVE const char *web_key_names()
{
	std::vector<std::string> names;
	auto add = [&names](const std::string &name) {
		for (const std::string &n : names)
			if (n == name)
				return;
		names.push_back(name);
	};
	for (const tapsim::Binding &b : tapsim::keyMap())
		if (b.action == tapsim::Action::Remote)
			add(b.remote);
	for (const std::string &name : sim::keyNames())
		add(name);
	std::string out;
	for (const std::string &name : names)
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
}

int main()
{
	return 0;
}
