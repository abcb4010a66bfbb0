// Contract warnings: host calls that our host carries out (or refuses
// quietly) but a receiver may not tolerate. Each is kept with the number of
// the event it happened in, for the report and for the test suites, which
// require every run to end with none.
#include <cstdio>

#include "internal.h"

namespace sim
{

namespace
{

// A plug-in in a loop of bad calls must not fill the memory with warnings.
constexpr size_t kMaxWarnings = 1000;

struct Contract {
	std::vector<HostWarning> run, untaken;
};
Contract &contract = *new Contract;

} // namespace

namespace internal
{

long eventCount;

void warn(const char *call, const std::string &args)
{
	HostWarning w;
	w.call = call;
	w.args = args;
	w.event = eventCount;
	if (contract.run.size() < kMaxWarnings)
		contract.run.push_back(w);
	if (contract.untaken.size() < kMaxWarnings)
		contract.untaken.push_back(w);
}

void resetContract()
{
	contract.run.clear();
	eventCount = 0;
}

} // namespace internal

const std::vector<HostWarning> &hostWarnings()
{
	return contract.run;
}

std::vector<HostWarning> takeHostWarnings()
{
	std::vector<HostWarning> out;
	out.swap(contract.untaken);
	return out;
}

std::string describe(const HostWarning &w)
{
	return w.call + "(" + w.args + ") at event " + std::to_string(w.event);
}

} // namespace sim
