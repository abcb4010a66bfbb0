// A fresh simulated receiver on an empty temporary disk for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sim.h"
#include "support/temp_disk.h"

class SimTest : public ::testing::Test
{
      protected:
	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		root = disk.root.string();
		std::filesystem::create_directories(root + "/ProgramFiles/Settings");
		cfg.diskRoot = root;
		sim::reset(cfg);
	}
	void TearDown() override
	{
		// Files a test left open go back with a fresh receiver.
		sim::reset(cfg);
	}
	// Starts again with the changed configuration.
	void restart()
	{
		sim::reset(cfg);
	}
	void writeHostFile(const std::string &rel, const std::string &text)
	{
		std::ofstream(root + rel, std::ios::binary) << text;
	}
	std::string readHostFile(const std::string &rel)
	{
		std::ifstream in(root + rel, std::ios::binary);
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	bool hostExists(const std::string &rel)
	{
		return std::filesystem::exists(root + rel);
	}

	support::TempDisk disk{"simcore"};
	std::string root;
	sim::Config cfg;
};
