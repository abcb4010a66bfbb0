// Firmware objects found by symbol name, with every object there and with each
// one missing ("another firmware").
#include <gtest/gtest.h>

#include <string>

#include "sim.h"
#include "wyvex_private.h"

namespace
{

struct Accessor {
	const char *symbol;
	void *(*get)(void);
};

const Accessor kAccessors[] = {
        {FW_SYM_TIME_INFO, FIS_vFlashBlockTimeInfo},
        {FW_SYM_TAP_TASK, FIS_vTAPTable},
        {FW_SYM_CUR_TAP_TASK, FIS_vCurTapTask},
        {FW_SYM_OSD_INFO, FIS_vOsdMap},
        {FW_SYM_CONVERT_UTF8, FIS_fwAppl_ConvertToValidUTF8Str},
};

// What the accessor of a symbol must give: the address, except for the time
// block, which is reached through the pointer stored at that address.
void *expected(const char *symbol)
{
	void *address = sim::firmwareSymbol(symbol);
	if (address && std::string(symbol) == FW_SYM_TIME_INFO)
		return *static_cast<void **>(address);
	return address;
}

TEST(Lookup, EveryObjectFound)
{
	sim::reset(sim::Config());
	for (const Accessor &a : kAccessors) {
		ASSERT_NE(sim::firmwareSymbol(a.symbol), nullptr) << a.symbol;
		EXPECT_EQ(a.get(), expected(a.symbol)) << a.symbol;
		EXPECT_EQ(a.get(), expected(a.symbol)) << a.symbol << ", second call";
		EXPECT_EQ(TryResolve(a.symbol), sim::firmwareSymbol(a.symbol)) << a.symbol;
	}
	EXPECT_EQ(TryResolve("_noSuchFirmwareObject"), nullptr);
}

TEST(Lookup, TimeBlockPointerIsReadAtEveryCall)
{
	sim::reset(sim::Config());
	auto *variable = static_cast<void **>(sim::firmwareSymbol(FW_SYM_TIME_INFO));
	ASSERT_NE(variable, nullptr);
	EXPECT_EQ(FIS_vFlashBlockTimeInfo(), *variable);
	static byte otherBlock[8];
	void *saved = *variable;
	*variable = otherBlock;
	EXPECT_EQ(FIS_vFlashBlockTimeInfo(), otherBlock);
	*variable = nullptr;
	EXPECT_EQ(FIS_vFlashBlockTimeInfo(), nullptr);
	*variable = saved;
}

class MissingObject : public ::testing::TestWithParam<int>
{
};

TEST_P(MissingObject, OnlyItsAccessorGivesNullAndItIsTriedAgain)
{
	const Accessor &missing = kAccessors[GetParam()];
	sim::Config cfg;
	cfg.without = {missing.symbol};
	sim::reset(cfg);
	EXPECT_EQ(TryResolve(missing.symbol), nullptr);
	for (const Accessor &a : kAccessors) {
		if (&a == &missing)
			EXPECT_EQ(a.get(), nullptr) << a.symbol;
		else
			EXPECT_EQ(a.get(), expected(a.symbol)) << a.symbol;
	}
	// A lookup that failed is not remembered: once the object is there the
	// same accessor finds it.
	sim::reset(sim::Config());
	ASSERT_NE(sim::firmwareSymbol(missing.symbol), nullptr);
	EXPECT_EQ(missing.get(), expected(missing.symbol)) << missing.symbol;
}

INSTANTIATE_TEST_SUITE_P(EachSymbol, MissingObject, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int> &info) {
	                         std::string name = kAccessors[info.param].symbol;
	                         std::string out;
	                         for (char c : name)
		                         if (isalnum((unsigned char)c))
			                         out += c;
	                         return out;
                         });

} // namespace
