// The run loop: TAP_Main, then each step with the idle ticks the firmware
// sends around keys, the way the receiver drives a plug-in.
#include "calendar.h"
#include "tapsim.h"

namespace tapsim
{
namespace
{

// The firmware sends idle ticks all the time; a few between keys let the
// plug-in finish what a key started, and some at the end let it leave.
constexpr int kTicksAfterKey = 3;
constexpr int kTicksAtEnd = 10;

struct Loop {
	const PlayHooks &hooks;
	Played played;

	bool live() const
	{
		return played.mainResult != 0 && !sim::exited();
	}

	bool deliver(uint16_t event, uint32_t param1, const std::string &key)
	{
		if (!live())
			return false;
		long n = ++played.events;
		if (hooks.begin)
			hooks.begin(Call::Event, n, key);
		sim::sendEvent(event, param1);
		if (hooks.end)
			hooks.end(n);
		return true;
	}

	void shot(const std::string &label)
	{
		if (hooks.shot)
			hooks.shot(label, played.events);
	}

	void main()
	{
		if (hooks.begin)
			hooks.begin(Call::Main, 0, "");
		played.mainResult = sim::callMain();
		if (hooks.end)
			hooks.end(0);
	}

	// Until the new file is loaded there is no plug-in to send events to.
	void reload()
	{
		if (!hooks.reload)
			return;
		played.mainResult = 0;
		if (hooks.begin)
			hooks.begin(Call::Load, played.events, "");
		bool loaded = hooks.reload();
		if (hooks.end)
			hooks.end(played.events);
		if (!loaded)
			return;
		main();
		if (deliver(EVT_IDLE, 0, ""))
			shot("reload");
	}
};

// Moves the receiver's clock on by whole seconds, across midnight if need be.
void advanceClock(long seconds)
{
	word mjd = 0;
	byte h = 0, m = 0, s = 0;
	TAP_GetTime(&mjd, &h, &m, &s);
	long long t = (long long)mjd * 86400 + h * 3600 + m * 60 + s + seconds;
	int y = 0, mo = 0, d = 0;
	sim::civilFromMjd(t / 86400, &y, &mo, &d);
	long rest = long(t % 86400);
	sim::setNow(y, mo, d, int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
}

} // namespace

bool reloadPlugin(const std::string &path, const sim::Config &cfg,
                  const std::function<void()> &afterReset, sim::PluginInfo *info,
                  std::string *error)
{
	word mjd = 0;
	byte h = 0, m = 0, s = 0;
	TAP_GetTime(&mjd, &h, &m, &s);
	sim::unloadPlugin();
	sim::reset(cfg);
	int y = 0, mo = 0, d = 0;
	sim::civilFromMjd(mjd, &y, &mo, &d);
	sim::setNow(y, mo, d, h, m, s);
	if (afterReset)
		afterReset();
	return sim::loadPlugin(path, info, error);
}

Played play(const PlayHooks &hooks)
{
	Loop loop{hooks, {}};
	loop.main();
	if (!loop.deliver(EVT_IDLE, 0, ""))
		return loop.played;
	loop.shot("start");
	Step step;
	while (hooks.next && hooks.next(&step)) {
		if (step.kind == Step::Reload) {
			loop.reload();
			continue;
		}
		if (!loop.live()) {
			if (step.kind == Step::Key)
				loop.played.keysUnplayed.push_back(step.label);
			continue;
		}
		if (step.kind == Step::Key) {
			loop.deliver(EVT_KEY, step.code, step.label);
			loop.shot(step.label);
			for (int i = 0; i < kTicksAfterKey; i++)
				loop.deliver(EVT_IDLE, 0, "");
		} else if (step.kind == Step::Idle) {
			for (long i = 0; i < step.count && loop.deliver(EVT_IDLE, 0, ""); i++)
				;
		} else {
			advanceClock(step.count);
			loop.deliver(EVT_IDLE, 0, "");
		}
	}
	for (int i = 0; i < kTicksAtEnd; i++)
		loop.deliver(EVT_IDLE, 0, "");
	return loop.played;
}

} // namespace tapsim
