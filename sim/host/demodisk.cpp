// The demo disk: the folders and files a receiver with Chronavel installed
// has, laid out in a host folder from the repository's data folder.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "sim.h"

#ifndef SIM_DATA_DIR
#define SIM_DATA_DIR ""
#endif

namespace fs = std::filesystem;

namespace sim
{
namespace
{

const char *const kSettingsFiles[] = {"DST.ini", "Chronavel.lng", "FirmwareTMS.dat"};

bool failed(const std::string &what, const std::error_code &ec, std::string *error)
{
	if (error)
		*error = what + ": " + ec.message();
	return false;
}

// Data files are copied when they are there: a data folder may not have
// every file yet, and the plug-in falls back to its defaults without them.
bool copyIfPresent(const fs::path &from, const fs::path &to, std::string *error)
{
	std::error_code ec;
	if (!fs::is_regular_file(from, ec))
		return true;
	if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
		return failed("cannot copy " + from.string() + " to " + to.string(), ec, error);
	return true;
}

bool layOut(const fs::path &root, const fs::path &data, const std::string &pluginPath,
            std::string *error)
{
	std::error_code ec;
	fs::path programFiles = root / "ProgramFiles";
	fs::path settings = programFiles / "Settings";
	fs::path fonts = settings / "Fonts";
	for (const fs::path &dir : {programFiles, settings, fonts})
		if (!fs::create_directory(dir, ec))
			return failed("cannot make " + dir.string(), ec, error);
	for (const char *name : kSettingsFiles)
		if (!copyIfPresent(data / name, settings / name, error))
			return false;
	std::vector<fs::path> fontFiles;
	for (fs::directory_iterator it(data / "fonts", ec), end; !ec && it != end; it.increment(ec))
		if (it->path().extension() == ".ufnt")
			fontFiles.push_back(it->path());
	std::sort(fontFiles.begin(), fontFiles.end());
	for (const fs::path &font : fontFiles)
		if (!copyIfPresent(font, fonts / font.filename(), error))
			return false;
	if (pluginPath.empty())
		return true;
	if (!fs::copy_file(pluginPath, programFiles / "Chronavel.tap", ec))
		return failed("cannot copy the plug-in " + pluginPath, ec, error);
	return true;
}

} // namespace

// An installed tapsim (bin/ beside share/wyvex/data, or the receiver's in
// lib/mipsel/bin/ of the SDK) uses its own data; one run from the build tree
// uses the repository's.
static std::string findDataDir()
{
	std::error_code ec;
	fs::path self = fs::read_symlink("/proc/self/exe", ec);
	if (!ec) {
		fs::path up = self.parent_path();
		for (int level = 0; level < 3 && up.has_parent_path(); level++) {
			up = up.parent_path();
			fs::path installed = up / "share" / "wyvex" / "data";
			if (fs::is_directory(installed, ec))
				return installed.string();
		}
	}
	return SIM_DATA_DIR;
}

const std::string &defaultDataDir()
{
	static const std::string dir = findDataDir();
	return dir;
}

bool makeDemoDisk(const std::string &dir, const std::string &dataDir, const std::string &pluginPath,
                  std::string *error)
{
	std::string sink;
	if (!error)
		error = &sink;
	std::error_code ec;
	const std::string &data = dataDir.empty() ? defaultDataDir() : dataDir;
	if (dir.empty()) {
		*error = "no disk folder given";
		return false;
	}
	if (fs::exists(fs::symlink_status(dir, ec))) {
		*error = dir + ": already exists; the demo disk is laid out in a new folder";
		return false;
	}
	if (data.empty() || !fs::is_directory(data, ec)) {
		*error = "data folder " + (data.empty() ? std::string("(none known)") : data) +
		         " is not a folder";
		return false;
	}
	if (!pluginPath.empty() && !fs::is_regular_file(pluginPath, ec)) {
		*error = "plug-in " + pluginPath + " is not a file";
		return false;
	}
	fs::create_directories(dir, ec);
	if (ec || !fs::is_directory(dir))
		return failed("cannot make the disk folder " + dir, ec, error);
	// A half-made disk would pass for a finished one on the next run.
	if (!layOut(dir, data, pluginPath, error)) {
		fs::remove_all(dir, ec);
		return false;
	}
	return true;
}

bool makeDemoDisk(const std::string &dir, std::string *error)
{
	return makeDemoDisk(dir, std::string(), std::string(), error);
}

} // namespace sim
