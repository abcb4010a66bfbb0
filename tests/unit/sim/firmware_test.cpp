// The firmware objects as the plug-in finds them: by symbol name through
// dlsym(dlopen(NULL)), each present or left out.
#include "simfixture.h"

#include <cstring>
#include <dlfcn.h>

namespace
{

// The tests below also address this list by position: 0 is the time block pointer, 3 the region
// table, and 1, 2 and 4 the rest. A new order or length needs the same change there.
const char *const kSymbols[] = {FW_SYM_TIME_INFO, FW_SYM_TAP_TASK, FW_SYM_CUR_TAP_TASK,
                                FW_SYM_OSD_INFO, FW_SYM_CONVERT_UTF8};

// The lookup of the layer: the running image, flags 5.
void *lookup(const char *name)
{
	void *h = dlopen(nullptr, 5);
	if (!h)
		return nullptr;
	// Clears any error left by an earlier call, so that what dlerror() gives after dlsym() belongs
	// to this lookup alone.
	dlerror();
	void *p = dlsym(h, name);
	bool failed = dlerror() != nullptr;
	// This only gives back the reference taken above. The running program stays loaded, so the
	// address stays usable after the handle is closed.
	dlclose(h);
	return failed ? nullptr : p;
}

} // namespace

using FirmwareTest = SimTest;

TEST_F(FirmwareTest, EveryObjectIsFoundUnlessLeftOut)
{
	for (const char *s : kSymbols) {
		EXPECT_NE(lookup(s), nullptr) << s;
		EXPECT_EQ(lookup(s), sim::firmwareSymbol(s)) << s;
	}
	for (const char *gone : kSymbols) {
		// One object is left out per round and all five are looked up again, so an omission that
		// hides a neighbour, or nothing at all, fails with both names in the message.
		cfg.without = {gone};
		restart();
		for (const char *s : kSymbols) {
			bool present = std::strcmp(s, gone) != 0;
			EXPECT_EQ(lookup(s) != nullptr, present) << s << " without " << gone;
			EXPECT_EQ(sim::firmwareSymbol(s) != nullptr, present)
			        << s << " without " << gone;
		}
	}
	cfg.without.assign(std::begin(kSymbols), std::end(kSymbols));
	restart();
	for (const char *s : kSymbols)
		EXPECT_EQ(lookup(s), nullptr) << s;
	EXPECT_EQ(sim::currentTapTask(), nullptr);
	// The omission must not stick: a later run without it has to offer every symbol again.
	cfg.without.clear();
	restart();
	for (const char *s : kSymbols)
		EXPECT_NE(lookup(s), nullptr) << s;
}

// Code that keeps a looked-up address for its life (as the layer does) must
// not be left with a dangling pointer by a new run.
TEST_F(FirmwareTest, AddressesSurviveResetsAndLeftOutObjectsReadAsZero)
{
	void *before[5];
	for (int i = 0; i < 5; i++)
		before[i] = lookup(kSymbols[i]);
	cfg.model = 0x1234;
	cfg.without = {FW_SYM_TIME_INFO, FW_SYM_OSD_INFO};
	restart();
	// Positions 1, 2 and 4 are the objects still present in this run, so their lookups can be
	// compared with the first run.
	for (int i : {1, 2, 4})
		EXPECT_EQ(lookup(kSymbols[i]), before[i]) << kSymbols[i];
	// Read through the address from the first run, although a lookup of this name would now fail:
	// the memory must still be there and hold null.
	EXPECT_EQ(*static_cast<byte **>(before[0]), nullptr);
	auto *osd = static_cast<FwOsdInfo *>(before[3]);
	EXPECT_EQ(osd[200].width, 0);
	EXPECT_EQ(osd[65535].height, 0);
	cfg.without.clear();
	restart();
	EXPECT_NE(lookup(FW_SYM_TIME_INFO), nullptr);
	EXPECT_EQ(lookup(FW_SYM_TAP_TASK), before[1]);
}

TEST_F(FirmwareTest, ResetRestoresTheTimeBlockPointer)
{
	auto *pointer = static_cast<byte **>(lookup(FW_SYM_TIME_INFO));
	// Keeps the address of the block itself, so that the check after the restart demands the same
	// block and not just some pointer that is not null.
	byte *block = *pointer;
	*pointer = nullptr;
	restart();
	EXPECT_EQ(*pointer, block);
	EXPECT_EQ(block[0], 60);
}

