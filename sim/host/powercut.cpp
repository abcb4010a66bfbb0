// The power cut: the receiver stops at a chosen host file call, in the
// middle of whatever the plug-in was doing, with the disk as it is then.
#include <cstdio>
#include <cstdlib>

#include "internal.h"

namespace sim
{

namespace
{

struct PowerCut {
	int calls = 0, armed = 0, cutAt = 0;
	PowerCutHandler handler = nullptr;
	void *context = nullptr;
} cut;

} // namespace

namespace internal
{

void resetPowerCut()
{
	cut = PowerCut();
}

void fileCallStarts()
{
	cut.calls++;
	if (!cut.armed || cut.calls != cut.armed)
		return;
	cut.armed = 0;
	cut.cutAt = cut.calls;
	loseUnclosedWrites();
	if (cut.handler)
		cut.handler(cut.context);
	std::fprintf(stderr,
	             "simulated host: the power was cut at file call %d and the "
	             "receiver went on\n",
	             cut.cutAt);
	std::abort();
}

} // namespace internal

int fileCalls()
{
	return cut.calls;
}

void setPowerCut(int nth, PowerCutHandler handler, void *context)
{
	cut.armed = nth > 0 ? nth : 0;
	cut.handler = handler;
	cut.context = context;
}

int powerCut()
{
	return cut.cutAt;
}

} // namespace sim
