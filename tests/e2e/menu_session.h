// A session of the loaded plug-in on a temporary demo disk, for the menu's
// end-to-end tests: start-up as the firmware does it, keys, and read access
// to the plug-in's globals by symbol name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../../include/wyvex_private.h"
#include "menu_support.h"

namespace menutest
{

inline std::string pluginPath()
{
	const char *env = getenv("CHRONAVEL_PLUGIN");
	return env && *env ? env : PLUGIN_PATH;
}

// The key codes as the Overview names them.
enum : dword {
	kRecall = 0x1000B,
	kLeft = 0x1000F,
	kUp = 0x10012,
	kRight = 0x10015,
	kExit = 0x10017,
	kDown = 0x1001D,
	kOk = 0x1001E,
	kGreen = 0x10024,
	kRecord = 0x1003D,
};

// The rule file the sessions start from unless a test writes another.
inline const char kDefaultRule[] =
        "DefaultRule=Firmware\r\nDSTStartRule=1,6,10,02:00\r\nDSTEndRule=1,6,4,03:00\r\n";

class Session : public ::testing::Test
{
      protected:
	TempDisk disk;
	sim::Config cfg;

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		cfg.diskRoot = disk.root.string();
		ASSERT_TRUE(writeDstIni(kDefaultRule));
	}
	// A test may stop while the program still runs; the receiver takes back
	// whatever it still holds.
	void TearDown() override
	{
		sim::unloadPlugin();
		sim::reset(cfg);
	}

	bool writeDstIni(const std::string &text)
	{
		return writeFile(disk.settings() / "DST.ini", text);
	}
	std::string dstIni() const
	{
		return readFile(disk.settings() / "DST.ini");
	}

	// Loads the plug-in into a fresh receiver and runs TAP_Main.
	void start()
	{
		sim::reset(cfg);
		std::string error;
		ASSERT_TRUE(sim::loadPlugin(pluginPath(), nullptr, &error)) << error;
		ASSERT_EQ(sim::callMain(), 1);
	}
	// Start-up and the first event, which builds the menu.
	void open()
	{
		start();
		sim::idle();
		ASSERT_EQ(state(), 1);
	}

	template <class T> static T *sym(const char *name)
	{
		T *p = (T *)sim::pluginSymbol(name);
		EXPECT_NE(p, nullptr) << name;
		return p;
	}
	static int32_t state()
	{
		return *sym<int32_t>("State");
	}
	static MenuRecord &menu()
	{
		return sym<MenuRecord>("Menu")[0];
	}
	static int cursor()
	{
		return menu().currentItem;
	}
	static std::string value(int item)
	{
		return menu().items[item].value;
	}
	static byte field(const char *name)
	{
		return *sym<byte>(name);
	}
	static std::string text(const char *name)
	{
		return sym<char>(name);
	}
	static word osdRgn()
	{
		return *sym<word>("OSDRgn");
	}
	static word boxRgn()
	{
		return *sym<word>("MessageBoxOSDRgn");
	}
	static const TapImage *image(const char *name)
	{
		return sym<TapImage>(name);
	}

	// Presses Down until the cursor is on the line; false when it never gets
	// there within one turn around the menu.
	static bool moveTo(int line)
	{
		for (int i = 0; i < 15 && cursor() != line; i++)
			sim::sendKey(kDown);
		return cursor() == line;
	}
};

} // namespace menutest
