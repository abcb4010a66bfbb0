// A simulated receiver with the demo disk for the menu framework's unit
// tests; by default its seven fonts are block fonts (menu_support.h) so that
// text positions are exact.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/menu_support.h"
#include "wyvex_private.h"

class MenuTest : public ::testing::Test
{
      public:
	menutest::TempDisk disk;
	virtual bool blockFonts() const
	{
		return true;
	}

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		if (blockFonts())
			ASSERT_TRUE(menutest::installBlockFonts(disk));
		sim::Config cfg;
		cfg.diskRoot = disk.root.string();
		sim::reset(cfg);
		OSDMenuFontNotices = 0;
		OSDMenuPaintCallback = nullptr;
	}

	// Whatever a test left on screen goes, so that the layer's globals hold
	// nothing of this receiver when the next test resets it.
	void TearDown() override
	{
		OSDMenuMessageBoxDestroy();
		OSDMenuDestroy();
	}

	static MenuRecord &menu()
	{
		return Menu[CurrentMenuLevel];
	}

	// A menu of the given pattern: 'S' a selectable item, '-' one that is
	// not; item k is named by k + 1 letters x, so that its name is 3 (k + 1)
	// pixels wide in the block font.
	static void build(const std::string &pattern, bool wrap, bool arrows = false,
	                  bool valueColumn = true, bool numbered = true)
	{
		OSDMenuInitialize(valueColumn, numbered, wrap, "Chronavel", "Configure DST.INI");
		for (size_t k = 0; k < pattern.size(); k++) {
			std::string name(k + 1, 'x');
			bool selectable = pattern[k] == 'S';
			OSDMenuItemAdd(name.c_str(), "v", selectable, arrows && selectable, int(k));
		}
	}

	static const sim::Region *menuRegion()
	{
		return sim::region(OSDRgn);
	}
	static const sim::Region *boxRegion()
	{
		return sim::region(MessageBoxOSDRgn);
	}
};

// The same on the demo disk's real fonts.
class MenuRealFontTest : public MenuTest
{
      public:
	bool blockFonts() const override
	{
		return false;
	}
};
