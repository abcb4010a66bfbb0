// The save in the owner's world, through the loaded plug-in: time and the
// owner's own changes between a save cut short and the next start, a start
// that cannot read the journal now, a full disk, names that are not ours,
// a failed save, a firmware that cannot tell the current folder, and a
// failing call followed by a power cut in one save.
#include <array>
#include <csetjmp>
#include <cstdio>
#include <functional>

#include "journal.inc"
#include "lng_texts.inc"
#include "sweep_support.h"

namespace
{

using namespace sweep;
namespace fs = std::filesystem;

std::vector<dword> withSave(std::vector<dword> keys)
{
	for (dword k : std::vector<dword>{kRecord, kOk, kIdle})
		keys.push_back(k);
	return keys;
}

const std::vector<dword> kSaveRun = withSave(kAllKeysEdited);

std::jmp_buf cutHere;

void jumpBack(void *)
{
	std::longjmp(cutHere, 1);
}

// The English text of a number, as Python reads the language file.
std::string englishText(int id)
{
	for (const LngText &t : kLngTexts)
		if (t.language == 0 && t.id == id)
			return t.text;
	return "";
}

class Journal : public Sweep
{
      protected:
	// A handle whose close failed goes back with a fresh receiver.
	void TearDown() override
	{
		Sweep::TearDown();
		sim::reset(cfg);
	}
	fs::path dst() const
	{
		return disk.settings() / "DST.ini";
	}
	fs::path journal() const
	{
		return disk.settings() / "DST.ini.new";
	}
	std::optional<std::string> file(const fs::path &p) const
	{
		if (!fs::exists(p))
			return std::nullopt;
		return readFile(p);
	}
	void prepare(const std::string &dstText)
	{
		std::error_code ec;
		for (const char *name : {"DST.ini", "DST.ini.new", "DST.ini.tmp", "Wyvex.log"})
			fs::remove_all(disk.settings() / name, ec);
		ASSERT_TRUE(writeFile(dst(), dstText));
	}
	void load()
	{
		sim::reset(cfg);
		std::string error;
		ASSERT_TRUE(sim::loadPlugin(pluginPath(), nullptr, &error)) << error;
	}
	// The save run, with the power cut at a file call (0: none) and a host
	// call failing on the way (armed just before the save's keys); true
	// when the power was cut.
	bool saveRun(int cut, const Failure &f = {})
	{
		load();
		if (cut)
			sim::setPowerCut(cut, jumpBack, nullptr);
		if (setjmp(cutHere)) {
			sim::unloadPlugin();
			return true;
		}
		sim::callMain();
		for (size_t i = 0; i < kSaveRun.size(); i++) {
			if (i == kSaveRun.size() - 3)
				armFailure(f);
			send(kSaveRun[i]);
		}
		clearFailure(f);
		sim::setPowerCut(0, nullptr, nullptr);
		sim::unloadPlugin();
		return false;
	}
	// A normal start, left by Exit and Yes (No to a question on the way);
	// the rule file then.
	std::optional<std::string> boot()
	{
		load();
		EXPECT_EQ(sim::callMain(), 1);
		sim::idle();
		std::string trace;
		steerOut(trace);
		EXPECT_TRUE(sim::exited()) << trace;
		sim::unloadPlugin();
		return file(dst());
	}
	// The first power cut of the save run after which pred holds (before
	// any start), or 0.
	int cutWhere(const std::string &dstText, const std::function<bool()> &pred)
	{
		prepare(dstText);
		saveRun(0);
		int calls = sim::fileCalls();
		for (int cut = 1; cut <= calls; cut++) {
			prepare(dstText);
			if (saveRun(cut) && pred())
				return cut;
		}
		return 0;
	}
	std::string savedText(const std::string &dstText)
	{
		prepare(dstText);
		saveRun(0);
		return readFile(dst());
	}
	std::string log()
	{
		return file(disk.settings() / "Wyvex.log").value_or("");
	}
	static int lines(const std::string &text)
	{
		return int(std::count(text.begin(), text.end(), '\n'));
	}
};

// A journal left beside the saved file (by a cut at its removal, or by a
// removal that failed) finishes nothing the owner did since: an edit, the
// example copied over, or a journal copied in from elsewhere.
TEST_F(Journal, ALeftJournalNeverOverwritesTheOwnersChanges)
{
	const std::string saved = savedText(oldDst);
	int cut = cutWhere(oldDst, [&] { return file(dst()) == saved && fs::exists(journal()); });
	ASSERT_GT(cut, 0) << "no cut leaves the journal beside the saved file";
	const std::string edited = "; mine\r\nDefaultRule=Manual\r\nDSTStartRule=2,6,3,02:00\r\n";
	const struct {
		const char *name;
		std::string dstText;
	} owners[] = {
	        {"edited by hand", edited},
	        {"the example copied over", oldDst},
	        {"emptied to one line", "DefaultRule=Europe\r\n"},
	};
	for (const auto &o : owners) {
		SCOPED_TRACE(o.name);
		prepare(oldDst);
		ASSERT_TRUE(saveRun(cut));
		ASSERT_TRUE(writeFile(dst(), o.dstText));
		EXPECT_EQ(boot(), o.dstText);
		EXPECT_FALSE(fs::exists(journal()));
	}

	// A journal of another receiver's save copied in beside the file.
	prepare(oldDst);
	ASSERT_TRUE(writeFile(journal(), kJournalDstPending));
	EXPECT_EQ(boot(), oldDst);

	// A save whose journal cannot be removed marks it spent: the owner
	// deleting DST.ini then gets the built-in rule, not the file back.
	prepare(oldDst);
	saveRun(0);
	int deletes = sim::fileOpCalls(sim::FileOp::Delete);
	bool left = false;
	for (int n = 1; n <= deletes && !left; n++) {
		prepare(oldDst);
		saveRun(0, {sim::FileOp::Delete, n});
		left = file(dst()) == saved && fs::exists(journal());
	}
	ASSERT_TRUE(left) << "no failing removal leaves the journal";
	fs::remove(dst());
	EXPECT_EQ(boot(), std::nullopt);
	EXPECT_EQ(file(journal()).value_or("").substr(0, 8), std::string(INI_JOURNAL_SPENT, 8));
}

// Cut where the old file is gone and the journal whole, then start under
// each failing call of the start-up (a seek, a read, a length, an
// allocation): the journal may not be readable then, but it is never
// dropped, and the next start writes the saved file.
TEST_F(Journal, AStartThatCannotReadTheJournalKeepsIt)
{
	const std::string saved = savedText(oldDst);
	int cut = cutWhere(oldDst, [&] { return !fs::exists(dst()) && fs::exists(journal()); });
	ASSERT_GT(cut, 0);
	prepare(oldDst);
	ASSERT_TRUE(saveRun(cut));
	const std::string pending = readFile(journal());
	load();
	sim::callMain();
	long allocs = sim::mem().allocCalls;
	int ops[sim::kFileOpCount];
	for (int i = 0; i < sim::kFileOpCount; i++)
		ops[i] = sim::fileOpCalls(sim::FileOp(i));
	sim::unloadPlugin();

	std::vector<Failure> failures;
	for (int n = 1; n <= allocs; n++)
		failures.push_back({std::nullopt, n});
	for (sim::FileOp op : {sim::FileOp::Seek, sim::FileOp::Read, sim::FileOp::Len})
		for (int n = 1; n <= ops[int(op)]; n++)
			failures.push_back({op, n});
	ASSERT_GT(ops[int(sim::FileOp::Read)], 2);
	for (const Failure &f : failures) {
		SCOPED_TRACE(testing::Message() << (f.op ? int(*f.op) : -1) << " call " << f.nth
		                                << " failing at start");
		fs::remove(dst());
		ASSERT_TRUE(writeFile(journal(), pending));
		load();
		armFailure(f);
		sim::callMain();
		sim::unloadPlugin();
		if (!file(dst()))
			EXPECT_EQ(file(journal()), pending) << "the save cut short is lost";
		EXPECT_EQ(boot(), saved);
		EXPECT_FALSE(fs::exists(journal()));
	}
}

// A disk with room for the journal but not for the new file beside it: the
// save says it failed and keeps the edits; no cut-short DST.ini is left for
// other programs; while the disk stays full each start reads the rule from
// the journal (logged once a start) and a save fails again; once there is
// room, the start finishes the save.
TEST_F(Journal, AFullDiskKeepsTheRuleOfTheLastSave)
{
	// A rule file without its DefaultRule line and with a long comment: the
	// save makes it longer, and the log has room after the failure.
	const std::string old = "; " + std::string(1500, '-') +
	                        "\r\nDSTStartRule=5,6,3,02:00\r\nDSTEndRule=5,6,10,03:00\r\n"
	                        "MyKey=42\r\n";
	const std::string saved = savedText(old);
	ASSERT_GT(saved.size(), old.size());
	prepare(old);
	load();
	sim::callMain();
	for (size_t i = 0; i + 3 < kSaveRun.size(); i++)
		send(kSaveRun[i]);
	// Room for the journal and a little more, less than the file grows.
	sim::setDiskFree(long(INI_JOURNAL_HEADER + saved.size() + 10));
	sim::sendKey(kRecord);
	sim::sendKey(kOk);
	EXPECT_EQ(state(), 3);
	EXPECT_TRUE(sym<int(void)>("OSDMenuMessageBoxIsVisible")());
	EXPECT_EQ(sym<MessageBoxRecord>("MessageBox")->text, englishText(47));
	EXPECT_EQ(*sym<byte>("currentMode"), 1) << "the edits are kept";
	EXPECT_FALSE(fs::exists(dst()));
	EXPECT_EQ(readFile(journal()).substr(INI_JOURNAL_HEADER), saved);
	long long room = sim::diskFree();
	std::string trace;
	steerOut(trace);
	sim::unloadPlugin();

	for (int start = 0; start < 2; start++) {
		SCOPED_TRACE(testing::Message() << "start " << start + 1 << " on the full disk");
		std::string before = log();
		load();
		sim::setDiskFree(room);
		sim::callMain();
		EXPECT_EQ(*sym<byte>("currentMode"), 1) << "the rule of the last save";
		EXPECT_EQ(*sym<byte>("currentStartOrd"), 1);
		EXPECT_EQ(*sym<byte>("currentStartMonth"), 3);
		sim::idle();
		sim::sendKey(kRecord);
		sim::sendKey(kOk);
		EXPECT_EQ(state(), 3) << "the save says it failed";
		std::string added = log().substr(before.size());
		EXPECT_EQ(lines(added), 2) << added;
		EXPECT_NE(added.find("INIOpenFile: DST.ini is read from the journal of a save cut "
		                     "short"),
		          std::string::npos)
		        << added;
		room = sim::diskFree();
		steerOut(trace);
		sim::unloadPlugin();
		EXPECT_FALSE(fs::exists(dst()));
	}
	EXPECT_EQ(boot(), saved);
	EXPECT_FALSE(fs::exists(journal()));
}

// A stray journal beside a file only INIOpenFile finishes does not hide
// the file from a reader that opens the plain name: an empty
// FirmwareTMS.dat.new in /ProgramFiles leaves the zone line as without it.
TEST_F(Journal, AStrayJournalDoesNotHideTheModelTable)
{
	load();
	sim::callMain();
	const std::string zone = sym<char>("fwDSTZone");
	sim::unloadPlugin();
	ASSERT_NE(zone, "Unknown");
	ASSERT_TRUE(writeFile(disk.root / "ProgramFiles" / "FirmwareTMS.dat.new", ""));
	load();
	sim::callMain();
	EXPECT_EQ(std::string(sym<char>("fwDSTZone")), zone);
	sim::unloadPlugin();
	EXPECT_TRUE(fs::exists(disk.root / "ProgramFiles" / "FirmwareTMS.dat.new"));
}

// Every host call of the save failing in turn: a save that did not write
// the new file says so (the question of text 47, one new log line) and
// leaves the menu with the edits; Yes there tries again and saves.
TEST_F(Journal, AFailedSaveSaysSoAndKeepsTheEdits)
{
	const std::string saved = savedText(oldDst);
	prepare(oldDst);
	load();
	sim::callMain();
	for (size_t i = 0; i + 3 < kSaveRun.size(); i++)
		send(kSaveRun[i]);
	sim::sendKey(kRecord);
	long allocBase = sim::mem().allocCalls;
	int opBase[sim::kFileOpCount];
	for (int i = 0; i < sim::kFileOpCount; i++)
		opBase[i] = sim::fileOpCalls(sim::FileOp(i));
	sim::sendKey(kOk);
	long allocs = sim::mem().allocCalls - allocBase;
	std::vector<Failure> failures;
	for (int n = 1; n <= allocs; n++)
		failures.push_back({std::nullopt, n});
	for (int op = 0; op < sim::kFileOpCount; op++)
		for (int n = 1; n <= sim::fileOpCalls(sim::FileOp(op)) - opBase[op]; n++)
			failures.push_back({sim::FileOp(op), n});
	sim::unloadPlugin();

	int failed = 0;
	for (const Failure &f : failures) {
		SCOPED_TRACE(testing::Message() << (f.op ? int(*f.op) : -1) << " call " << f.nth
		                                << " failing in the save");
		prepare(oldDst);
		load();
		sim::callMain();
		for (size_t i = 0; i + 3 < kSaveRun.size(); i++)
			send(kSaveRun[i]);
		std::string before = log();
		sim::sendKey(kRecord);
		armFailure(f);
		sim::sendKey(kOk);
		clearFailure(f);
		if (state() == 4) {
			// Saved: a missed search saves the keys alone.
			EXPECT_TRUE(f.op == sim::FileOp::Exist || f.op == sim::FileOp::ChangeDir ||
			            readFile(dst()) == saved)
			        << readFile(dst());
			sim::unloadPlugin();
			continue;
		}
		failed++;
		ASSERT_EQ(state(), 3);
		EXPECT_EQ(sym<MessageBoxRecord>("MessageBox")->text, englishText(47));
		EXPECT_EQ(*sym<byte>("currentMode"), 0) << "the edits are kept";
		std::string added = log().substr(before.size());
		EXPECT_EQ(lines(added), 1) << added;
		sim::sendKey(kOk); // Yes: try again
		EXPECT_EQ(state(), 4);
		sim::idle();
		EXPECT_TRUE(sim::exited());
		sim::unloadPlugin();
		EXPECT_EQ(boot(), saved);
	}
	EXPECT_GT(failed, 10);
	std::printf("failed saves: %d of %zu failure points\n", failed, failures.size());
}

// On a firmware that cannot tell the plug-in's folder, with DST.ini only in
// the application's folder, the save writes where the next start reads.
TEST_F(Journal, WithoutTheTapTableTheSaveGoesWhereTheLoadReads)
{
	cfg.without = {"_tapTask"};
	prepare(oldDst);
	fs::create_directories(disk.settings() / "Chronavel");
	fs::rename(dst(), disk.settings() / "Chronavel" / "DST.ini");
	saveRun(0);
	load();
	sim::callMain();
	// The load leaves a copy in the application's folder alone, so the
	// menu showed the built-in rule, which the save wrote with the edits
	// (and the owner's other lines) where the next load reads.
	EXPECT_EQ(*sym<byte>("currentMode"), 1);
	EXPECT_EQ(*sym<byte>("currentStartOrd"), 2);
	EXPECT_EQ(*sym<byte>("currentEndOrd"), 2);
	sim::unloadPlugin();
}

// One failing call in the save, then the power cut at every later call of
// the same save: the start after the cut finds the old file or the new one,
// whole, and nothing of the save beside it. A close that failed leaves its
// data to the cut (the host gives a close no result): those runs are only
// counted.
TEST_F(Journal, AFailureThenAPowerCutLosesNothing)
{
	prepare(oldDst);
	saveRun(0);
	const std::string saved = readFile(dst());
	const int total = sim::fileCalls();
	// The kind of each file call of the clean run: a cut at call c stops
	// before it, so the counts after cuts at c and c + 1 differ in its kind.
	std::vector<std::array<int, sim::kFileOpCount>> before(total + 2);
	for (int c = 1; c <= total + 1; c++) {
		prepare(oldDst);
		if (!saveRun(c)) {
			before.resize(c);
			break;
		}
		for (int i = 0; i < sim::kFileOpCount; i++)
			before[c][i] = sim::fileOpCalls(sim::FileOp(i));
	}
	int start = 0;
	{
		prepare(oldDst);
		load();
		sim::callMain();
		for (size_t i = 0; i + 3 < kSaveRun.size(); i++)
			send(kSaveRun[i]);
		start = sim::fileCalls();
		sim::unloadPlugin();
	}
	ASSERT_GT(start, 0);
	ASSERT_LT(start, total);

	// In a slow build every failing call with every second cut.
	const int stride = slowBuild() ? 2 : 1;
	int runs = 0, closeRuns = 0, closeLosses = 0, failures = 0;
	for (int c = start + 1; c < int(before.size()) - 1; c++) {
		int op = 0;
		while (op < sim::kFileOpCount && before[c + 1][op] == before[c][op])
			op++;
		ASSERT_LT(op, sim::kFileOpCount);
		Failure f{sim::FileOp(op), before[c + 1][op] - before[start + 1][op]};
		failures++;
		for (int cut = c + 1;; cut += stride) {
			prepare(oldDst);
			if (!saveRun(cut, f))
				break;
			runs++;
			std::optional<std::string> now = boot();
			bool whole = now == oldDst || now == saved;
			bool clean = !fs::exists(journal());
			if (op == int(sim::FileOp::Close)) {
				closeRuns++;
				closeLosses += !(whole && clean);
				continue;
			}
			EXPECT_TRUE(whole) << "call " << c << " (op " << op << ") failing, cut at "
			                   << cut << ": DST.ini is " << now.value_or("(none)");
			EXPECT_TRUE(clean) << "call " << c << " failing, cut at " << cut;
		}
	}
	std::printf("failure then cut: %d failing calls, %d runs, %d with a failed close, %d of "
	            "those lost the file\n",
	            failures, runs, closeRuns, closeLosses);
	EXPECT_GT(runs, 4 * failures);
}

// The owner's rule as the menu holds it: mode, start ordinal and month, end
// ordinal and month.
std::array<int, 5> ruleNow()
{
	auto b = [](const char *n) { return int(*(byte *)sim::pluginSymbol(n)); };
	return {b("currentMode"), b("currentStartOrd"), b("currentStartMonth"), b("currentEndOrd"),
	        b("currentEndMonth")};
}
const std::array<int, 5> kOwnersRule = {2, 5, 3, 5, 10};
const std::array<int, 5> kPendingRule = {1, 5, 3, 5, 10};

// One failing call of the start (an open, a read, a length, an existence
// check, an allocation) never passes for a missing DST.ini: the menu shows
// the owner's rule, or asks whether to read the file again (text 63), and
// the log names the call; Yes then shows the owner's rule. A DST.ini that
// stays unreadable (a folder of that name beside a whole journal) asks each
// time, and a save then fails with the failed-save question.
TEST_F(Journal, AStartThatCannotReadDstIniSaysSo)
{
	prepare(oldDst);
	load();
	sim::callMain();
	long allocs = sim::mem().allocCalls;
	std::vector<Failure> failures;
	for (int n = 1; n <= allocs; n++)
		failures.push_back({std::nullopt, n});
	for (sim::FileOp op :
	     {sim::FileOp::Open, sim::FileOp::Read, sim::FileOp::Len, sim::FileOp::Exist})
		for (int n = 1; n <= sim::fileOpCalls(op); n++)
			failures.push_back({op, n});
	sim::unloadPlugin();
	int asked = 0;
	for (const Failure &f : failures) {
		SCOPED_TRACE(testing::Message() << (f.op ? int(*f.op) : -1) << " call " << f.nth
		                                << " failing at start");
		prepare(oldDst);
		load();
		armFailure(f);
		sim::callMain();
		clearFailure(f);
		sim::idle();
		if (state() == 5) {
			asked++;
			EXPECT_EQ(sym<MessageBoxRecord>("MessageBox")->text, englishText(63));
			EXPECT_NE(log().find("INIOpenFile: DST.ini cannot be read ("),
			          std::string::npos)
			        << log();
			sim::sendKey(kOk);
			sim::idle();
		}
		EXPECT_EQ(state(), 1);
		EXPECT_EQ(ruleNow(), kOwnersRule);
		std::string trace;
		steerOut(trace);
		sim::unloadPlugin();
		EXPECT_EQ(file(dst()), oldDst);
	}
	EXPECT_GT(asked, 5);

	prepare(oldDst);
	fs::remove(dst());
	fs::create_directories(dst() / "inside");
	ASSERT_TRUE(writeFile(journal(), kJournalDstPending));
	load();
	sim::callMain();
	sim::idle();
	ASSERT_EQ(state(), 5);
	EXPECT_NE(log().find("INIOpenFile: DST.ini cannot be read (TAP_Hdd_Fopen failed)"),
	          std::string::npos)
	        << log();
	sim::sendKey(kOk); // Yes: read again, and it still cannot
	sim::idle();
	ASSERT_EQ(state(), 5);
	sim::sendKey(kRight); // No: the menu, with the built-in rule
	sim::sendKey(kOk);
	ASSERT_EQ(state(), 1);
	sim::sendKey(kRecord);
	sim::sendKey(kOk);
	ASSERT_EQ(state(), 3);
	EXPECT_EQ(sym<MessageBoxRecord>("MessageBox")->text, englishText(47));
	std::string trace;
	steerOut(trace);
	sim::unloadPlugin();
	EXPECT_TRUE(fs::is_directory(dst() / "inside"));
	EXPECT_EQ(file(journal()), kJournalDstPending);
}

// A power cut in the save, then the owner changes DST.ini before the next
// start (the last line deleted, the file cut to its first line, its last
// line end dropped, the file deleted). Up to the journal's mark the save
// had not touched the file, and what the owner made of it is always kept.
// From the mark on, only a missing file or one that is the start of the
// saved text is finished (the one case the files cannot tell, as INSTALL
// says), and each finish is logged with the time of the save.
TEST_F(Journal, AnOwnersChangeBeforeTheMarkIsAlwaysKept)
{
	const std::string saved = savedText(oldDst);
	const int calls = sim::fileCalls();
	auto dropLastLine = [](std::string t) {
		size_t end = t.rfind('\n', t.size() - 2);
		return end == std::string::npos ? std::string() : t.substr(0, end + 1);
	};
	const struct {
		const char *name;
		std::function<std::optional<std::string>(const std::string &)> change;
	} owners[] = {
	        {"last line deleted", [&](const std::string &t) { return dropLastLine(t); }},
	        {"cut to its first line",
	         [](const std::string &t) { return t.substr(0, t.find('\n') + 1); }},
	        {"last line end dropped",
	         [](const std::string &t) { return t.substr(0, t.size() - 2); }},
	        {"deleted", [](const std::string &) { return std::optional<std::string>(); }},
	};
	int unmarked = 0, marked = 0, finished = 0;
	for (int cut = 1; cut <= calls; cut++) {
		prepare(oldDst);
		if (!saveRun(cut))
			break;
		std::optional<std::string> j = file(journal());
		std::optional<std::string> left = file(dst());
		if (!j || j->size() < INI_JOURNAL_HEADER || !left)
			continue;
		const bool isMarked = (*j)[7] == '3';
		for (const auto &o : owners) {
			SCOPED_TRACE(testing::Message() << "cut at " << cut << ", the file "
			                                << o.name << (isMarked ? ", marked" : ""));
			prepare(oldDst);
			ASSERT_TRUE(saveRun(cut));
			std::optional<std::string> mine = o.change(*file(dst()));
			fs::remove(dst());
			if (mine)
				ASSERT_TRUE(writeFile(dst(), *mine));
			fs::remove(disk.settings() / "Wyvex.log");
			std::optional<std::string> now = boot();
			// A journal the save had not marked, beside no file, holds
			// nothing for it: looking for the file leaves it, the next save
			// removes it.
			if (isMarked || mine)
				EXPECT_FALSE(fs::exists(journal()));
			const bool startOfSaved =
			        !mine || saved.compare(0, mine->size(), *mine) == 0;
			if (isMarked && startOfSaved && mine != saved) {
				EXPECT_EQ(now, saved);
				EXPECT_NE(log().find("INIFinishSave: DST.ini written from "
				                     "DST.ini.new, a "
				                     "save of "),
				          std::string::npos)
				        << log();
				finished++;
			} else {
				EXPECT_EQ(now, mine);
			}
			(isMarked ? marked : unmarked)++;
		}
	}
	EXPECT_GT(unmarked, 0);
	EXPECT_GT(marked, 0);
	EXPECT_GT(finished, 0);
	std::printf("owner's changes after a cut: %d before the mark (all kept), %d after it (%d "
	            "finished)\n",
	            unmarked, marked, finished);
}

// What the owner's DST.ini can hold that is not plain rules: a NUL byte
// (the rule before it is read, the log says where, a save fails with its
// question and leaves the file), a DST.ini.new renamed to DST.ini (its rule
// is read), the journals of the earlier builds beside a missing DST.ini
// (finished, and logged), a key inside a comment and a key with a blank
// before its "=" (both logged).
TEST_F(Journal, WhatAnOwnersFileHoldsIsReadAndKept)
{
	const std::string withNul = oldDst + std::string("; \0 after\r\n", 11);
	prepare(withNul);
	load();
	sim::callMain();
	EXPECT_EQ(ruleNow(), kOwnersRule);
	EXPECT_NE(log().find("INIOpenFile: DST.ini has a NUL byte at offset " +
	                     std::to_string(oldDst.size() + 2) + "; not saved over"),
	          std::string::npos)
	        << log();
	sim::idle();
	sim::sendKey(kRight);
	sim::sendKey(kRecord);
	sim::sendKey(kOk);
	EXPECT_EQ(state(), 3);
	EXPECT_EQ(sym<MessageBoxRecord>("MessageBox")->text, englishText(47));
	std::string trace;
	steerOut(trace);
	sim::unloadPlugin();
	EXPECT_EQ(file(dst()), withNul);

	for (const std::string &j :
	     {kJournalDstPending, kBuiltJournalDstPending, kTrailerJournalDstPending}) {
		// Renamed to DST.ini by hand.
		prepare(j);
		load();
		sim::callMain();
		EXPECT_EQ(ruleNow(), kPendingRule);
		sim::unloadPlugin();
		// Left beside a missing DST.ini.
		prepare(oldDst);
		fs::remove(dst());
		ASSERT_TRUE(writeFile(journal(), j));
		load();
		sim::callMain();
		EXPECT_EQ(ruleNow(), kPendingRule);
		sim::unloadPlugin();
		EXPECT_EQ(file(dst()), kTextDstPending);
		EXPECT_FALSE(fs::exists(journal()));
		std::string when = j == kJournalDstPending
		                           ? std::string("a save of ") + kJournalSaved
		                           : std::string("an earlier build's save");
		EXPECT_NE(log().find("INIFinishSave: DST.ini written from DST.ini.new, " + when +
		                     " cut short"),
		          std::string::npos)
		        << log();
	}

	prepare("; old: DSTStartRule=1,6,3,02:00\r\n" + oldDst + "DefaultRule = Europe\r\n");
	load();
	sim::callMain();
	EXPECT_EQ(*sym<byte>("currentStartOrd"), 1) << "the first match is the key";
	sim::unloadPlugin();
	EXPECT_NE(log().find("DST.ini: DSTStartRule is read from inside the line \"; old: "
	                     "DSTStartRule=1,6,3,02:00\""),
	          std::string::npos)
	        << log();
	EXPECT_NE(log().find("DST.ini: \"DefaultRule = Europe\" is not read as DefaultRule: no "
	                     "blank may stand before its \"=\""),
	          std::string::npos)
	        << log();
	EXPECT_EQ(log().find("DSTEndRule is read"), std::string::npos) << log();
}

} // namespace
