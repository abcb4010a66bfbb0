// A test's own folder under the system's temporary folder, removed with all
// it holds when the test is done, and a receiver disk in one: empty (the test
// makes the folders it needs) or a copy of the demo disk.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "sim.h"

namespace support
{

// path is empty when no folder could be made.
struct TempDir {
	std::filesystem::path path;

	explicit TempDir(const char *prefix)
	{
		std::string tmpl =
		        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX"))
		                .string();
		if (mkdtemp(tmpl.data()))
			path = tmpl;
	}
	~TempDir()
	{
		std::error_code ec;
		if (!path.empty())
			std::filesystem::remove_all(path, ec);
	}
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	bool ok() const
	{
		return !path.empty();
	}
	std::string operator/(const std::string &name) const
	{
		return (path / name).string();
	}
};

// A receiver disk: root is the folder the simulated receiver takes as its
// disk (sim::Config::diskRoot); ok is false, with the reason in error, when
// it could not be made.
struct TempDisk {
	enum Start { Empty, Demo };

	TempDir dir;
	std::filesystem::path root;
	std::string error;
	bool ok = false;

	explicit TempDisk(const char *prefix, Start start = Empty) : dir(prefix)
	{
		if (!dir.ok()) {
			error = "no temporary folder";
			return;
		}
		if (start == Empty) {
			root = dir.path.string();
			ok = true;
			return;
		}
		// The demo disk is made into a folder that does not exist yet.
		root = dir.path / "disk";
		ok = sim::makeDemoDisk(root.string(), &error);
	}
};

} // namespace support
