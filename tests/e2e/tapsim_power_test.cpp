// tapsim on the host interface a receiver has: without the optional rename
// the plug-in still saves, and --power-cut ends a run dead at a host file
// call (exit code 4, the report says where), after which a run on the same
// disk is the next boot and finds the old file or the new one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menu_support.h"
#include "tapsim_support.h"

namespace
{

namespace fs = std::filesystem;
using menutest::readFile;
using Ran = e2e::Result;

class TapsimHost : public ::testing::Test
{
      protected:
	e2e::TempDir tmp;
	fs::path base = tmp.path;

	Ran tapsim(const std::vector<std::string> &args)
	{
		return e2e::tapsim(args, tmp);
	}
	// One field of a report, as Python's json module reads it.
	std::string field(const fs::path &report, const std::string &expression)
	{
		Ran r = e2e::spawn({PYTHON_EXECUTABLE, "-c",
		                    "import json, sys\n"
		                    "r = json.load(open(sys.argv[1], encoding='utf-8'))\n"
		                    "print(json.dumps(eval(sys.argv[2])))\n",
		                    report.string(), expression},
		                   tmp);
		EXPECT_EQ(r.status, 0) << r.err;
		return r.out.substr(0, r.out.find('\n'));
	}
	std::string dstIni(const fs::path &disk)
	{
		return readFile(disk / "ProgramFiles" / "Settings" / "DST.ini");
	}
	bool leftovers(const fs::path &disk)
	{
		fs::path settings = disk / "ProgramFiles" / "Settings";
		return fs::exists(settings / "DST.ini.new") || fs::exists(settings / "DST.ini.tmp");
	}
};

const char kSaveKeys[] = "Down Down Down Right Record Ok";

TEST_F(TapsimHost, SavesWithoutTheRenameAndReportsItsFileCalls)
{
	fs::path disk = base / "disk", report = base / "report.json";
	Ran r = tapsim({"--disk", disk, "--without", "TAP_Hdd_Rename", "--keys", kSaveKeys,
	                "--report", report, PLUGIN_PATH});
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(dstIni(disk).find("DSTStartRule=1,6,11,02:00\r\n"), std::string::npos)
	        << dstIni(disk);
	EXPECT_FALSE(leftovers(disk));
	EXPECT_EQ(field(report, "r['exited']"), "true");
	EXPECT_EQ(field(report, "r['power_cut']"), "null");
	EXPECT_EQ(field(report, "r['host_warnings']"), "[]");
	EXPECT_GT(std::stoi(field(report, "r['file_calls']")), 20);

	Ran bad = tapsim({"--disk", disk, "--without", "TAP_Hdd_Move", PLUGIN_PATH});
	EXPECT_EQ(bad.status, 2);
	EXPECT_NE(bad.err.find("TAP_Hdd_Rename"), std::string::npos) << bad.err;
	EXPECT_EQ(tapsim({"--power-cut", "0", PLUGIN_PATH}).status, 2);
}

// File calls of the save at the end of a run (every ninth of the last 36,
// so that some fall before its journal is complete and some after), each
// cut on a disk of its own:
// the cut run ends with code 4 and says where, the next boot ends normally,
// and the rule file is the old or the new one with nothing of the save left.
TEST_F(TapsimHost, PowerCutEndsTheRunAndTheNextBootFindsAWholeFile)
{
	fs::path clean = base / "clean", report = base / "report.json";
	ASSERT_EQ(tapsim({"--disk", clean, "--keys", kSaveKeys, "--report", report, PLUGIN_PATH})
	                  .status,
	          0);
	const int calls = std::stoi(field(report, "r['file_calls']"));
	const std::string newFile = dstIni(clean);
	const std::string oldFile = readFile(fs::path(TEST_DATA_DIR) / "DST.ini");
	ASSERT_NE(newFile, oldFile);
	bool sawOld = false, sawNew = false;
	for (int cut = calls; cut > calls - 36 && cut > 0; cut -= 9) {
		SCOPED_TRACE(cut);
		fs::path disk = base / ("cut" + std::to_string(cut));
		Ran r = tapsim({"--disk", disk, "--keys", kSaveKeys, "--power-cut",
		                std::to_string(cut), "--report", report, PLUGIN_PATH});
		ASSERT_EQ(r.status, 4) << r.err;
		EXPECT_NE(r.out.find("cut at host file call " + std::to_string(cut)),
		          std::string::npos)
		        << r.out;
		EXPECT_EQ(field(report, "r['power_cut']"), std::to_string(cut));
		EXPECT_EQ(field(report, "r['exited']"), "false");
		Ran boot = tapsim(
		        {"--disk", disk, "--keys", "Exit Ok", "--report", report, PLUGIN_PATH});
		ASSERT_EQ(boot.status, 0) << boot.err;
		EXPECT_EQ(field(report, "r['host_warnings']"), "[]");
		std::string now = dstIni(disk);
		EXPECT_TRUE(now == oldFile || now == newFile) << now;
		sawOld |= now == oldFile;
		sawNew |= now == newFile;
		EXPECT_FALSE(leftovers(disk));
	}
	EXPECT_TRUE(sawOld && sawNew);
}

} // namespace
