// A simulated receiver on a small disk of its own for each test: the fixed
// folders /ProgramFiles and /ProgramFiles/Settings, a folder /DataFiles the
// plug-in starts in (so that "the current folder" is none of the fixed
// places), and helpers to put and read files by receiver path.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "sim.h"
#include "support/temp_disk.h"
#include "wyvex_private.h"

class DiskTest : public ::testing::Test
{
      protected:
	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		root = disk.root.string();
		makeDir("/ProgramFiles/Settings");
		makeDir("/DataFiles");
		cfg.diskRoot = root;
		cfg.startDir = "/DataFiles";
		sim::reset(cfg);
		// The first change of folder learns the host's success value; do
		// it here so that counted calls in the tests are the tests' own.
		ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
	}
	void TearDown() override
	{
		INICloseFile();
		LangUnloadStrings();
		// Handles a failed close left open go back with a fresh receiver.
		sim::reset(cfg);
	}
	void makeDir(const std::string &path)
	{
		std::filesystem::create_directories(root + path);
	}
	void put(const std::string &path, const std::string &bytes)
	{
		std::filesystem::create_directories(
		        std::filesystem::path(root + path).parent_path());
		std::ofstream(root + path, std::ios::binary | std::ios::trunc) << bytes;
	}
	std::optional<std::string> get(const std::string &path)
	{
		std::ifstream in(root + path, std::ios::binary);
		if (!in)
			return std::nullopt;
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	bool exists(const std::string &path)
	{
		return std::filesystem::exists(root + path);
	}
	// The text of the open INI file, up to its NUL.
	static std::string text()
	{
		return INIBuffer ? std::string(INIBuffer) : std::string();
	}
	static std::string value(const char *key, dword max = 200, const char *def = "<default>")
	{
		std::string out(max + 1, '\x7f');
		EXPECT_EQ(INIGetString(key, out.data(), def, max), 1);
		return std::string(out.c_str());
	}

	support::TempDisk disk{"settings"};
	std::string root;
	sim::Config cfg;
};
