// The utility layer's file readers with every host allocation and every file
// operation failing in turn: each reader gives back all it took, closes its
// files, leaves the directory stack empty and the folder where it was, and a
// caller's open INI file survives the language loader. The same runs on the
// 32-bit target under qemu, where record sizes differ from the build machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "sim.h"
#include "support/temp_disk.h"
#include "wyvex_private.h"

namespace sim
{
void fuzzKeep();
void fuzzReset();
} // namespace sim

extern "C" const char __tap_program_name__[64] = "Sweep test";

namespace
{

namespace fs = std::filesystem;

const char kStart[] = "/ProgramFiles";
const char kRuleText[] = "; rules\r\nDefaultRule=Firmware\r\nDSTStartRule=1,6,10,02:00\r\n";

struct Failure {
	std::optional<sim::FileOp> op;
	int nth = 0;
};

struct Reader {
	const char *name;
	// Runs the reader and releases what it keeps; false when its result
	// shows a state the failure must not leave.
	std::function<bool()> run;
};

void PrintTo(const Reader &r, std::ostream *os)
{
	*os << r.name;
}

std::string settings(const std::string &root)
{
	return root + "/ProgramFiles/Settings";
}

std::optional<std::string> slurp(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return std::nullopt;
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

class LayerSweep : public ::testing::TestWithParam<Reader>
{
      protected:
	support::TempDisk disk{"layer-sweep", support::TempDisk::Demo};
	std::string root;

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		root = disk.root.string();
		std::ofstream(settings(root) + "/Keep.ini", std::ios::binary) << "caller=1\r\n";
		sim::Config cfg;
		cfg.diskRoot = root;
		cfg.startDir = kStart;
		sim::reset(cfg);
		// Later runs keep the firmware libraries loaded, so the addresses
		// the layer found by symbol name stay valid from run to run.
		sim::fuzzKeep();
	}

	// One run on a fresh receiver; the counts of the run's host calls.
	struct Counts {
		long allocs = 0;
		int ops[sim::kFileOpCount] = {};
	};
	Counts runOnce(const Reader &r, const Failure &f, const std::string &what,
	               bool checkFile = true, bool noRuleFile = false)
	{
		std::ofstream(settings(root) + "/DST.ini", std::ios::binary | std::ios::trunc)
		        << kRuleText;
		if (noRuleFile)
			fs::remove(settings(root) + "/DST.ini");
		fs::remove(settings(root) + "/DST.ini.tmp");
		fs::remove(settings(root) + "/DST.ini.new");
		fs::remove(settings(root) + "/Wyvex.log");
		sim::fuzzReset();
		KnownSystemType = 0;
		RemoteType = 1;
		if (f.nth && f.op)
			sim::failFileOp(*f.op, f.nth);
		else if (f.nth)
			sim::failAlloc(f.nth);
		EXPECT_TRUE(r.run()) << what;
		Counts c;
		c.allocs = sim::mem().allocCalls;
		for (int i = 0; i < sim::kFileOpCount; i++)
			c.ops[i] = sim::fileOpCalls(sim::FileOp(i));
		sim::failAlloc(0);
		if (f.op)
			sim::failFileOp(*f.op, 0);

		sim::MemStats m = sim::mem();
		EXPECT_EQ(m.liveBlocks, 0) << what << ": blocks held";
		EXPECT_EQ(m.badFrees, 0) << what;
		if (f.op != sim::FileOp::Close)
			EXPECT_EQ(sim::openFiles(), 0) << what << ": files open";
		EXPECT_EQ(TAPDirStackDepth, -1) << what;
		if (f.op != sim::FileOp::ChangeDir)
			EXPECT_EQ(sim::currentDir(), kStart) << what;
		// A save cut short is finished (or undone) by the next open.
		if (checkFile) {
			HDD_TAP_PushDir();
			HDD_ChangeDir("/ProgramFiles/Settings");
			INIOpenFile("DST.ini", nullptr);
			INICloseFile();
			HDD_TAP_PopDir();
			EXPECT_FALSE(fs::exists(settings(root) + "/DST.ini.new")) << what;
		}
		auto dst = slurp(settings(root) + "/DST.ini");
		// A refused existence check or change of folder makes the search
		// miss the file, which then reads as absent: a save writes the keys
		// it was given alone (the engine cannot tell a miss from a failure).
		bool search = f.op == sim::FileOp::Exist || f.op == sim::FileOp::ChangeDir;
		if (checkFile)
			EXPECT_TRUE(dst == std::optional<std::string>(kRuleText) ||
			            dst == newRule || (search && dst == aloneRule))
			        << what << ": DST.ini is " << dst.value_or("(none)");
		return c;
	}

      public:
	static std::optional<std::string> newRule, aloneRule;
};

std::optional<std::string> LayerSweep::newRule, LayerSweep::aloneRule;

TEST_P(LayerSweep, EachHostCallFailingInTurn)
{
	const Reader &r = GetParam();
	newRule.reset();
	aloneRule.reset();
	Counts clean = runOnce(r, {}, std::string(r.name) + " without failures", false);
	newRule = slurp(settings(root) + "/DST.ini");
	runOnce(r, {}, std::string(r.name) + " without a rule file", false, true);
	aloneRule = slurp(settings(root) + "/DST.ini");
	long points = 0;
	for (long n = 1; n <= clean.allocs; n++, points++)
		runOnce(r, {std::nullopt, int(n)},
		        std::string(r.name) + ", allocation " + std::to_string(n) + " failing");
	for (int op = 0; op < sim::kFileOpCount; op++)
		for (int n = 1; n <= clean.ops[op]; n++, points++)
			runOnce(r, {sim::FileOp(op), n},
			        std::string(r.name) + ", file operation " + std::to_string(op) +
			                " call " + std::to_string(n) + " failing");
	std::printf("layer sweep %s: %ld failure points\n", r.name, points);
}

bool iniRoundTrip()
{
	int r = INIOpenFile("DST.ini", "Chronavel");
	if (r >= INILOCATION_NewFile && INISetString("DefaultRule", "Europe") &&
	    INISetString("DSTEndRule", "5,6,10,03:00"))
		INISaveFile("DST.ini", INILOCATION_AtSettings, "Chronavel");
	INICloseFile();
	return !INIBuffer && BufferSize == 0;
}

bool languageAroundOpenFile()
{
	HDD_ChangeDir("/ProgramFiles/Settings");
	bool open = INIOpenFile("Keep.ini", nullptr) == INILOCATION_AtCurrentDir;
	char *buffer = INIBuffer;
	dword size = BufferSize;
	int r = LangLoadStrings("Chronavel.lng", 47, 0, "Chronavel");
	bool kept = INIBuffer == buffer && BufferSize == size;
	bool consistent = r ? LangNrStrings == 47 : LangNrStrings == 0 && !LangStrings;
	LangUnloadStrings();
	INICloseFile();
	HDD_ChangeDir(kStart);
	return (!open || kept) && consistent;
}

bool fontDrawn()
{
	int rgn = TAP_Osd_Create(0, 0, 200, 40, 0, 0);
	FontRecord font;
	FMUC_LoadFontFile("Calibri_14.ufnt", &font);
	FMUC_PutStringAA(word(rgn), 2, 2, 190, "Zeit \xc3\xa9t\xc3\xa9 e\xcc\x81 \xe2\x82\xac",
	                 0xFFFFFFFF, &font, FIT_ELLIPSIS, ALIGN_CENTER);
	FMUC_FreeFontFile(&font);
	TAP_Osd_Delete(word(rgn));
	return !font.fileHandle && !font.glyphCache && !font.fontDefs;
}

bool modelTable()
{
	FlashTimeRecord rec;
	GetSystemType();
	FlashTimeGetInfo(&rec);
	UnloadFirmwareDat();
	return !FirmwareDatImage;
}

const Reader kReaders[] = {
        {"IniOpenSetSave", iniRoundTrip},
        {"LanguageAroundOpenFile", languageAroundOpenFile},
        {"FontLoadDrawFree", fontDrawn},
        {"ModelTable", modelTable},
};

INSTANTIATE_TEST_SUITE_P(Layer, LayerSweep, ::testing::ValuesIn(kReaders),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
