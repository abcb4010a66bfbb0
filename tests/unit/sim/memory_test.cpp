// The host's memory accounting and its failure on request.
#include "simfixture.h"

#include <set>

using MemoryTest = SimTest;

TEST_F(MemoryTest, AccountingFollowsAllocAndFree)
{
	void *a = TAP_MemAlloc(100);
	void *b = TAP_MemAlloc(50);
	ASSERT_TRUE(a && b);
	sim::MemStats m = sim::mem();
	EXPECT_EQ(m.liveBlocks, 2);
	EXPECT_EQ(m.liveBytes, 150);
	EXPECT_EQ(m.peakBytes, 150);
	// Every request counts here, while the peak records the highest live total, 100 + 50 = 150
	// bytes.
	EXPECT_EQ(m.allocCalls, 2);
	EXPECT_EQ(TAP_MemFree(a), 0);
	void *c = TAP_MemAlloc(20);
	// The earlier snapshot does not follow later calls, so it is taken again. Live bytes are now
	// 150 - 100 + 20 = 70, while the peak stays at 150.
	m = sim::mem();
	EXPECT_EQ(m.liveBlocks, 2);
	EXPECT_EQ(m.liveBytes, 70);
	EXPECT_EQ(m.peakBytes, 150);
	EXPECT_EQ(m.allocCalls, 3);
	TAP_MemFree(b);
	TAP_MemFree(c);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
	EXPECT_EQ(sim::mem().liveBytes, 0);
	EXPECT_EQ(sim::mem().badFrees, 0);
}

TEST_F(MemoryTest, ZeroSizedBlocksAreValidAndUnique)
{
	std::set<void *> seen;
	for (int i = 0; i < 8; i++) {
		void *p = TAP_MemAlloc(0);
		ASSERT_NE(p, nullptr);
		// The insert fails when the address is already in the set. All eight blocks are still
		// held, so a repeat would mean two live blocks sharing one address.
		EXPECT_TRUE(seen.insert(p).second);
	}
	EXPECT_EQ(sim::mem().liveBlocks, 8);
	EXPECT_EQ(sim::mem().liveBytes, 0);
	for (void *p : seen)
		EXPECT_EQ(TAP_MemFree(p), 0);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

TEST_F(MemoryTest, NthAllocationFailsOnceAndIsStillCounted)
{
	for (int nth = 1; nth <= 3; nth++) {
		// Each round needs counters at zero and no blocks left from the round before, or the
		// totals of 4 calls and 3 live blocks would add up.
		restart();
		sim::failAlloc(nth);
		for (int call = 1; call <= 4; call++) {
			void *p = TAP_MemAlloc(16);
			EXPECT_EQ(p == nullptr, call == nth) << "nth " << nth << " call " << call;
		}
		EXPECT_EQ(sim::mem().allocCalls, 4);
		EXPECT_EQ(sim::mem().liveBlocks, 3);
	}
}

TEST_F(MemoryTest, FailureCanBeCancelledAndIsDroppedByReset)
{
	sim::failAlloc(1);
	sim::failAlloc(0);
	EXPECT_NE(TAP_MemAlloc(8), nullptr);
	// The failure is armed for the second call, so two allocations must succeed after the restart
	// to show that it is gone.
	sim::failAlloc(2);
	restart();
	EXPECT_NE(TAP_MemAlloc(8), nullptr);
	EXPECT_NE(TAP_MemAlloc(8), nullptr);
}

TEST_F(MemoryTest, UnknownAndDoubleFreesAreReportedNotFatal)
{
	int onStack = 0;
	void *p = TAP_MemAlloc(32);
	EXPECT_EQ(TAP_MemFree(p), 0);
	EXPECT_NE(TAP_MemFree(p), 0);
	EXPECT_NE(TAP_MemFree(&onStack), 0);
	ASSERT_EQ(sim::hostWarnings().size(), 2u);
	for (const sim::HostWarning &w : sim::takeHostWarnings())
		EXPECT_EQ(w.call, "TAP_MemFree") << sim::describe(w);
	EXPECT_EQ(sim::mem().badFrees, 2);
	// Freeing null succeeds and leaves the count of bad frees at 2.
	EXPECT_EQ(TAP_MemFree(nullptr), 0);
	EXPECT_EQ(sim::mem().badFrees, 2);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

// A write past a block's end is a host warning once: where it is found
// among the held blocks after a call, else where the block is freed.
TEST_F(MemoryTest, AWritePastABlocksEndIsAWarningOnce)
{
	char *held = static_cast<char *>(TAP_MemAlloc(8));
	char *freed = static_cast<char *>(TAP_MemAlloc(16));
	ASSERT_TRUE(held && freed);
	EXPECT_EQ(sim::overrunBlock(), "");
	// Index 8 is the first byte past an 8-byte block.
	held[8] = 1;
	EXPECT_NE(sim::overrunBlock().find("a write past the end of the 8-byte block"),
	          std::string::npos);
	// Neither looking again nor freeing the damaged block adds a second report; the list taken
	// below has one entry per block.
	sim::overrunBlock();
	TAP_MemFree(held);
	// This is the fourth byte past the 16-byte block, so the check must cover more than the byte
	// right after the end.
	freed[19] = 1;
	TAP_MemFree(freed);
	std::vector<sim::HostWarning> w = sim::takeHostWarnings();
	ASSERT_EQ(w.size(), 2u);
	EXPECT_EQ(w[0].call, "TAP_MemAlloc");
	EXPECT_NE(w[0].args.find("a block of 8 bytes written past its end"), std::string::npos);
	EXPECT_EQ(w[1].call, "TAP_MemFree");
	EXPECT_NE(w[1].args.find("a block of 16 bytes written past its end"), std::string::npos);
	EXPECT_EQ(sim::mem().badFrees, 0);
}

TEST_F(MemoryTest, OversizedRequestsAreRefused)
{
	// A refused request still counts as a call but leaves no block behind.
	EXPECT_EQ(TAP_MemAlloc(0xFFFFFFFFu), nullptr);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
	EXPECT_EQ(sim::mem().allocCalls, 1);
}

TEST_F(MemoryTest, MemSetAndMemCpy)
{
	auto *a = static_cast<byte *>(TAP_MemAlloc(16));
	auto *b = static_cast<byte *>(TAP_MemAlloc(16));
	TAP_MemSet(a, 0x5C, 16);
	TAP_MemCpy(b, a, 16);
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(b[i], 0x5C);
	// Overlapping copies move the bytes as a whole.
	for (int i = 0; i < 16; i++)
		a[i] = byte(i);
	// The ranges share a[2] to a[9]. A plain forward byte copy would read bytes it had just
	// written and repeat 0, 1, 0, 1 instead of giving 0 to 9.
	TAP_MemCpy(a + 2, a, 10);
	for (int i = 0; i < 10; i++)
		EXPECT_EQ(a[i + 2], i);
	// A null destination must be ignored; getting as far as the frees is the check.
	TAP_MemSet(nullptr, 0, 4);
	TAP_MemCpy(nullptr, a, 4);
	TAP_MemFree(a);
	TAP_MemFree(b);
}
