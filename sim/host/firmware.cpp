// The firmware objects the plug-in finds by symbol name. Each lives in a
// small shared library of its own, loaded with global scope so that
// dlsym(dlopen(NULL)) finds it; leaving a library out is "another firmware".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include "internal.h"

namespace sim
{

namespace
{

struct FwLibrary {
	const char *symbol;
	const char *file;
};

const FwLibrary kLibraries[] = {
        {FW_SYM_TIME_INFO, "libfw_timeinfo.so"},       {FW_SYM_TAP_TASK, "libfw_taptask.so"},
        {FW_SYM_CUR_TAP_TASK, "libfw_curtaptask.so"},  {FW_SYM_OSD_INFO, "libfw_osdinfo.so"},
        {FW_SYM_CONVERT_UTF8, "libfw_convertutf8.so"},
};
constexpr int kLibraryCount = int(sizeof kLibraries / sizeof kLibraries[0]);

struct Firmware {
	void *handle[kLibraryCount] = {};
	void *address[kLibraryCount] = {};
	FwTapDir dir = {};         // the plug-in's folder object
	std::string dirText;       // "/mnt/hd" + its current folder
	FwTapDir otherDir = {};    // folder object of the TAPs in the other slots
	byte *timeBlock = nullptr; // where "_timeInfo" pointed when it was loaded
} fw;

const char kOtherTapDir[] = "/mnt/hd/ProgramFiles/OtherTap";

std::string executableDir()
{
	char buf[4096];
	ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
	if (n <= 0)
		return ".";
	std::string path(buf, size_t(n));
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? "." : path.substr(0, slash);
}

int indexOf(const char *symbol)
{
	for (int i = 0; i < kLibraryCount; i++)
		if (std::strcmp(kLibraries[i].symbol, symbol) == 0)
			return i;
	return -1;
}

void *addressOf(const char *symbol)
{
	int i = indexOf(symbol);
	return i < 0 ? nullptr : fw.address[i];
}

void fillTimeBlock(const Config &cfg)
{
	auto *pointer = static_cast<byte **>(addressOf(FW_SYM_TIME_INFO));
	if (!pointer)
		return;
	if (!fw.timeBlock)
		fw.timeBlock = *pointer;
	byte *block = *pointer = fw.timeBlock;
	std::memset(block, 0, 8);
	uint16_t offset = uint16_t(int16_t(cfg.tzOffsetMinutes));
	block[0] = byte(offset);
	block[1] = byte(offset >> 8);
	block[6] = cfg.dst ? 3 : 0;
}

void fillTapTable()
{
	if (auto *index = static_cast<dword *>(addressOf(FW_SYM_CUR_TAP_TASK)))
		*index = internal::kCurTapSlot;
	auto *table = static_cast<FwTapTask *>(addressOf(FW_SYM_TAP_TASK));
	if (!table)
		return;
	std::memset(table, 0, sizeof(FwTapTask) * internal::kTapTaskSlots);
	fw.otherDir.path = kOtherTapDir;
	// Other TAPs run in the slots below ours, so reading the wrong slot
	// gives a wrong folder rather than the right one by luck.
	for (int i = 0; i < internal::kCurTapSlot; i++)
		table[i].dir = &fw.otherDir;
	table[internal::kCurTapSlot].dir = &fw.dir;
}

// The pages a loaded library occupies.
struct Extent {
	uintptr_t start = 0, end = 0;
};

Extent extentOf(void *handle)
{
	struct link_map *map = nullptr;
	Extent e;
	if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
		return e;
	struct Search {
		uintptr_t base;
		Extent *e;
	} search = {uintptr_t(map->l_addr), &e};
	dl_iterate_phdr(
	        [](struct dl_phdr_info *info, size_t, void *data) {
		        auto *s = static_cast<Search *>(data);
		        if (uintptr_t(info->dlpi_addr) != s->base)
			        return 0;
		        for (int i = 0; i < info->dlpi_phnum; i++) {
			        const auto &ph = info->dlpi_phdr[i];
			        if (ph.p_type != PT_LOAD)
				        continue;
			        uintptr_t a = s->base + ph.p_vaddr, b = a + ph.p_memsz;
			        if (!s->e->end || a < s->e->start)
				        s->e->start = a;
			        if (b > s->e->end)
				        s->e->end = b;
		        }
		        return 1;
	        },
	        &search);
	uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
	e.start &= ~(page - 1);
	e.end = (e.end + page - 1) & ~(page - 1);
	return e;
}

} // namespace

namespace internal
{

// The libraries next to the program come first, so that an installed tapsim
// never loads those of the tree it was built in.
std::string libraryPath(const char *file)
{
	std::string beside = executableDir() + "/" + file;
#ifdef SIM_FIRMWARE_DIR
	if (access(beside.c_str(), R_OK) != 0)
		return std::string(SIM_FIRMWARE_DIR) + "/" + file;
#endif
	return beside;
}

// Code that looked an object up in an earlier run may still hold its
// address (the layer keeps what it found for the program's life). When the
// object is left out, zeroed memory takes the place of its library, so such
// a pointer reads "nothing there" (null pointers, sizes of 0) instead of
// crashing. The library is not loaded there again.
void unloadKeepingAddressesReadable(void *handle)
{
	Extent e = extentOf(handle);
	dlclose(handle);
	if (!e.end)
		return;
	void *want = reinterpret_cast<void *>(e.start);
	int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_FIXED_NOREPLACE
	flags |= MAP_FIXED_NOREPLACE;
#endif
	void *got = mmap(want, e.end - e.start, PROT_READ | PROT_WRITE, flags, -1, 0);
	if (got != MAP_FAILED && got != want)
		munmap(got, e.end - e.start);
}

// A library that stays is not loaded again: its objects keep their
// addresses from one run to the next, as the layer expects of firmware.
void resetFirmware(const Config &cfg)
{
	for (int i = 0; i < kLibraryCount; i++) {
		const char *symbol = kLibraries[i].symbol;
		bool wanted = std::find(cfg.without.begin(), cfg.without.end(), symbol) ==
		              cfg.without.end();
		if (!wanted && fw.handle[i]) {
			unloadKeepingAddressesReadable(fw.handle[i]);
			fw.handle[i] = fw.address[i] = nullptr;
			if (std::strcmp(symbol, FW_SYM_TIME_INFO) == 0)
				fw.timeBlock = nullptr;
		}
		if (!wanted || fw.handle[i])
			continue;
		std::string path = libraryPath(kLibraries[i].file);
		fw.handle[i] = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
		if (!fw.handle[i]) {
			std::fprintf(stderr, "simulated host: cannot load %s: %s\n", path.c_str(),
			             dlerror());
			continue;
		}
		fw.address[i] = dlsym(fw.handle[i], symbol);
	}
	if (auto *table = static_cast<FwOsdInfo *>(addressOf(FW_SYM_OSD_INFO)))
		std::memset(table, 0, sizeof(FwOsdInfo) * kOsdInfoEntries);
	fillTimeBlock(cfg);
	fillTapTable();
}

void firmwareSetRegionSize(int handle, int w, int h)
{
	auto *table = static_cast<FwOsdInfo *>(addressOf(FW_SYM_OSD_INFO));
	if (!table || handle < 0 || handle >= kOsdInfoEntries)
		return;
	table[handle].width = word(w);
	table[handle].height = word(h);
}

void firmwareSetCurrentDir(const std::string &absDir)
{
	fw.dirText.assign("/mnt/hd").append(absDir);
	fw.dir.path = fw.dirText.c_str();
}

} // namespace internal

void *firmwareSymbol(const char *name)
{
	return name ? addressOf(name) : nullptr;
}

FwTapTask *currentTapTask()
{
	auto *table = static_cast<FwTapTask *>(addressOf(FW_SYM_TAP_TASK));
	if (!table)
		return nullptr;
	dword slot = internal::kCurTapSlot;
	if (auto *index = static_cast<dword *>(addressOf(FW_SYM_CUR_TAP_TASK)))
		slot = *index;
	return slot < dword(internal::kTapTaskSlots) ? table + slot : nullptr;
}

} // namespace sim
