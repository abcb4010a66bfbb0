// Power cuts at every host file call of a save run: the receiver stops dead
// at that call (not carried out, data of files still open lost), then boots
// again on the same disk. After that boot DST.ini must be the old file or
// the new one, byte for byte, and nothing of the interrupted save may be
// left in its folder. Each run starts from a fresh load of the plug-in, on
// the full host and on one without the optional rename, from a clean folder
// and from the leftovers an earlier cut or an earlier version may leave.
#include <csetjmp>
#include <cstdio>
#include <set>

#include "journal.inc"
#include "sweep_support.h"

namespace
{

using namespace sweep;
namespace fs = std::filesystem;

// A hand-kept rule file: comments, a line in brackets, a disabled key, a
// foreign key, a key in lower case with an LF line end and a last line
// without one. A save keeps every other line as it is.
const char kForeignDst[] = "; written by hand\r\n"
                           "[Rules]\r\n"
                           "#DefaultRule=Manual\r\n"
                           "Other=keep me # not a comment\r\n"
                           "dstendrule=5,6,10,03:00\n"
                           "DSTStartRule=5,6,3,02:00\r\n"
                           "DefaultRule=Europe";

struct CutScenario {
	const char *name;
	std::string dst;         // DST.ini before the run; empty: the demo's
	std::vector<dword> keys; // the run: start-up, edits, Record, Yes
};

const std::vector<dword> kForeignEdits = {kIdle, kLeft, kDown, kDown, kDown,   kDown, kDown, kDown,
                                          kDown, kDown, kDown, kLeft, kRecord, kOk,   kIdle};

std::vector<dword> withSave(std::vector<dword> keys)
{
	for (dword k : std::vector<dword>{kRecord, kOk, kIdle})
		keys.push_back(k);
	return keys;
}

const CutScenario kCutScenarios[] = {
        {"Save", "", withSave(kAllKeysEdited)},
        {"SaveOverForeignLines", kForeignDst, kForeignEdits},
};

struct Host {
	const char *name;
	std::vector<std::string> without;
};
const Host kHosts[] = {{"FullHost", {}}, {"WithoutRename", {"TAP_Hdd_Rename"}}};

// What the folder holds besides DST.ini when the run starts. A complete
// (marked) journal over DST.ini is older than the file and goes; over no
// DST.ini it is a save cut short, which the start finishes. A file of someone else's
// beside DST.ini stays as it is.
struct Leftover {
	const char *name;
	const char *file; // null: nothing
	std::string bytes;
	bool noDst = false; // DST.ini is not there
};
const Leftover kLeftovers[] = {
        {"Clean", nullptr, ""},
        {"CompleteJournal", "DST.ini.new", kJournalDstPending},
        {"CompleteJournalFileGone", "DST.ini.new", kJournalDstPending, true},
        {"TornJournal", "DST.ini.new", kJournalDstPending.substr(0, 40)},
        // Whole but not marked: the save had not touched DST.ini; it goes.
        {"UnmarkedJournal", "DST.ini.new", kWholeJournalDstPending},
        // The earliest build's journal (text, then trailer) over no DST.ini:
        // a save of that build cut short, which the start finishes.
        {"EarlierBuildsJournalFileGone", "DST.ini.new", kTrailerJournalDstPending, true},
        {"ForeignTemporaryFile", "DST.ini.tmp", "DefaultRule=Manual\r\nDSTStart"},
};

struct Case {
	const CutScenario *scenario;
	const Host *host;
	const Leftover *leftover;
};

std::vector<Case> allCases()
{
	std::vector<Case> out;
	for (const CutScenario &s : kCutScenarios)
		for (const Host &h : kHosts)
			for (const Leftover &l : kLeftovers)
				out.push_back({&s, &h, &l});
	return out;
}

std::string caseName(const Case &c)
{
	return std::string(c.scenario->name) + "_" + c.host->name + "_" + c.leftover->name;
}

void PrintTo(const Case &c, std::ostream *os)
{
	*os << caseName(c);
}

std::jmp_buf cutHere;

void jumpBack(void *)
{
	std::longjmp(cutHere, 1);
}

class PowerCutSweep : public Sweep, public ::testing::WithParamInterface<Case>
{
      protected:
	std::set<std::string> namesBefore;

	void prepare(const Case &c)
	{
		std::error_code ec;
		for (const char *name : {"DST.ini", "DST.ini.new", "DST.ini.tmp", "Wyvex.log"})
			fs::remove_all(disk.settings() / name, ec);
		ASSERT_TRUE(writeFile(disk.settings() / "DST.ini",
		                      c.scenario->dst.empty() ? oldDst : c.scenario->dst));
		if (c.leftover->noDst)
			fs::remove(disk.settings() / "DST.ini");
		if (c.leftover->file)
			ASSERT_TRUE(
			        writeFile(disk.settings() / c.leftover->file, c.leftover->bytes));
		cfg.without = c.host->without;
	}

