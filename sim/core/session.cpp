// The run loop: TAP_Main, then each step with the idle ticks the firmware
// sends around keys, the way the receiver drives a plug-in. tapsim's batch
// run, its window and the web page all drive the plug-in through it.
#include <cstdio>

#include "calendar.h"
#include "core.h"

namespace tapsim
{
namespace
{

// The firmware sends idle ticks all the time; a few between keys let the
// plug-in finish what a key started, and some at the end let it leave.
constexpr int kTicksAfterKey = 3;
constexpr int kTicksAtEnd = 10;

void readClock(int *y, int *mo, int *d, int *h, int *mi, int *s)
{
	word mjd = 0, year = 0;
	byte hour = 0, minute = 0, second = 0, month = 0, day = 0, weekday = 0;
	TAP_GetTime(&mjd, &hour, &minute, &second);
	TAP_ExtractMjd(mjd, &year, &month, &day, &weekday);
	*y = year, *mo = month, *d = day, *h = hour, *mi = minute, *s = second;
}

} // namespace

const char *callName(Call call)
{
	switch (call) {
	case Call::Load:
		return "__TAP_Init_";
	case Call::Main:
		return "TAP_Main";
	case Call::Event:
		return "TAP_EventHandler";
	default:
		return "";
	}
}

bool remoteStep(const std::string &name, uint32_t remoteType, Step *step)
{
	uint32_t code = 0;
	if (!sim::parseKey(name, &code))
		return false;
	*step = Step();
	step->code = codeOnRemote(code, remoteType);
	step->named = true;
	step->label = name;
	return true;
}

bool Session::live() const
{
	return played_.mainResult != 0 && !sim::exited();
}

bool Session::deliver(uint16_t event, uint32_t param1, const std::string &key)
{
	if (!live())
		return false;
	long n = ++played_.events;
	if (hooks_.begin)
		hooks_.begin(Call::Event, n, key);
	sim::sendEvent(event, param1);
	if (hooks_.end)
		hooks_.end(n);
	return true;
}

void Session::shot(const std::string &label)
{
	if (hooks_.shot)
		hooks_.shot(label, played_.events);
}

void Session::main()
{
	if (hooks_.begin)
		hooks_.begin(Call::Main, 0, "");
	played_.mainResult = sim::callMain();
	if (hooks_.end)
		hooks_.end(0);
}

// Until the new file is loaded there is no plug-in to send events to.
void Session::reload()
{
	if (!hooks_.reload)
		return;
	played_.mainResult = 0;
	if (hooks_.begin)
		hooks_.begin(Call::Load, played_.events, "");
	bool loaded = hooks_.reload();
	if (hooks_.end)
		hooks_.end(played_.events);
	if (!loaded)
		return;
	main();
	if (deliver(EVT_IDLE, 0, ""))
		shot("reload");
}

bool Session::start()
{
	main();
	if (!deliver(EVT_IDLE, 0, ""))
		return false;
	shot("start");
	return true;
}

void Session::step(const Step &step)
{
	if (step.kind == Step::Reload) {
		reload();
		return;
	}
	if (!live()) {
		if (step.kind == Step::Key)
			played_.keysUnplayed.push_back(step.label);
		return;
	}
	if (step.kind == Step::Key) {
		deliver(EVT_KEY, step.code, step.label);
		shot(step.label);
		for (int i = 0; i < kTicksAfterKey; i++)
			deliver(EVT_IDLE, 0, "");
	} else if (step.kind == Step::Idle) {
		for (long i = 0; i < step.count && deliver(EVT_IDLE, 0, ""); i++)
			;
	} else {
		advanceClock(step.count);
		deliver(EVT_IDLE, 0, "");
	}
}

void Session::finish()
{
	for (int i = 0; i < kTicksAtEnd; i++)
		deliver(EVT_IDLE, 0, "");
}

Played play(const PlayHooks &hooks)
{
	Session session(hooks);
	if (!session.start())
		return session.played();
	Step step;
	while (hooks.next && hooks.next(&step))
		session.step(step);
	session.finish();
	return session.played();
}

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

std::string clockText()
{
	int y, mo, d, h, mi, s;
	readClock(&y, &mo, &d, &h, &mi, &s);
	char t[32];
	std::snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
	return t;
}

bool reloadPlugin(const std::string &path, const sim::Config &cfg,
                  const std::function<void()> &afterReset, sim::PluginInfo *info,
                  std::string *error)
{
	int y, mo, d, h, mi, s;
	readClock(&y, &mo, &d, &h, &mi, &s);
	sim::unloadPlugin();
	sim::reset(cfg);
	sim::setNow(y, mo, d, h, mi, s);
	if (afterReset)
		afterReset();
	return sim::loadPlugin(path, info, error);
}

} // namespace tapsim
