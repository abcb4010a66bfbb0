// A simulated receiver on a fresh demo disk in a temporary folder, for the
// tests that make the conversion write to the log file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sim.h"
#include "support/temp_disk.h"

class SimDiskTest : public ::testing::Test
{
      protected:
	support::TempDisk disk{"textenc", support::TempDisk::Demo};

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		sim::Config cfg;
		cfg.diskRoot = disk.root.string();
		sim::reset(cfg);
	}

	static std::string logText()
	{
		std::ifstream in(sim::hostPath("/ProgramFiles/Settings/Wyvex.log"),
		                 std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}
};
