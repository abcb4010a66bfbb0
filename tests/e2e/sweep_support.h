// Failure sweeps through the loaded plug-in: a scenario (start-up, keys) is
// run once to count the host calls it makes, then once per call with exactly
// that call failing. Every run starts from a fresh receiver and a fresh load
// of the plug-in, and is then steered out (Exit, Yes); afterwards nothing of
// the receiver's may be held and DST.ini must be the old file or the new one,
// whole.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "menu_session.h"

namespace sweep
{

using namespace menutest;

// Keys of a scenario; 0 stands for an idle tick.
constexpr dword kIdle = 0;
constexpr dword kPageUp = 0x10045, kPageDown = 0x10046;

// The menu built, then the mode, the start ordinal and the end ordinal
// changed: a save must change all three keys, so a file that got only some
// of them is told from both the old and the new file.
inline const std::vector<dword> kAllKeysEdited = {kIdle, kRight, kDown, kRight, kDown,
                                                  kDown, kDown,  kDown, kDown,  kRight};

struct Scenario {
	const char *name;
	bool fromStart;                // the failure may hit TAP_Main itself
	std::vector<dword> before;     // keys run without failures first
	std::vector<dword> keys;       // the keys whose host calls are failed in turn
	std::vector<dword> after = {}; // keys run without failures after them
};

// After a read of the rule file that failed: edits and a save. A failure
// that passed for a missing file would save the built-in rule.
inline const std::vector<dword> kEditAndSave = {kIdle, kRight, kDown,  kRight,  kDown, kDown, kDown,
                                                kDown, kDown,  kRight, kRecord, kOk,   kIdle};

// An owner's own rule file: not the built-in rule, with a comment and a key
// of the owner's. A fault that puts the built-in rule in its place, or
// drops a line, writes other bytes than a correct save.
inline const std::string kOwnerDst = "; my own rule, by hand\r\n"
                                     "DefaultRule=Manual\r\n"
                                     "DSTStartRule=5,6,3,02:00\r\n"
                                     "DSTEndRule=5,6,10,03:00\r\n"
                                     "MyKey=42\r\n";

inline void PrintTo(const Scenario &s, std::ostream *os)
{
	*os << s.name;
}

// A scenario on the full host (false) or on one without the optional rename.
inline std::string hostCaseName(const std::tuple<Scenario, bool> &c)
{
	return std::string(std::get<0>(c).name) + (std::get<1>(c) ? "_WithoutRename" : "");
}

// Under an emulator (the mipsel tree) and under the sanitizers the sweeps
// take five to ten times as long as natively, and some run reduced.
inline bool slowBuild()
{
#if defined(__SANITIZE_ADDRESS__)
	return true;
#else
	return !std::string(TAPSIM_EMULATOR).empty();
#endif
}

// The plug-in never looks the rename up, so the failure sweeps on the host
// without it run the very same code: in a slow build they run once, on the
// full host; natively on both.
inline bool skipHostWithoutRename(const std::tuple<Scenario, bool> &c)
{
	return std::get<1>(c) && slowBuild();
}

// One failing host call: an allocation (op empty) or a file operation.
struct Failure {
	std::optional<sim::FileOp> op;
	int nth = 0; // 0: nothing fails
};

// Makes the host call of f fail when it comes; nothing for nth 0.
inline void armFailure(const Failure &f)
{
	if (!f.nth)
		return;
	if (f.op)
		sim::failFileOp(*f.op, f.nth);
	else
		sim::failAlloc(f.nth);
}

// Takes back a failure that has not come yet.
inline void clearFailure(const Failure &f)
{
	sim::failAlloc(0);
	if (f.op)
		sim::failFileOp(*f.op, 0);
}

struct Outcome {
	long allocs = 0;                 // host allocations of the failed part
	int ops[sim::kFileOpCount] = {}; // file operations of the failed part
	bool ended = false;              // TAP_Exit was reached
	bool usable = false;             // an edit still worked after the failure
	long liveBlocks = 0, badFrees = 0;
	int openFiles = 0;
	size_t regions = 0;
	std::optional<std::string> dstIni; // after the run and the next load
	bool leftovers = false;            // of a save, after the next load
	std::string trace;                 // states along the way, for messages
};

class Sweep : public ::testing::Test
{
      protected:
	TempDisk disk;
	sim::Config cfg;
	// The owner's rule file: its comment and its own key show whether a
	// save kept the file's other lines, its rule whether the save started
	// from it.
	std::string oldDst = kOwnerDst;

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		// Fonts of solid blocks: few glyphs, so a menu build makes few
		// allocations and the sweeps stay short under qemu too.
		ASSERT_TRUE(installBlockFonts(disk));
		cfg.diskRoot = disk.root.string();
	}
	void TearDown() override
	{
		sim::unloadPlugin();
	}

	template <class T> static T *sym(const char *name)
	{
		return (T *)sim::pluginSymbol(name);
	}
	static int32_t state()
	{
		return *sym<int32_t>("State");
	}

