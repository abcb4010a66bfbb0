// The host as strict as the interface: calls a receiver may not tolerate
// are reported with the event they came in, and a power cut stops the
// receiver dead at a chosen file call.
#include "simfixture.h"

#include <csetjmp>
#include <functional>

using ContractTest = SimTest;

TEST_F(ContractTest, CallsAReceiverMayNotTolerateAreReported)
{
	int rgn = TAP_Osd_Create(0, 0, 100, 50, 0, 0);
	int wide = TAP_Osd_Create(0, 0, 200, 100, 0, OSD_FLAG_HIDDEN);
	int gone = TAP_Osd_Create(0, 0, 10, 10, 0, 0);
	TAP_Osd_Delete(gone);
	TapFile *closed = TAP_Hdd_Fopen("../ProgramFiles/Settings/../x");
	ASSERT_EQ(closed, nullptr);
	writeHostFile("/ProgramFiles/f", "data");
	closed = TAP_Hdd_Fopen("f");
	TAP_Hdd_Fclose(closed);
	int onStack = 0;
	char buf[8];
	const struct {
		const char *call;
		std::function<void()> misuse;
	} cases[] = {
	        {"TAP_Osd_SaveBox", [&] { TAP_MemFree(TAP_Osd_SaveBox(rgn, 90, 0, 20, 10)); }},
	        {"TAP_Osd_SaveBox", [&] { TAP_MemFree(TAP_Osd_SaveBox(rgn, 0, 45, 10, 6)); }},
	        {"TAP_Osd_RestoreBox",
	         [&] {
		         byte *b = TAP_Osd_SaveBox(rgn, 0, 0, 10, 10);
		         TAP_Osd_RestoreBox(rgn, 95, 0, 10, 10, b);
		         TAP_MemFree(b);
	         }},
	        {"TAP_Osd_Copy", [&] { TAP_Osd_Copy(rgn, wide, 0, 0, 101, 1, 0, 0, 0); }},
	        {"TAP_Osd_Copy", [&] { TAP_Osd_Copy(rgn, wide, 0, 0, 10, 10, 0, 91, 0); }},
	        {"TAP_Osd_FillBox", [&] { TAP_Osd_FillBox(gone, 0, 0, 1, 1, 0); }},
	        {"TAP_Osd_PutS",
	         [&] { TAP_Osd_PutS(gone, 0, 0, 50, "x", 0xFFFFFFFF, 0, 0, 1, 0, 0); }},
	        {"TAP_Osd_Delete", [&] { TAP_Osd_Delete(gone); }},
	        {"TAP_Osd_PutGd", [&] { TAP_Osd_PutGd(0, 0, 0, nullptr, 0); }},
	        {"TAP_Hdd_Fread", [&] { TAP_Hdd_Fread(buf, 1, 1, closed); }},
	        {"TAP_Hdd_Fwrite", [&] { TAP_Hdd_Fwrite("x", 1, 1, closed); }},
	        {"TAP_Hdd_Fclose", [&] { TAP_Hdd_Fclose(closed); }},
	        {"TAP_Hdd_Flen", [&] { TAP_Hdd_Flen(nullptr); }},
	        {"TAP_MemFree", [&] { TAP_MemFree(&onStack); }},
	        {"TAP_Exit",
	         [&] {
		         TAP_Hdd_Fopen("f");
		         TAP_Exit();
	         }},
	};
	sim::takeHostWarnings();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.call);
		size_t before = sim::hostWarnings().size();
		c.misuse();
		ASSERT_EQ(sim::hostWarnings().size(), before + 1);
		EXPECT_EQ(sim::hostWarnings().back().call, c.call)
		        << sim::describe(sim::hostWarnings().back());
	}
	EXPECT_EQ(sim::describe(sim::hostWarnings().back()),
	          "TAP_Exit(file left open: /ProgramFiles/f) at event 0");
	// Taken once, across the reset; a fresh receiver starts without any.
	restart();
	EXPECT_TRUE(sim::hostWarnings().empty());
	EXPECT_EQ(sim::takeHostWarnings().size(), std::size(cases));
	EXPECT_TRUE(sim::takeHostWarnings().empty());
}

TEST_F(ContractTest, CorrectUseGivesNoWarning)
{
	int rgn = TAP_Osd_Create(0, 0, 100, 50, 0, 0);
	byte *b = TAP_Osd_SaveBox(rgn, 90, 40, 10, 10);
	TAP_Osd_RestoreBox(rgn, 0, 0, 10, 10, b);
	TAP_MemFree(b);
	TAP_Osd_Copy(rgn, rgn, 0, 0, 100, 50, 0, 0, 0);
	TAP_Osd_Delete(rgn);
	writeHostFile("/ProgramFiles/f", "data");
	TapFile *f = TAP_Hdd_Fopen("f");
	sim::failFileOp(sim::FileOp::Close, 1);
	TAP_Hdd_Fclose(f); // fails: the host's doing, not the plug-in's
	TAP_Exit();
	EXPECT_TRUE(sim::hostWarnings().empty()) << sim::describe(sim::hostWarnings()[0]);
}

namespace
{
std::jmp_buf cut;
int handlerCalls;
void jump(void *)
{
	handlerCalls++;
	std::longjmp(cut, 1);
}
} // namespace

// The cut call is not carried out; data written to a file still open is
// lost, a file closed before keeps what it got.
TEST_F(ContractTest, PowerCutStopsAtTheNthFileCallAndLosesWhatWasNotClosed)
{
	writeHostFile("/ProgramFiles/open", "before");
	sim::setPowerCut(6, jump, nullptr);
	if (!setjmp(cut)) {
		TapFile *a = TAP_Hdd_Fopen("closed");  // 1: no such file
		TAP_Hdd_Create("closed", ATTR_NORMAL); // 2
		a = TAP_Hdd_Fopen("closed");           // 3
		TAP_Hdd_Fwrite("kept", 4, 1, a);       // 4
		TAP_Hdd_Fclose(a);                     // 5
		TapFile *b = TAP_Hdd_Fopen("open");    // 6: the cut
		TAP_Hdd_Fwrite("after", 5, 1, b);
		ADD_FAILURE() << "the power was not cut";
	}
	EXPECT_EQ(handlerCalls, 1);
	EXPECT_EQ(sim::powerCut(), 6);
	EXPECT_EQ(sim::fileCalls(), 6);
	EXPECT_EQ(readHostFile("/ProgramFiles/closed"), "kept");
	EXPECT_EQ(readHostFile("/ProgramFiles/open"), "before");

	restart();
	EXPECT_EQ(sim::powerCut(), 0);
	EXPECT_EQ(sim::fileCalls(), 0);
	sim::setPowerCut(3, jump, nullptr);
	if (!setjmp(cut)) {
		TapFile *b = TAP_Hdd_Fopen("open");      // 1
		TAP_Hdd_Fwrite("overwritten", 11, 1, b); // 2
		TAP_Hdd_Flen(b);                         // 3: the cut
		ADD_FAILURE() << "the power was not cut";
	}
	EXPECT_EQ(readHostFile("/ProgramFiles/open"), "before");
}
