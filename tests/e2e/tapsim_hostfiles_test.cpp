// The files tapsim reads for itself from the receiver's disk and beside it
// (the model table, the log, golden pictures) when something else stands in
// their place: a folder or a FIFO is named in a note and the run goes on to
// its report, as the plug-in's own opens would refuse them; nothing waits on
// a FIFO, whatever --timeout says.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sim.h"
#include "tapsim_support.h"

namespace
{

using namespace e2e;
namespace fs = std::filesystem;

const std::string kProbe = std::string(FIXTURE_DIR) + "/probe.tap";

// tapsim with a bound of the test's own: a run that waits for ever is ended,
// and fails the test instead of holding it.
Result boundedTapsim(const std::vector<std::string> &args, const TempDir &tmp)
{
	std::vector<std::string> argv = {"timeout", "-s", "KILL", "60"};
	std::istringstream emulator(TAPSIM_EMULATOR);
	for (std::string w; emulator >> w;)
		argv.push_back(w);
	argv.push_back(TAPSIM_PATH);
	argv.insert(argv.end(), args.begin(), args.end());
	return spawn(argv, tmp);
}

enum class Put { Folder, Fifo, LinkOut };

void put(Put what, const std::string &path, const std::string &outside)
{
	std::error_code ec;
	fs::remove_all(path, ec);
	if (what == Put::Folder)
		fs::create_directories(path);
	else if (what == Put::Fifo)
		ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
	else
		fs::create_symlink(outside, path);
}

TEST(TapsimHostFiles, AModelTableThatIsNoFileIsNamedAndTheRunGoesOn)
{
	struct Case {
		Put what;
		const char *where; // the receiver's folder
		const char *says;
	} cases[] = {
	        {Put::Folder, "/ProgramFiles/Settings", "is a folder"},
	        {Put::Fifo, "/ProgramFiles/Settings", "is a FIFO, not a file"},
	        {Put::Folder, "/ProgramFiles", "is a folder"},
	        {Put::Fifo, "/ProgramFiles", "is a FIFO, not a file"},
	        {Put::LinkOut, "/ProgramFiles/Settings", "is a link that leads out of the disk"},
	};
	for (const Case &c : cases) {
		TempDir tmp;
		std::string disk = tmp / "disk", report = tmp / "report.json";
		ASSERT_EQ(tapsim({"--disk", disk, "--keys", "Exit", kProbe}, tmp).status, 0);
		std::string settingsTable = disk + "/ProgramFiles/Settings/FirmwareTMS.dat";
		fs::copy_file(settingsTable, tmp / "outside.dat");
		std::string file = disk + c.where + "/FirmwareTMS.dat";
		put(c.what, file, tmp / "outside.dat");
		Result r = boundedTapsim({"--disk", disk, "--timeout", "2000", "--keys",
		                          "Green Exit", "--report", report, kProbe},
		                         tmp);
		std::string line = std::string(c.where) + ": " + c.says;
		EXPECT_EQ(r.status, 0) << line << ": " << r.err;
		EXPECT_NE(r.err.find(std::string("tapsim: the disk's ") + c.where +
		                     "/FirmwareTMS.dat: " + c.says),
		          std::string::npos)
		        << line << ": " << r.err;
		auto rep = readReport(report, tmp);
		EXPECT_EQ(rep["exit_code"], "0") << line;
		EXPECT_EQ(rep["log.0"], "\"probe: green\"") << line;
	}
}

TEST(TapsimHostFiles, ALogOrAGoldenPictureThatIsNoFileNeverHoldsTheRun)
{
	TempDir tmp;
	if (!sim::writePng(tmp / "probe.png", std::vector<uint32_t>(4), 2, 2))
		GTEST_SKIP() << "this build writes no PNG files";
	std::string disk = tmp / "disk", report = tmp / "report.json";
	ASSERT_EQ(tapsim({"--disk", disk, "--keys", "Exit", kProbe}, tmp).status, 0);
	std::string log = disk + "/ProgramFiles/Settings/Wyvex.log";
	for (Put what : {Put::Fifo, Put::Folder}) {
		put(what, log, "");
		Result r = boundedTapsim({"--disk", disk, "--console", "--keys", "Green Exit",
		                          "--report", report, kProbe},
		                         tmp);
		EXPECT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(readReport(report, tmp)["log#"], "0");
	}
	fs::remove_all(log);

	std::string golden = tmp / "golden", shots = tmp / "shots";
	fs::create_directories(golden);
	ASSERT_EQ(mkfifo((golden + "/000-start.png").c_str(), 0644), 0);
	Result r = boundedTapsim({"--disk", disk, "--keys", "Exit", "--png-dir", shots, "--compare",
	                          golden, "--report", report, kProbe},
	                         tmp);
	EXPECT_EQ(r.status, 8) << r.err;
	EXPECT_NE(r.err.find("cannot read " + golden + "/000-start.png: is a FIFO, not a file"),
	          std::string::npos)
	        << r.err;
}

} // namespace