TEST_F(FirmwareTest, TimeBlockHoldsOffsetAndDstState)
{
	// The offset is in minutes, stored as 16-bit two's complement with the low byte first: -480 is
	// 0xFE20, giving 0x20 and 0xFE, and 570 is 0x023A. Byte 6 is 3 with dst set and 0 without.
	struct {
		int offset;
		bool dst;
		byte lo, hi, b6;
	} cases[] = {{60, false, 0x3C, 0x00, 0},
	             {-480, true, 0x20, 0xFE, 3},
	             {0, true, 0, 0, 3},
	             {570, false, 0x3A, 0x02, 0}};
	for (auto &c : cases) {
		cfg.tzOffsetMinutes = c.offset;
		cfg.dst = c.dst;
		restart();
		auto *pointer = static_cast<byte **>(lookup(FW_SYM_TIME_INFO));
		ASSERT_NE(pointer, nullptr);
		const byte *block = *pointer;
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(block[0], c.lo);
		EXPECT_EQ(block[1], c.hi);
		EXPECT_EQ(block[6], c.b6);
		int16_t offset;
		// Copying the bytes avoids any demand on the block's alignment and keeps the sign. It
		// gives the right number only on a host that stores the low byte first.
		std::memcpy(&offset, block, 2);
		EXPECT_EQ(offset, c.offset);
	}
}

TEST_F(FirmwareTest, RunningTapSlotHoldsTheCurrentFolder)
{
	// The fixture makes only ProgramFiles/Settings, and the change into Fonts below needs a folder
	// that exists.
	std::filesystem::create_directories(root + "/ProgramFiles/Settings/Fonts");
	auto *table = static_cast<FwTapTask *>(lookup(FW_SYM_TAP_TASK));
	auto *index = static_cast<dword *>(lookup(FW_SYM_CUR_TAP_TASK));
	ASSERT_TRUE(table && index);
	EXPECT_NE(*index, 0u);
	EXPECT_EQ(sim::currentTapTask(), table + *index);
	// Reads the index and the slot anew at each call, so the checks see what the last change of
	// folder left there.
	auto folder = [&] {
		const FwTapDir *dir = table[*index].dir;
		return dir && dir->path ? std::string(dir->path) : std::string("(none)");
	};
	EXPECT_EQ(folder(), "/mnt/hd/ProgramFiles");
	// Cutting the front of the firmware's path leaves the form the simulator uses itself:
	// /mnt/hd/ProgramFiles becomes /ProgramFiles.
	EXPECT_EQ(folder().substr(FW_TAP_DIR_SKIP), sim::currentDir());
	TAP_Hdd_ChangeDir("Settings/Fonts");
	EXPECT_EQ(folder(), "/mnt/hd/ProgramFiles/Settings/Fonts");
	TAP_Hdd_ChangeDir("Missing");
	EXPECT_EQ(folder(), "/mnt/hd/ProgramFiles/Settings/Fonts");
	TAP_Hdd_ChangeDir("/");
	// The root keeps its closing slash, so that the same cut leaves "/" and not an empty path.
	EXPECT_EQ(folder(), "/mnt/hd/");
	// Other slots are other TAPs, not ours.
	for (dword i = 0; i < *index; i++)
		EXPECT_NE(table[i].dir, table[*index].dir);
	EXPECT_EQ(table[*index].eventHandler, nullptr);
}

TEST_F(FirmwareTest, DiskWorksWithoutTheTapTable)
{
	// With both the table and its index gone, the current folder has to come from the simulator's
	// own state.
	cfg.without = {FW_SYM_TAP_TASK, FW_SYM_CUR_TAP_TASK};
	restart();
	EXPECT_EQ(TAP_Hdd_ChangeDir("Settings"), 1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings");
	TAP_Hdd_Create("x", ATTR_NORMAL);
	EXPECT_TRUE(hostExists("/ProgramFiles/Settings/x"));
}

TEST_F(FirmwareTest, RegionTableCoversEveryRegionNumber)
{
	auto *table = static_cast<FwOsdInfo *>(lookup(FW_SYM_OSD_INFO));
	ASSERT_NE(table, nullptr);
	// The last entry is inside the table: reading it must be harmless.
	EXPECT_EQ(table[65535].width, 0);
	EXPECT_EQ(table[65535].height, 0);
	cfg.without = {FW_SYM_OSD_INFO};
	restart();
	// Creating a region must work even when there is no table in which to note its size.
	int rgn = TAP_Osd_Create(0, 0, 10, 10, 0, 0);
	EXPECT_GE(rgn, 128);
	EXPECT_EQ(sim::region(rgn)->w, 10);
}

TEST_F(FirmwareTest, UtfNameFunctionIsCallable)
{
	auto fn = reinterpret_cast<void (*)(unsigned char *, int)>(lookup(FW_SYM_CONVERT_UTF8));
	ASSERT_NE(fn, nullptr);
	// C3 A4 is a valid two-byte character and stays as it is. FF cannot occur in UTF-8 and becomes
	// one question mark, so the text is changed in place and keeps its length.
	unsigned char text[] = "ok \xC3\xA4 \xFF end";
	fn(text, 0);
	EXPECT_STREQ(reinterpret_cast<char *>(text), "ok \xC3\xA4 ? end");
}
