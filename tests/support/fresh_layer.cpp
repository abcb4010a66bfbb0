// Every test of a unit-test program starts with a layer that has learnt
// nothing yet, as in a program of its own: what the layer keeps for the
// program's life (firmware addresses, the host's change-directory value, the
// firmware kind, the model table) would otherwise carry over from the test
// before, whose receiver is gone. Host warnings the test before left untaken
// are dropped too.
#include <gtest/gtest.h>

#include <cstring>

#include "sim.h"
#include "wyvex_private.h"

namespace
{

class FreshLayer : public ::testing::EmptyTestEventListener
{
	void OnTestStart(const ::testing::TestInfo &) override
	{
		TimeInfoAddress = NULL;
		TAPTableAddress = CurTapTaskAddress = OsdMapAddress = NULL;
		ConvertToValidUTF8StrAddress = NULL;
		ReturnTypeToBeChecked = 1;
		ChDirSuccessful = 0;
		FirstCall = 1;
		UTFFirmware = 0;
		TAPDirStackDepth = -1;
		/* The image lived in the last receiver's memory. */
		FirmwareDatImage = NULL;
		FirmwareDatLength = 0;
		FirmwareDatReadOk = 0;
		KnownSystemType = 0;
		RemoteType = 1;
		Original_TAP_EventHandler = NULL;
		/* The fonts whose names waited for their tables are gone too. */
		memset(FMUC_FontFiles, 0, sizeof FMUC_FontFiles);
		sim::takeHostWarnings();
	}
};

const bool registered = [] {
	::testing::UnitTest::GetInstance()->listeners().Append(new FreshLayer);
	return true;
}();

} // namespace
