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

class SimDiskTest : public ::testing::Test
{
      protected:
	std::filesystem::path base;

	void SetUp() override
	{
		char tmpl[] = "/tmp/textenc-XXXXXX";
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		base = tmpl;
		std::string error;
		ASSERT_TRUE(sim::makeDemoDisk((base / "disk").string(), &error)) << error;
		sim::Config cfg;
		cfg.diskRoot = (base / "disk").string();
		sim::reset(cfg);
	}

	void TearDown() override
	{
		std::error_code ec;
		std::filesystem::remove_all(base, ec);
	}

	static std::string logText()
	{
		std::ifstream in(sim::hostPath("/ProgramFiles/Settings/Wyvex.log"),
		                 std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}
};