	std::set<std::string> names()
	{
		std::set<std::string> out;
		for (const auto &e : fs::directory_iterator(disk.settings()))
			out.insert(e.path().filename().string());
		return out;
	}

	// Start-up and the keys; true when the power was cut on the way.
	// saveStart: the file calls made before the save's keys.
	bool runCutAt(const Case &c, int cut, int *saveStart = nullptr)
	{
		sim::reset(cfg);
		std::string error;
		if (!sim::loadPlugin(pluginPath(), nullptr, &error)) {
			ADD_FAILURE() << error;
			return false;
		}
		if (cut)
			sim::setPowerCut(cut, jumpBack, nullptr);
		// Between here and the jump only plain data lives on the stack:
		// the jump skips no destructor.
		if (setjmp(cutHere)) {
			sim::unloadPlugin();
			return true;
		}
		sim::callMain();
		const std::vector<dword> &keys = c.scenario->keys;
		for (size_t i = 0; i < keys.size(); i++) {
			if (saveStart && i == keys.size() - 3)
				*saveStart = sim::fileCalls();
			send(keys[i]);
		}
		sim::setPowerCut(0, nullptr, nullptr);
		sim::unloadPlugin();
		return false;
	}

	// A normal start after the cut, left by Exit and Yes; the rule file as
	// it is then, with what the boot found.
	std::optional<std::string> boot(std::string &trace)
	{
		sim::reset(cfg);
		std::string error;
		if (!sim::loadPlugin(pluginPath(), nullptr, &error)) {
			ADD_FAILURE() << error;
			return std::nullopt;
		}
		EXPECT_EQ(sim::callMain(), 1);
		sim::idle();
		steerOut(trace);
		EXPECT_TRUE(sim::exited()) << trace;
		EXPECT_EQ(sim::mem().liveBlocks, 0);
		EXPECT_EQ(sim::openFiles(), 0);
		sim::unloadPlugin();
		if (!fs::exists(disk.settings() / "DST.ini"))
			return std::nullopt;
		return readFile(disk.settings() / "DST.ini");
	}
};

TEST_P(PowerCutSweep, EveryFileCallOfASaveRun)
{
	const Case &c = GetParam();
	// Under the emulator: the clean folder and the save cut short only.
	if (!std::string(TAPSIM_EMULATOR).empty() && c.leftover != &kLeftovers[0] &&
	    c.leftover != &kLeftovers[2])
		GTEST_SKIP()
		        << "natively only: the mipsel tree runs the clean folder and the complete "
		           "journal";
	// The clean run: what it writes, how many file calls it makes, and the
	// text a boot alone finds (a complete journal is finished by it).
	prepare(c);
	std::string trace;
	std::optional<std::string> before = boot(trace);
	ASSERT_TRUE(before);
	prepare(c);
	std::set<std::string> expectNames = names();
	expectNames.erase("DST.ini.new");
	expectNames.insert("DST.ini");
	int saveStart = 0;
	ASSERT_FALSE(runCutAt(c, 0, &saveStart));
	ASSERT_TRUE(sim::exited());
	int calls = sim::fileCalls();
	// In a slow build every file call of the save is cut, but only every
	// sixteenth of start-up and edits (the full set there takes minutes).
	const int strideBeforeSave = slowBuild() ? 16 : 1;
	std::optional<std::string> after = readFile(disk.settings() / "DST.ini");
	ASSERT_TRUE(after);
	ASSERT_NE(*after, *before) << "the save must change the file";
	ASSERT_GT(calls, 10);

	int cuts = 0;
	for (int cut = 1; cut <= calls; cut += cut < saveStart ? strideBeforeSave : 1) {
		SCOPED_TRACE(testing::Message() << caseName(c) << ", power cut at file call " << cut
		                                << " of " << calls);
		prepare(c);
		ASSERT_TRUE(runCutAt(c, cut)) << "the run ended before the cut";
		ASSERT_EQ(sim::powerCut(), cut);
		cuts++;
		std::string bootTrace;
		std::optional<std::string> now = boot(bootTrace);
		ASSERT_TRUE(now) << "DST.ini is gone";
		EXPECT_TRUE(*now == *before || *now == *after)
		        << "DST.ini is neither the old nor the "
		           "new file:\n"
		        << *now;
		std::set<std::string> left = names();
		left.erase("Wyvex.log");
		std::set<std::string> want = expectNames;
		want.erase("Wyvex.log");
		EXPECT_EQ(left, want);
	}
	std::printf("power-cut sweep %s: %d cut points of %d file calls (the save from call %d)\n",
	            caseName(c).c_str(), cuts, calls, saveStart + 1);
}

INSTANTIATE_TEST_SUITE_P(Plugin, PowerCutSweep, ::testing::ValuesIn(allCases()),
                         [](const auto &info) { return caseName(info.param); });

} // namespace
