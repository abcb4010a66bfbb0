// System queries, the end of the plug-in, and the host's text output.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "internal.h"

namespace sim::host
{

int getSystemId()
{
	return config().model;
}

int getSystemVar(int varId)
{
	return varId == SYSVAR_OsdLan ? config().language : 0;
}

void exitTap()
{
	for (const std::string &path : internal::filesLeftOpen())
		internal::warn("TAP_Exit", "file left open: " + path);
	internal::exitedFlag = true;
	internal::exitCalls++;
}

void print(const char *format, ...)
{
	if (!format)
		return;
	va_list ap;
	va_start(ap, format);
	va_list again;
	va_copy(again, ap);
	int n = std::vsnprintf(nullptr, 0, format, ap);
	va_end(ap);
	if (n > 0) {
		std::string text(size_t(n) + 1, '\0');
		std::vsnprintf(&text[0], text.size(), format, again);
		internal::consoleAppendPrint(text.data(), size_t(n));
	}
	va_end(again);
}

// Like the host, this does not know the size of the buffer: the caller
// has to give one that is large enough.
void sprint(char *buffer, const char *format, ...)
{
	if (!buffer || !format)
		return;
	va_list ap;
	va_start(ap, format);
	std::vsprintf(buffer, format, ap);
	va_end(ap);
}

} // namespace sim::host
