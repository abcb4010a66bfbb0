// Every host allocation failing in turn, for start-up, the first menu
// build, each kind of key and both questions (start-up and Recall followed
// by edits and a save): the plug-in must not crash,
// must give back every block by TAP_Exit, must leave DST.ini old or new, and
// must end when the user leaves it.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sweep_support.h"

namespace
{

using namespace sweep;

const Scenario kScenarios[] = {
        {"StartUp", true, {}, {}, kEditAndSave},
        {"FirstMenu", false, {}, {kIdle}},
        {"Cursor", false, {kIdle}, {kDown, kDown, kUp}},
        {"Page", false, {kIdle}, {kPageDown, kPageUp}},
        {"EditLeftRight", false, {kIdle, kDown}, {kRight, kLeft, kLeft}},
        {"Recall",
         false,
         {kIdle, kRight},
         {kRecall, kIdle},
         std::vector<dword>(kEditAndSave.begin() + 1, kEditAndSave.end())},
        {"ExitYes", false, {kIdle}, {kExit, kOk, kIdle}},
        {"ExitNo", false, {kIdle}, {kExit, kRight, kOk}},
        {"SaveYes", false, kAllKeysEdited, {kRecord, kOk, kIdle}},
        {"SaveNo", false, {kIdle, kRight}, {kGreen, kRight, kOk}},
};

class Allocations : public Sweep
{
      protected:
	// Runs the scenario clean, then with each of its allocations failing.
	void sweepAllocations(const Scenario &s)
	{
		Outcome clean = run(s, {});
		expectSound(clean, "without failures", clean, false);
		ASSERT_TRUE(clean.ended);
		for (long n = 1; n <= clean.allocs; n++) {
			Outcome o = run(s, {std::nullopt, int(n)});
			expectSound(o,
			            std::string(s.name) + ", allocation " + std::to_string(n) +
			                    " of " + std::to_string(clean.allocs) + " failing",
			            clean, false);
		}
		std::printf("allocation sweep %s: %ld failure points\n", s.name, clean.allocs);
	}
};

// On the full host and on one without the optional rename.
class AllocSweep : public Allocations,
                   public ::testing::WithParamInterface<std::tuple<Scenario, bool>>
{
};

TEST_P(AllocSweep, EachAllocationFailingInTurn)
{
	const Scenario &s = std::get<0>(GetParam());
	if (skipHostWithoutRename(GetParam()))
		GTEST_SKIP() << "the same code as on the full host; natively it runs on both";
	if (std::get<1>(GetParam()))
		cfg.without = {"TAP_Hdd_Rename"};
	if (std::string(s.name) == "SaveYes") {
		Outcome clean = run(s, {});
		ASSERT_TRUE(clean.dstIni);
		EXPECT_NE(*clean.dstIni, oldDst) << "the clean save must write a new file";
	}
	sweepAllocations(s);
}

INSTANTIATE_TEST_SUITE_P(Plugin, AllocSweep,
                         ::testing::Combine(::testing::ValuesIn(kScenarios), ::testing::Bool()),
                         [](const auto &info) { return hostCaseName(info.param); });

// A fuzzer's input: a save whose set of the start rule found no memory for
// the changed text wrote the file with the old start rule and the new rest.
TEST_F(Allocations, SaveKeepsTheOldFileWhenASetFindsNoMemory)
{
	std::ifstream in(TEST_DATA_DIR "/../tests/regressions/dstini-save-with-failed-set",
	                 std::ios::binary);
	ASSERT_TRUE(in);
	std::stringstream text;
	text << in.rdbuf();
	std::string input = text.str();
	oldDst = input.substr(input.find('\n') + 1); // after the fuzzer's control line
	sweepAllocations({"SaveYesFromFuzzedFile", false, {kIdle, kRight}, {kRecord, kOk, kIdle}});
}

} // namespace
