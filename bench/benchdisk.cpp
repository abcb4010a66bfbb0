#include "benchdisk.h"

#include <stdlib.h>
#include <string.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace bench
{

namespace
{

[[noreturn]] void fail(const std::string &what)
{
	std::fprintf(stderr, "bench: %s\n", what.c_str());
	std::exit(2);
}

// The temporary directory of TMPDIR, as mkdtemp's callers take it, or /tmp.
std::string tempDir()
{
	const char *dir = getenv("TMPDIR");
	return dir && *dir ? dir : "/tmp";
}

struct Disk {
	std::string base, root, lang;
	Disk()
	{
		std::string tmpl = tempDir() + "/chronavel-bench-XXXXXX";
		if (!mkdtemp(&tmpl[0]))
			fail("cannot make a temporary folder in " + tempDir());
		base = tmpl;
		root = base + "/disk";
		std::string error;
		if (!sim::makeDemoDisk(root, &error))
			fail(error);
		lang = root + "/ProgramFiles/Settings/Chronavel.lng";
		std::error_code ec;
		fs::copy_file(LANG20_PATH, lang, fs::copy_options::overwrite_existing, ec);
		if (ec)
			fail(std::string("cannot install ") + LANG20_PATH + ": " + ec.message());
	}
	~Disk()
	{
		remove();
	}
	void remove()
	{
		std::error_code ec;
		if (!base.empty())
			fs::remove_all(base, ec);
		base.clear();
	}
};

bool made;

Disk &disk()
{
	static Disk d;
	made = true;
	return d;
}

} // namespace

void removeDisk()
{
	if (made)
		disk().remove();
}

const std::string &diskRoot()
{
	return disk().root;
}

const std::string &lang20HostPath()
{
	return disk().lang;
}

void resetReceiver(int language)
{
	sim::Config cfg;
	cfg.diskRoot = diskRoot();
	cfg.language = language;
	// The disk is this program's own, made without links: the loader's
	// file calls go to the host as plainly as inih's, without the
	// simulator's walk over every folder on the way for links out of it.
	cfg.checkLinks = false;
	sim::reset(cfg);
}

void startPlugin(int language)
{
	resetReceiver(language);
	std::string error;
	if (!sim::loadPlugin(PLUGIN_PATH, nullptr, &error))
		fail(error);
	if (sim::callMain() != 1)
		fail("TAP_Main did not stay resident");
}

void strcasestrValue(const char *block, char *value)
{
	const char *hit = strcasestr(block, kLastSearch);
	size_t n = 0;
	if (hit) {
		hit += sizeof kLastSearch - 1;
		while (n < kMaxValue && hit[n] && hit[n] != '\r' && hit[n] != '\n')
			n++;
		std::memcpy(value, hit, n);
	}
	value[n] = '\0';
}

} // namespace bench
