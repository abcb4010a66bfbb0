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

// --power-cut, --fail and --fail-alloc name calls of the whole run, counted
// from its start over every reload, as file_calls, file_op_calls and
// alloc_calls count them. The first open and the first allocation of a start
// are the receiver model table's: when either fails, the zone line says
// "Unknown" for that start.
TEST_F(TapsimHost, FaultsStayArmedOverAReloadCountedFromTheRunsStart)
{
	fs::path report = base / "report.json";
	struct Calls {
		int file, open, alloc;
	};
	auto calls = [&]() {
		return Calls{std::stoi(field(report, "r['file_calls']")),
		             std::stoi(field(report, "r['file_op_calls']['open']")),
		             std::stoi(field(report, "r['alloc_calls']"))};
	};
	auto zone = [&]() { return field(report, "r['globals']['fwDSTZone']"); };
	// Two starts on one disk, one run each: the same as one run with a reload.
	fs::path twice = base / "twice";
	ASSERT_EQ(
	        tapsim({"--disk", twice, "--keys", "Down", "--report", report, PLUGIN_PATH}).status,
	        0);
	const Calls first = calls();
	const std::string known = zone();
	ASSERT_NE(known, "\"Unknown\"");
	ASSERT_EQ(
	        tapsim({"--disk", twice, "--keys", "Down", "--report", report, PLUGIN_PATH}).status,
	        0);
	const Calls second = calls();
	int disks = 0;
	auto run = [&](std::vector<std::string> fault) {
		std::vector<std::string> args = {
		        "--disk",   (base / ("d" + std::to_string(disks++))),
		        "--keys",   "Down reload Down",
		        "--report", report};
		args.insert(args.end(), fault.begin(), fault.end());
		args.push_back(PLUGIN_PATH);
		return tapsim(args);
	};

	ASSERT_EQ(run({}).status, 0);
	Calls both = calls();
	EXPECT_EQ(both.file, first.file + second.file);
	EXPECT_EQ(both.open, first.open + second.open);
	EXPECT_EQ(both.alloc, first.alloc + second.alloc);
	EXPECT_EQ(zone(), known);

	const struct {
		std::string option, afterReload, inFirst;
	} faults[] = {
	        {"--fail-alloc", std::to_string(first.alloc + 1), "1"},
	        {"--fail", "open:" + std::to_string(first.open + 1), "open:1"},
	};
	for (const auto &f : faults) {
		SCOPED_TRACE(f.option + " " + f.afterReload);
		ASSERT_EQ(run({f.option, f.afterReload}).status, 0);
		EXPECT_EQ(zone(), "\"Unknown\"");
		// A fault that came in the first start does not come again.
		ASSERT_EQ(run({f.option, f.inFirst}).status, 0);
		EXPECT_EQ(zone(), known);
	}
	for (int cut : {first.file + 1, first.file + second.file}) {
		SCOPED_TRACE(cut);
		Ran r = run({"--power-cut", std::to_string(cut)});
		EXPECT_EQ(r.status, 4) << r.err;
		EXPECT_EQ(field(report, "r['power_cut']"), std::to_string(cut));
		EXPECT_EQ(field(report, "r['file_calls']"), std::to_string(cut));
	}
}

} // namespace