	static void send(dword key)
	{
		if (key == kIdle)
			sim::idle();
		else
			sim::sendKey(key);
	}

	// An edit on the current line changes its value and a step back
	// restores it.
	static bool editWorks()
	{
		MenuRecord *menu = sym<MenuRecord>("Menu");
		if (state() != 1 || !menu || menu->itemCount != 14)
			return false;
		int line = menu->currentItem;
		if (line < 0 || line >= 14)
			return false;
		int before = menu->items[line].id;
		sim::sendKey(kRight);
		int after = menu->items[line].id;
		sim::sendKey(kLeft);
		return after != before && menu->items[line].id == before;
	}

	// The question whether to read DST.ini again (state 5), answered Yes
	// as an owner would, and the menu built again.
	static void readAgain()
	{
		for (int i = 0; i < 4 && state() == 5; i++) {
			sim::sendKey(kOk);
			sim::idle();
		}
	}

	// Out of the program as a user would: Exit in the menu, Yes in the
	// exit question, No to a save question or to reading DST.ini again, one
	// more event when leaving.
	static void steerOut(std::string &trace)
	{
		for (int i = 0; i < 40 && !sim::exited(); i++) {
			int s = state();
			trace += char('0' + s);
			if (s == 1)
				sim::sendKey(kExit);
			else if (s == 2)
				sim::sendKey(sym<MessageBoxRecord>("MessageBox")->currentButton == 0
				                     ? kOk
				                     : kLeft);
			else if (s == 3 || s == 5)
				sim::sendKey(kExit);
			else
				sim::idle();
		}
	}

	Outcome run(const Scenario &s, const Failure &f)
	{
		Outcome o;
		std::filesystem::remove(disk.settings() / "DST.ini.tmp");
		std::filesystem::remove(disk.settings() / "DST.ini.new");
		std::filesystem::remove(disk.settings() / "Wyvex.log");
		EXPECT_TRUE(writeFile(disk.settings() / "DST.ini", oldDst));
		sim::reset(cfg);
		std::string error;
		if (!sim::loadPlugin(pluginPath(), nullptr, &error)) {
			ADD_FAILURE() << error;
			return o;
		}
		long allocBase = 0;
		int opBase[sim::kFileOpCount] = {};
		auto arm = [&] {
			allocBase = sim::mem().allocCalls;
			for (int i = 0; i < sim::kFileOpCount; i++)
				opBase[i] = sim::fileOpCalls(sim::FileOp(i));
			armFailure(f);
		};
		if (s.fromStart)
			arm();
		EXPECT_EQ(sim::callMain(), 1);
		for (dword key : s.before)
			send(key);
		if (!s.fromStart)
			arm();
		for (dword key : s.keys) {
			o.trace += char('0' + state());
			send(key);
		}
		o.allocs = sim::mem().allocCalls - allocBase;
		for (int i = 0; i < sim::kFileOpCount; i++)
			o.ops[i] = sim::fileOpCalls(sim::FileOp(i)) - opBase[i];
		clearFailure(f);
		o.trace += '|';
		for (dword key : s.after) {
			readAgain();
			o.trace += char('0' + state());
			send(key);
		}
		if (!sim::exited())
			o.usable = editWorks();
		steerOut(o.trace);
		o.ended = sim::exited();
		sim::MemStats m = sim::mem();
		o.liveBlocks = m.liveBlocks;
		o.badFrees = m.badFrees;
		o.openFiles = sim::openFiles();
		o.regions = sim::regions().size();
		// The next start finishes (or undoes) a save that was cut short.
		if (auto load = (void (*)())sim::pluginSymbol("loadINISettings"))
			load();
		o.leftovers = std::filesystem::exists(disk.settings() / "DST.ini.new") ||
		              std::filesystem::exists(disk.settings() / "DST.ini.tmp");
		std::string dst = readFile(disk.settings() / "DST.ini");
		if (std::filesystem::exists(disk.settings() / "DST.ini"))
			o.dstIni = dst;
		sim::unloadPlugin();
		return o;
	}

	// What every run must end with, failure or not.
	void expectSound(const Outcome &o, const std::string &what, const Outcome &clean,
	                 bool closeFailed)
	{
		EXPECT_TRUE(o.ended) << what << ": did not end, states " << o.trace;
		EXPECT_EQ(o.liveBlocks, 0) << what << ": host blocks held after TAP_Exit";
		EXPECT_EQ(o.badFrees, 0) << what;
		EXPECT_EQ(o.regions, 0u) << what << ": regions left";
		if (!closeFailed)
			EXPECT_EQ(o.openFiles, 0) << what << ": files left open";
		EXPECT_FALSE(o.leftovers) << what << ": a save left files beside DST.ini";
		EXPECT_TRUE(o.dstIni == std::optional<std::string>(oldDst) ||
		            o.dstIni == clean.dstIni)
		        << what << ": DST.ini is neither the old nor the new file:\n"
		        << o.dstIni.value_or("(none)");
	}
};

} // namespace sweep
