// The key hook in front of the plug-in: on remote type 2 the colour and page
// keys reach the menu under the codes it expects; without the firmware's TAP
// table the plug-in runs unhooked.
#include <vector>

#include "menu_session.h"

namespace
{

using namespace menutest;

// The model numbers of the demo disk's model table with the given remote
// type, read from the file itself.
std::vector<int> modelsWithRemote(int remoteType)
{
	std::string dat = readFile(fs::path(TEST_DATA_DIR) / "FirmwareTMS.dat");
	auto u32 = [&](size_t at) {
		uint32_t v = 0;
		for (int i = 3; i >= 0; i--)
			v = v << 8 | (unsigned char)dat[at + i];
		return v;
	};
	std::vector<int> models;
	if (dat.size() < 20 || u32(0) != 0x12345678u)
		return models;
	for (uint32_t i = 0; i < u32(12) && 20 + 348 * (i + 1) <= dat.size(); i++) {
		size_t rec = 20 + 348 * size_t(i);
		if (int(u32(rec + 320)) == remoteType)
			models.push_back(int(u32(rec) & 0xFFFF));
	}
	return models;
}

class Remote : public Session
{
      protected:
	static void *handler()
	{
		return (void *)sim::currentTapTask()->eventHandler;
	}
};

TEST_F(Remote, TypeTwoKeysReachTheMenuTranslated)
{
	std::vector<int> models = modelsWithRemote(2);
	ASSERT_FALSE(models.empty()) << "the demo model table has a remote-type-2 model";
	cfg.model = models[0];
	start();
	EXPECT_EQ(*sym<int>("RemoteType"), 2);
	EXPECT_EQ(handler(), sim::pluginSymbol("KeyTranslateHook"));
	EXPECT_EQ((void *)*sym<TapEventHandlerFn>("Original_TAP_EventHandler"),
	          sim::pluginSymbol("TAP_EventHandler"));

	// The first event is handed back: the receiver gets it as it was pressed,
	// flags included, although the plug-in saw it translated.
	EXPECT_EQ(sim::sendKey(0x10024 | 0x40000), 0x10024u | 0x40000);
	ASSERT_EQ(state(), 1);
	// Non-key events pass unchanged.
	EXPECT_EQ(sim::sendEvent(0x0200, 0x12345, 7), 0x12345u);

	// 0x10025 arrives as 0x10045, page up: from the top it wraps to the end.
	EXPECT_EQ(sim::sendKey(0x10025), 0u);
	EXPECT_EQ(cursor(), 13);
	// 0x10048 arrives as the green key: the save question.
	EXPECT_EQ(sim::sendKey(0x10048), 0u);
	EXPECT_EQ(state(), 3);
	EXPECT_NE(boxRgn(), 0);
	EXPECT_EQ(sim::sendKey(kExit), 0u);
	EXPECT_EQ(state(), 1);
	EXPECT_EQ(cursor(), 13);
}

TEST_F(Remote, FlagBitsTravelWithTheTranslatedKey)
{
	cfg.model = modelsWithRemote(2).at(0);
	open();
	// The plug-in compares whole key codes: with a flag bit set the
	// translated green key is no save key, and is consumed as any other.
	EXPECT_EQ(sim::sendKey(0x10048 | 0x40000), 0u);
	EXPECT_EQ(state(), 1);
	EXPECT_EQ(sim::sendKey(0x10048), 0u);
	EXPECT_EQ(state(), 3);
}

TEST_F(Remote, TheHookIsTakenAndGivenBackOnlyOverTheExpectedHandler)
{
	typedef int (*KeyTranslateFn)(int, TapEventHandlerFn);
	cfg.model = modelsWithRemote(2).at(0);
	start();
	KeyTranslateFn keyTranslate = (KeyTranslateFn)sim::pluginSymbol("KeyTranslate");
	TapEventHandlerFn handlerFn = (TapEventHandlerFn)sim::pluginSymbol("TAP_EventHandler");
	void *hook = sim::pluginSymbol("KeyTranslateHook");
	ASSERT_TRUE(keyTranslate && handlerFn && hook);
	ASSERT_EQ(handler(), hook);

	EXPECT_EQ(keyTranslate(1, handlerFn), 0) << "the slot holds the hook already";
	EXPECT_EQ(handler(), hook);
	EXPECT_EQ(keyTranslate(0, handlerFn), 1);
	EXPECT_EQ((void *)handler(), (void *)handlerFn);
	EXPECT_EQ(*sym<TapEventHandlerFn>("Original_TAP_EventHandler"), nullptr);
	EXPECT_EQ(keyTranslate(0, handlerFn), 0) << "nothing to give back";
	// Unhooked, the firmware calls the handler directly: no translation.
	sim::idle();
	EXPECT_EQ(sim::sendKey(0x10048), 0u);
	EXPECT_EQ(state(), 1);
	EXPECT_EQ(cursor(), 9);
	// The hook does not take a slot that holds another handler.
	EXPECT_EQ(keyTranslate(1, (TapEventHandlerFn)hook), 0);
	EXPECT_EQ((void *)handler(), (void *)handlerFn);
	EXPECT_EQ(keyTranslate(1, handlerFn), 1);
	EXPECT_EQ(handler(), hook);
	EXPECT_EQ(sim::sendKey(0x10048), 0u);
	EXPECT_EQ(state(), 3);

	// A hook left without its handler passes events on and calls nothing.
	*sym<TapEventHandlerFn>("Original_TAP_EventHandler") = nullptr;
	EXPECT_EQ(sim::sendKey(0x10017), 0x10017u);
	EXPECT_EQ(sim::sendEvent(EVT_IDLE, 5, 6), 5u);
	EXPECT_EQ(state(), 3);
}

TEST_F(Remote, TypeOneKeysPassUntranslatedThroughTheHook)
{
	ASSERT_TRUE(modelsWithRemote(1).size() > 0);
	cfg.model = sim::kDefaultModel;
	start();
	EXPECT_EQ(*sym<int>("RemoteType"), 1);
	EXPECT_EQ(handler(), sim::pluginSymbol("KeyTranslateHook"));
	EXPECT_EQ(sim::sendKey(0x10024), 0x10024u); // builds the menu
	EXPECT_EQ(sim::sendKey(0x10048), 0u);       // page down
	EXPECT_EQ(cursor(), 9);
	EXPECT_EQ(state(), 1);
	EXPECT_EQ(sim::sendKey(0x10024), 0u); // green: save question
	EXPECT_EQ(state(), 3);
}

// What the hook hands on, recorded in place of the plug-in's handler.
struct Delivered {
	word event;
	dword param1, param2;
};
std::vector<Delivered> delivered;

dword recorder(word event, dword param1, dword param2)
{
	delivered.push_back({event, param1, param2});
	return param1;
}

// The whole key map of remote type 2, and codes outside it, with a flag bit
// and a param2 of their own: on remote type 1 every code passes unchanged.
class RemoteMap : public Remote, public ::testing::WithParamInterface<int>
{
};

TEST_P(RemoteMap, TheHookDeliversTheMappedCodeAndParam2)
{
	const int remoteType = GetParam();
	cfg.model = remoteType == 2 ? modelsWithRemote(2).at(0) : sim::kDefaultModel;
	start();
	ASSERT_EQ(*sym<int>("RemoteType"), remoteType);
	typedef int (*KeyTranslateFn)(int, TapEventHandlerFn);
	KeyTranslateFn keyTranslate = (KeyTranslateFn)sim::pluginSymbol("KeyTranslate");
	TapEventHandlerFn handlerFn = (TapEventHandlerFn)sim::pluginSymbol("TAP_EventHandler");
	ASSERT_EQ(keyTranslate(0, handlerFn), 1);
	sim::currentTapTask()->eventHandler = recorder;
	ASSERT_EQ(keyTranslate(1, recorder), 1);

	const struct {
		dword pressed, translated;
	} keys[] = {
	        {0x10024, 0x10048}, {0x10025, 0x10045}, {0x10026, 0x10046}, {0x1003E, 0x10049},
	        {0x1003F, 0x10047}, {0x10045, 0x10044}, {0x10047, 0x1003F}, {0x10048, 0x10024},
	        {0x10049, 0x10025}, {0x1004A, 0x10026}, {0x10044, 0x1003E}, {0x10046, 0x1004A},
	        {0x1000B, 0x1000B}, {0x1001E, 0x1001E}, {0x10017, 0x10017},
	};
	dword param2 = 0xABC00000;
	for (const auto &k : keys) {
		SCOPED_TRACE(testing::Message() << std::hex << k.pressed);
		delivered.clear();
		param2++;
		EXPECT_EQ(sim::sendEvent(EVT_KEY, k.pressed | 0x40000, param2),
		          k.pressed | 0x40000);
		ASSERT_EQ(delivered.size(), 1u);
		EXPECT_EQ(delivered[0].event, EVT_KEY);
		EXPECT_EQ(delivered[0].param1,
		          (remoteType == 2 ? k.translated : k.pressed) | 0x40000);
		EXPECT_EQ(delivered[0].param2, param2);
	}
	ASSERT_EQ(keyTranslate(0, recorder), 1);
	sim::currentTapTask()->eventHandler = handlerFn;
}

INSTANTIATE_TEST_SUITE_P(Types, RemoteMap, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
	                         return "Type" + std::to_string(info.param);
                         });

