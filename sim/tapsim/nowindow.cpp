// tapsim built without SDL2: no window, and --window is refused.
#include "tapsim.h"

namespace tapsim
{

bool windowBuilt()
{
	return false;
}

void windowPrepare(const Options &)
{
}

bool windowOpen(const Options &, const sim::Config &, std::string *error)
{
	*error = "this tapsim has no window";
	return false;
}

void windowAttach(const sim::PluginInfo &, PlayHooks *)
{
}

void windowFinish(const Played &)
{
}

bool windowShowFault(const Options &, const std::vector<std::string> &)
{
	return false;
}

} // namespace tapsim
