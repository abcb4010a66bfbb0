// The simulated receiver's one core, behind every front end (tapsim's batch
// run, its window and the web page): the start of a plug-in, its keys, the
// idle ticks around them, the clock's steps, the reload, the bound on one
// call and what a crash or hang is shown as. A front end only feeds it steps
// and shows what it drew.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim.h"

namespace tapsim
{

// The longest one call of the plug-in may take before it counts as hung
// (tapsim's --timeout, the page's ?timeout).
constexpr long kCallBoundMs = 10000;

// The pace of a front end that runs in real time: the firmware's idle ticks
// while no key is pressed, and a held key's repeats as a remote sends them
// (once, then after a pause, then at a steady rate).
constexpr int kIdleMs = 20;
constexpr int kRepeatDelayMs = 500, kRepeatMs = 120;

struct Step {
	enum Kind { Key, Idle, Wait, Reload } kind = Key;
	uint32_t code = 0;  // the code the receiver hands the plug-in's handler
	bool named = false; // a key name: the chosen model's remote decides the code
	long count = 0;
	std::string label;
};

// ---- Key scripts --------------------------------------------------------------
// The steps of a key script (tapsim --script, a script replayed in the page)
// or of tapsim --keys: words separated by white space, '#' to the end of the
// line a comment. where names the source in the messages ("--keys", else the
// script's name, with the line); false with the message about the first
// wrong word.
bool parseSteps(const std::string &text, const std::string &where, std::vector<Step> *steps,
                std::string *error);

// ---- Models and their remotes --------------------------------------------------
struct Model {
	int sysId = 0;
	std::string name;
	uint32_t systemType = 0, remoteType = 0;
};
// The records of a FirmwareTMS.dat file; false with the reason otherwise.
bool readModels(const std::string &path, std::vector<Model> *models, std::string *error);
// The model table of the disk at root, where the receiver keeps it (in
// /ProgramFiles, else in /ProgramFiles/Settings); false when neither holds
// one. A file there that cannot be read as one (a folder, a FIFO, a link out
// of the disk, not a model table) adds a line to notes, saying why.
bool modelsOnDisk(const std::string &root, std::vector<Model> *models,
                  std::vector<std::string> *notes);
// The remote type of a model (1 when the table does not know it).
uint32_t remoteTypeOf(const std::vector<Model> &models, int sysId);
// What the key the program calls `code` sends on a remote of that type.
uint32_t codeOnRemote(uint32_t code, uint32_t remoteType);

// A remote key by its name as the remote of that type sends it; false for a
// name the remote does not have.
bool remoteStep(const std::string &name, uint32_t remoteType, Step *step);

// Which call into the plug-in runs.
enum class Call { None, Load, Main, Event };
// "TAP_Main", "TAP_EventHandler", "__TAP_Init_" (the load): as reports name the call.
const char *callName(Call call);

struct PlayHooks {
	std::function<bool(Step *)> next; // the next step; false when there is none
	// Around each call into the plug-in: TAP_Main (event 0) and each event
	// (1, 2, ...); key is the key step's label, empty for an idle tick.
	std::function<void(Call call, long event, const std::string &key)> begin;
	std::function<void(long event)> end;
	// The screen is worth a picture: after the first event and each key.
	std::function<void(const std::string &label, long event)> shot;
	// A reload step: ends the running plug-in as the firmware does and loads
	// its file again; true when the new one is loaded and its TAP_Main is due.
	std::function<bool()> reload;
};
struct Played {
	int mainResult = 0;
	long events = 0;
	std::vector<std::string> keysUnplayed; // keys left when the plug-in exited
};

// One run of the loaded plug-in, fed one step at a time: the window and the
// page feed it as keys come, the batch run from its list.
class Session
{
      public:
	explicit Session(PlayHooks hooks) : hooks_(std::move(hooks))
	{
	}
	// TAP_Main and the first idle tick; false when the plug-in did not stay.
	bool start();
	// One step: a key and the ticks that let the plug-in finish it, idle
	// ticks, the clock moved on, or a reload. A key the ended plug-in can no
	// longer take is kept among the keys not played.
	void step(const Step &step);
	// The ticks the firmware sends while a plug-in leaves.
	void finish();
	// The plug-in takes events: its TAP_Main kept it and it did not exit.
	bool live() const;
	const Played &played() const
	{
		return played_;
	}

      private:
	bool deliver(uint16_t event, uint32_t param1, const std::string &key);
	void shot(const std::string &label);
	void main();
	void reload();

	PlayHooks hooks_;
	Played played_;
};

// Calls TAP_Main of the loaded plug-in and plays the steps hooks.next gives.
Played play(const PlayHooks &hooks);
// Ends the running plug-in the way the firmware does (its regions, memory and
// files taken back) and loads the file again on the same disk, the clock
// where it was; afterReset runs on the fresh receiver before the load. False
// with the reason when the file does not load.
bool reloadPlugin(const std::string &path, const sim::Config &cfg,
                  const std::function<void()> &afterReset, sim::PluginInfo *info,
                  std::string *error);
// Moves the receiver's clock on by whole seconds, across midnight if need be.
void advanceClock(long seconds);
// The receiver's clock as "2025-06-01 12:00:00".
std::string clockText();

// ---- What a crash or hang is shown as ----------------------------------------
struct FaultText {
	enum Kind { Crash, Hang, PowerCut } kind = Crash;
	std::string what; // "SIGSEGV (Segmentation fault)", "ran longer than 10000 ms"
	std::string call; // the call it happened in, as callName gives it
	long event = 0;
	std::string key; // the key that event was, "" for an idle tick
	// Each frame of the backtrace and its source file and line ("" where
	// unknown); powerCut: the host file call the power went at.
	std::vector<std::string> frames, sources;
	int powerCut = 0;
};
// The lines the window and the page show of it: a heading, what happened, in
// which call after which key, and the first frames of the backtrace.
std::vector<std::string> faultLines(const FaultText &f);

} // namespace tapsim
