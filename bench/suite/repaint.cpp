// A full repaint of the plug-in's own 14-line menu, simulated host drawing
// and the sync included, against the floor: one pass over a 720 x 576 ARGB
// frame. The repaint without its sync shows how much of it is drawing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "benchdisk.h"

namespace
{

void repaint(benchmark::State &state, int noSync)
{
	bench::startPlugin();
	sim::idle(); // the first event builds and shows the menu
	auto update = reinterpret_cast<int (*)(int)>(sim::pluginSymbol("OSDMenuUpdate"));
	auto *shown = static_cast<int32_t *>(sim::pluginSymbol("State"));
	if (!update || !shown || *shown != 1) {
		state.SkipWithError("the plug-in did not show its menu");
		return;
	}
	int syncs = sim::syncCount();
	for (auto _ : state)
		update(noSync);
	if (sim::syncCount() - syncs != (noSync ? 0 : int(state.iterations())))
		state.SkipWithError("the repaints did not sync as asked");
	sim::unloadPlugin();
}

void BM_MenuRepaint(benchmark::State &state)
{
	repaint(state, 0);
}
BENCHMARK(BM_MenuRepaint);

void BM_MenuRepaintNoSync(benchmark::State &state)
{
	repaint(state, 1);
}
BENCHMARK(BM_MenuRepaintNoSync);

void BM_FrameMemset(benchmark::State &state)
{
	std::vector<uint32_t> frame(size_t(sim::kScreenW) * sim::kScreenH);
	int value = 0;
	for (auto _ : state) {
		std::memset(frame.data(), value++ & 0xFF, frame.size() * sizeof(frame[0]));
		benchmark::ClobberMemory();
	}
	benchmark::DoNotOptimize(frame.data());
}
BENCHMARK(BM_FrameMemset);

} // namespace
