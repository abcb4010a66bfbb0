// The golden screenshots: the menu, each question, each language and the
// window that says the fonts are missing, drawn by the plug-in in tapsim and
// held against tests/golden/. A change to any pixel fails here; after a
// change that is meant, `make golden` writes the new pictures (look at them
// before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sim.h"
#include "tapsim_support.h"

namespace
{

using namespace e2e;
namespace fs = std::filesystem;

const std::string kGolden = GOLDEN_DIR;

bool updating()
{
	const char *update = std::getenv("CHRONAVEL_UPDATE_GOLDEN");
	return update && *update;
}

// The screen while the plug-in waits in TAP_Delay for the first time: a
// message window is up only then.
std::vector<uint32_t> waitingScreen;
void (*hostDelay)(dword);
void keepWaitingScreen(dword ticks)
{
	if (waitingScreen.empty())
		waitingScreen = sim::screen();
	hostDelay(ticks);
}

TEST(Golden, TheScreensThePluginDraws)
{
	TempDir tmp;
	if (!sim::writePng(tmp / "probe.png", std::vector<uint32_t>(4), 2, 2))
		GTEST_SKIP() << "this build writes no PNG files";
	struct Case {
		std::string name;
		std::vector<std::string> args;
		bool withoutFonts = false;
	} cases[] = {
	        {"menu", {}},
	        {"exit-question", {"--keys", "Exit"}},
	        {"save-question", {"--keys", "Record"}},
	        {"reloaded", {"--keys", "Down Down Down Right Recall"}},
	        {"menu-fr", {"--language", "1"}},
	        {"menu-de", {"--language", "2"}},
	        {"menu-it", {"--language", "3"}},
	        {"menu-es", {"--language", "4"}},
	        {"menu-nl", {"--language", "11"}},
	        {"menu-without-fonts", {}, true},
	};
	for (const Case &c : cases) {
		std::string disk = tmp / (c.name + "-disk");
		std::string error;
		ASSERT_TRUE(sim::makeDemoDisk(disk, &error)) << error;
		if (c.withoutFonts)
			fs::remove_all(disk + "/ProgramFiles/Settings/Fonts");
		std::vector<std::string> args = {
		        "--disk", disk, "--png", tmp / (c.name + ".png"), "--compare", kGolden};
		if (updating())
			args.push_back("--update-golden");
		args.insert(args.end(), c.args.begin(), c.args.end());
		args.push_back(PLUGIN_PATH);
		Result r = tapsim(args, tmp);
		EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
	}
}

// One window per missing font, shown while the plug-in builds its menu.
TEST(Golden, TheWindowThatSaysAFontIsMissing)
{
	TempDir tmp;
	if (!sim::writePng(tmp / "probe.png", std::vector<uint32_t>(4), 2, 2))
		GTEST_SKIP() << "this build writes no PNG files";
	sim::Config cfg;
	cfg.diskRoot = tmp / "disk";
	std::string error;
	ASSERT_TRUE(sim::makeDemoDisk(cfg.diskRoot, &error)) << error;
	fs::remove_all(cfg.diskRoot + "/ProgramFiles/Settings/Fonts");
	sim::reset(cfg);
	ASSERT_TRUE(sim::loadPlugin(PLUGIN_PATH, nullptr, &error)) << error;
	ASSERT_EQ(sim::callMain(), 1);
	waitingScreen.clear();
	hostDelay = TAP_Delay;
	TAP_Delay = keepWaitingScreen;
	sim::idle();
	TAP_Delay = hostDelay;
	sim::sendKey(RKEY_Exit);
	sim::sendKey(RKEY_Ok);
	sim::idle(3);
	EXPECT_TRUE(sim::exited());
	sim::unloadPlugin();
	sim::reset(sim::Config());
	ASSERT_FALSE(waitingScreen.empty()) << "no message window waited";

	std::string golden = kGolden + "/fonts-missing-window.png";
	if (updating()) {
		ASSERT_TRUE(sim::writePng(golden, waitingScreen, sim::kScreenW, sim::kScreenH));
		return;
	}
	std::vector<uint32_t> want;
	int w = 0, h = 0;
	ASSERT_TRUE(sim::readPng(golden, &want, &w, &h, &error)) << error;
	ASSERT_EQ(w, sim::kScreenW);
	ASSERT_EQ(h, sim::kScreenH);
	size_t first = 0;
	while (first < want.size() && want[first] == waitingScreen[first])
		first++;
	EXPECT_EQ(first, want.size()) << "differs from " << golden << " first at ("
	                              << first % size_t(w) << ", " << first / size_t(w) << ")";
}

} // namespace
