// Every end-to-end test, whatever its fixture, must end without a host
// contract warning: a call our host forgave that a receiver might not.
// Warnings are collected across every run of the simulated receiver in a
// test (sweeps start hundreds of them) and checked when the test ends.
#include <gtest/gtest.h>

#include "sim.h"

namespace
{

class ContractCheck : public ::testing::EmptyTestEventListener
{
	void OnTestStart(const ::testing::TestInfo &) override
	{
		sim::takeHostWarnings();
	}
	void OnTestEnd(const ::testing::TestInfo &) override
	{
		std::vector<sim::HostWarning> warnings = sim::takeHostWarnings();
		if (warnings.empty())
			return;
		std::string list;
		for (size_t i = 0; i < warnings.size() && i < 20; i++)
			list += "\n  " + sim::describe(warnings[i]);
		ADD_FAILURE() << warnings.size() << " host contract warning(s):" << list;
	}
};

const bool registered = [] {
	::testing::UnitTest::GetInstance()->listeners().Append(new ContractCheck);
	return true;
}();

} // namespace
