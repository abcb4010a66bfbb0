// Every host file operation failing in turn (the first call of each kind,
// then the second, ... as far as the scenario reaches) while the rule file
// is loaded at start-up and on Reload, and while it is saved: no crash, no
// block or file held after TAP_Exit, and DST.ini the old file or the new one,
// whole. After a failing load the owner edits and saves (answering Yes when
// asked to read DST.ini again): a read that failed and passed for a missing
// file would save the built-in rule over the owner's.
#include <cstdio>

#include "sweep_support.h"

namespace
{

using namespace sweep;

const char *const kOpNames[sim::kFileOpCount] = {"Open",   "Close",     "Read",  "Write",
                                                 "Seek",   "Len",       "Exist", "Delete",
                                                 "Create", "ChangeDir", "Rename"};
// (Rename is counted but not called: the plug-in saves without it.)

const Scenario kScenarios[] = {
        {"Load", true, {}, {}, kEditAndSave},
        {"FirstMenu", false, {}, {kIdle}},
        {"Reload",
         false,
         {kIdle, kRight},
         {kRecall, kIdle},
         std::vector<dword>(kEditAndSave.begin() + 1, kEditAndSave.end())},
        {"Save", false, kAllKeysEdited, {kRecord, kOk, kIdle}},
};

// On the full host and on one without the optional rename.
class IoSweep : public Sweep, public ::testing::WithParamInterface<std::tuple<Scenario, bool>>
{
};

TEST_P(IoSweep, EachFileOperationFailingInTurn)
{
	const Scenario &s = std::get<0>(GetParam());
	if (skipHostWithoutRename(GetParam()))
		GTEST_SKIP() << "the same code as on the full host; natively it runs on both";
	if (std::get<1>(GetParam()))
		cfg.without = {"TAP_Hdd_Rename"};
	Outcome clean = run(s, {});
	expectSound(clean, "without failures", clean, false);
	ASSERT_TRUE(clean.ended);
	int points = 0;
	for (int op = 0; op < sim::kFileOpCount; op++)
		for (int n = 1; n <= clean.ops[op]; n++, points++) {
			Outcome o = run(s, {sim::FileOp(op), n});
			expectSound(o,
			            std::string(s.name) + ", " + kOpNames[op] + " call " +
			                    std::to_string(n) + " of " +
			                    std::to_string(clean.ops[op]) + " failing",
			            clean, op == int(sim::FileOp::Close));
		}
	std::printf("file operation sweep %s: %d failure points\n", s.name, points);
}

INSTANTIATE_TEST_SUITE_P(Plugin, IoSweep,
                         ::testing::Combine(::testing::ValuesIn(kScenarios), ::testing::Bool()),
                         [](const auto &info) { return hostCaseName(info.param); });

} // namespace
