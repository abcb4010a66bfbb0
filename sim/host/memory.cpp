// The host's memory: counted blocks, a failure on request, and frees of
// unknown pointers reported instead of crashing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal.h"

namespace sim
{

namespace
{

// A receiver has far less memory than this; anything larger is refused as
// the host would refuse it.
constexpr dword kMaxBlock = 64u << 20;
// Fresh blocks are filled with this so that reading memory before writing it
// shows up in tests instead of reading zeroes by luck.
constexpr int kFreshFill = 0xA5;
// Past each block lie a few bytes the plug-in must never write: a write past
// the end of a block shows up there.
constexpr size_t kGuardBytes = 16;
constexpr unsigned char kGuardFill = 0xFD;

bool guardIntact(const void *block, dword size)
{
	const unsigned char *g = static_cast<const unsigned char *>(block) + size;
	for (size_t i = 0; i < kGuardBytes; i++)
		if (g[i] != kGuardFill)
			return false;
	return true;
}

using Blocks = std::unordered_map<void *, dword>;

struct Memory {
	Blocks blocks;
	// Entries of freed blocks, kept for the next ones: the fuzzers allocate
	// and free thousands of blocks per input, and the map's own allocations
	// would cost as much as the blocks.
	std::vector<Blocks::node_type> spare;
	MemStats stats;
	int failCountdown = 0;
	std::string overrun; // the first block found written past its end
	const void *overrunAt = nullptr;
};
// Never destroyed: blocks a plug-in still holds when the program ends stay
// reachable through the host's list, as they are on a receiver, instead of
// turning into leaks of the simulator itself.
Memory &memory = *new Memory;

// An overrun found is a host warning as a bad free is: tapsim's report
// lists it, under the call that found it.
void warnOverrun(const char *call, const void *block, dword size)
{
	char args[96];
	std::snprintf(args, sizeof args, "%p, a block of %u bytes written past its end", block,
	              unsigned(size));
	internal::warn(call, args);
}

std::string describeOverrun(const void *block, dword size)
{
	char text[96];
	std::snprintf(text, sizeof text, "a write past the end of the %u-byte block %p",
	              unsigned(size), block);
	return text;
}

bool failThisCall()
{
	if (memory.failCountdown <= 0)
		return false;
	return --memory.failCountdown == 0;
}

} // namespace

namespace internal
{

void resetMemory()
{
	for (auto &b : memory.blocks)
		std::free(b.first);
	memory.blocks.clear();
	memory.stats = MemStats();
	memory.overrun.clear();
	memory.overrunAt = nullptr;
	memory.failCountdown = 0;
}

} // namespace internal

namespace
{

// A host block, filled unless told otherwise. malloc(0) may return null or a
// shared pointer; every block must be unique.
void *take(dword size, bool filled)
{
	memory.stats.allocCalls++;
	if (failThisCall() || size > kMaxBlock)
		return nullptr;
	void *p = std::malloc(size_t(size) + kGuardBytes);
	if (!p)
		return nullptr;
	if (filled)
		std::memset(p, kFreshFill, size);
	std::memset(static_cast<char *>(p) + size, kGuardFill, kGuardBytes);
	if (memory.spare.empty()) {
		memory.blocks.emplace(p, size);
	} else {
		Blocks::node_type entry = std::move(memory.spare.back());
		memory.spare.pop_back();
		entry.key() = p;
		entry.mapped() = size;
		memory.blocks.insert(std::move(entry));
	}
	memory.stats.liveBlocks++;
	memory.stats.liveBytes += size;
	if (memory.stats.liveBytes > memory.stats.peakBytes)
		memory.stats.peakBytes = memory.stats.liveBytes;
	return p;
}

} // namespace

namespace internal
{

void *memAllocUnfilled(dword size)
{
	return take(size, false);
}

} // namespace internal

namespace host
{

void *memAlloc(dword size)
{
	return take(size, true);
}

int memFree(void *block)
{
	if (!block)
		return 0;
	auto it = memory.blocks.find(block);
	if (it == memory.blocks.end()) {
		memory.stats.badFrees++;
		char args[64];
		std::snprintf(args, sizeof args, "%p, a block the host did not hand out", block);
		internal::warn("TAP_MemFree", args);
		return -1;
	}
	if (!guardIntact(block, it->second)) {
		if (memory.overrunAt != block)
			warnOverrun("TAP_MemFree", block, it->second);
		if (memory.overrun.empty())
			memory.overrun = describeOverrun(block, it->second);
		memory.overrunAt = nullptr;
	}
	memory.stats.liveBlocks--;
	memory.stats.liveBytes -= it->second;
	std::free(block);
	if (memory.spare.size() < 4096)
		memory.spare.push_back(memory.blocks.extract(it));
	else
		memory.blocks.erase(it);
	return 0;
}

void memSet(void *block, byte value, dword length)
{
	if (block)
		std::memset(block, value, length);
}

void memCpy(void *target, const void *source, dword length)
{
	if (target && source)
		std::memmove(target, source, length);
}

} // namespace host

MemStats mem()
{
	return memory.stats;
}

std::string overrunBlock()
{
	if (memory.overrun.empty())
		for (const auto &b : memory.blocks)
			if (!guardIntact(b.first, b.second)) {
				memory.overrun = describeOverrun(b.first, b.second);
				memory.overrunAt = b.first;
				warnOverrun("TAP_MemAlloc", b.first, b.second);
				break;
			}
	return memory.overrun;
}

void failAlloc(int nth)
{
	memory.failCountdown = nth > 0 ? nth : 0;
}

} // namespace sim