// The first record of the receiver's model in the model table names its
// remote control, whatever records follow.
TEST_F(Remote, TheFirstRecordOfTheModelGivesTheRemoteType)
{
	const int model = modelsWithRemote(2).at(0);
	const std::string dat = readFile(disk.settings() / "FirmwareTMS.dat");
	std::string record;
	for (size_t at = 20; at + 348 <= dat.size(); at += 348)
		if ((uint8_t(dat[at]) | uint8_t(dat[at + 1]) << 8) == model) {
			record = dat.substr(at, 348);
			break;
		}
	ASSERT_EQ(record.size(), 348u);
	auto withRemote = [&](int type) {
		std::string r = record;
		for (int i = 0; i < 4; i++)
			r[320 + i] = char(i ? 0 : type);
		return r;
	};
	for (int first : {2, 1, 3}) {
		SCOPED_TRACE(first);
		std::string table = dat.substr(0, 20);
		table[12] = 2, table[13] = table[14] = table[15] = 0;
		table += withRemote(first) + withRemote(first == 2 ? 1 : 2);
		ASSERT_TRUE(writeFile(disk.settings() / "FirmwareTMS.dat", table));
		cfg.model = model;
		start();
		EXPECT_EQ(*sym<int>("RemoteType"), first);
		sim::unloadPlugin();
	}
}

class WithoutFirmware : public Session, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(WithoutFirmware, ThePlugInRunsUnhooked)
{
	cfg.model = modelsWithRemote(2).at(0);
	cfg.without = {GetParam()};
	start();
	EXPECT_EQ(*sym<TapEventHandlerFn>("Original_TAP_EventHandler"), nullptr);
	if (sim::currentTapTask())
		EXPECT_EQ((void *)sim::currentTapTask()->eventHandler,
		          sim::pluginSymbol("TAP_EventHandler"));
	sim::idle();
	ASSERT_EQ(state(), 1);
	// Untranslated, 0x10048 pages down instead of asking to save.
	EXPECT_EQ(sim::sendKey(0x10048), 0u);
	EXPECT_EQ(state(), 1);
	EXPECT_EQ(cursor(), 9);
	sim::sendKey(kRight);
	EXPECT_EQ(field("currentEndOrd"), 2);
	sim::sendKey(kExit);
	sim::sendKey(kOk);
	EXPECT_EQ(state(), 4);
	sim::idle();
	EXPECT_TRUE(sim::exited());
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Symbols, WithoutFirmware, ::testing::Values("_tapTask", "_curTapTask"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
	                         return std::string(info.param + 1);
                         });

} // namespace
