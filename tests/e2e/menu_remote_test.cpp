// The key hook in front of the plug-in: on remote type 2 the colour and page
// keys reach the menu under the codes it expects; without the firmware's TAP
// table the plug-in runs unhooked.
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
