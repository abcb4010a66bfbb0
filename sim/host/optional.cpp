// Host operations a firmware may or may not have. Each sits in a library of
// its own (sim/optional), loaded with global scope so that the plug-in finds
// it by symbol name, and left out when the configuration says so: then the
// host has no such symbol at all.
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>

#include "internal.h"

namespace sim
{

namespace
{

struct Operation {
	const char *name;
	const char *file;
	void *implementation;
};

const Operation kOperations[] = {
        {"TAP_Hdd_Rename", "libhost_rename.so", reinterpret_cast<void *>(host::hddRename)},
};
constexpr int kOperationCount = int(sizeof kOperations / sizeof kOperations[0]);

void *handles[kOperationCount];

} // namespace

namespace internal
{

void resetOptional(const Config &cfg)
{
	for (int i = 0; i < kOperationCount; i++) {
		const Operation &op = kOperations[i];
		bool wanted = std::find(cfg.without.begin(), cfg.without.end(), op.name) ==
		              cfg.without.end();
		if (!wanted && handles[i]) {
			unloadKeepingAddressesReadable(handles[i]);
			handles[i] = nullptr;
		}
		if (!wanted || handles[i])
			continue;
		std::string path = libraryPath(op.file);
		handles[i] = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
		if (!handles[i]) {
			std::fprintf(stderr, "simulated host: cannot load %s: %s\n", path.c_str(),
			             dlerror());
			continue;
		}
		if (void **pointer = static_cast<void **>(dlsym(handles[i], op.name)))
			*pointer = op.implementation;
	}
}

} // namespace internal

const std::vector<std::string> &optionalOperations()
{
	static const std::vector<std::string> names = [] {
		std::vector<std::string> out;
		for (const Operation &op : kOperations)
			out.push_back(op.name);
		return out;
	}();
	return names;
}

} // namespace sim
