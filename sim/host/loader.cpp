// The loader: opens a plug-in file the way the firmware does, checks its
// header records, hands it the entry record and then delivers events through
// the running TAP's slot in the TAP table.
#include <dlfcn.h>
#include <elf.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "hostfile.h"
#include "internal.h"
#include "sim.h"

namespace sim
{
namespace
{

constexpr char kMagic[] = "TFAPMIPS";

#if defined(__x86_64__)
constexpr unsigned kHostMachine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned kHostMachine = EM_386;
#elif defined(__aarch64__)
constexpr unsigned kHostMachine = EM_AARCH64;
#elif defined(__mips__)
constexpr unsigned kHostMachine = EM_MIPS;
#elif defined(__EMSCRIPTEN__)
// A web page opens no plug-in file: checkFile takes any name there.
constexpr unsigned kHostMachine = EM_NONE;
#else
#error "tapsim needs the ELF machine number of this processor"
#endif
constexpr unsigned char kHostClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kHostData =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

std::string machineName(unsigned machine, unsigned char elfClass, unsigned char data)
{
	std::string bits = elfClass == ELFCLASS64 ? "64-bit" : "32-bit";
	switch (machine) {
	case EM_X86_64:
		return "x86-64";
	case EM_386:
		return "32-bit x86";
	case EM_AARCH64:
		return "64-bit ARM";
	case EM_ARM:
		return "32-bit ARM";
	case EM_MIPS:
		return bits + " MIPS " +
		       (data == ELFDATA2LSB ? "little-endian (mipsel)" : "big-endian");
	default:
		return bits + " ELF machine " + std::to_string(machine);
	}
}
constexpr uint32_t kHeaderValue = 16;

struct Plugin {
	void *handle = nullptr;
	TapEntryRecord entry = {nullptr, nullptr};
	// The handler the firmware would call when there is no TAP table to
	// hold it ("_tapTask" left out).
	TapEventHandlerFn privateSlot = nullptr;
	bool mainCalled = false;
	bool resident = false;
};

Plugin plugin;

std::string text(const char *record, size_t size)
{
	return record ? std::string(record, strnlen(record, size)) : std::string();
}

std::string quoted(const char *bytes, size_t n)
{
	std::string s = "\"";
	for (size_t i = 0; i < n; i++) {
		unsigned char c = (unsigned char)bytes[i];
		if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
			s += char(c);
		} else {
			char esc[8];
			std::snprintf(esc, sizeof esc, "\\x%02X", c);
			s += esc;
		}
	}
	return s + "\"";
}

// A file the dynamic loader would reject, or run as something else, is
// named as what it is rather than by the loader's own wording alone.
bool checkFile(const std::string &path, std::string *why)
{
#ifdef __EMSCRIPTEN__
	// A web page's plug-in is linked into the page's module, and its loader
	// (web/host/dl.cpp) takes any other name for it: there is no file.
	return true;
#endif
	std::string head;
	HostFile got = readHostFile(path, &head, why, 0, 20);
	if (got != HostFile::Read) {
		*why = got == HostFile::NotAFile ? "not a regular file" : "cannot open: " + *why;
		return false;
	}
	unsigned char ident[20] = {};
	std::memcpy(ident, head.data(), head.size());
	if (head.size() < sizeof ident || std::memcmp(ident, "\177ELF", 4) != 0) {
		*why = "not an ELF shared object";
		return false;
	}
	// e_type, in the file's own byte order: 3 is a shared object.
	unsigned type = ident[5] == 2 ? (ident[16] << 8 | ident[17]) : (ident[17] << 8 | ident[16]);
	if (type != 3) {
		*why = "an ELF file but not a shared object";
		return false;
	}
	// A plug-in built for another processor (the receiver's, say) cannot be
	// loaded here; say which build and which tapsim it is for.
	unsigned machine =
	        ident[5] == 2 ? (ident[18] << 8 | ident[19]) : (ident[19] << 8 | ident[18]);
	if (machine != kHostMachine || ident[4] != kHostClass) {
		*why = std::string("built for ") + machineName(machine, ident[4], ident[5]) +
		       ", but this tapsim runs plug-ins for " +
		       machineName(kHostMachine, kHostClass, kHostData) +
		       (machine == EM_MIPS
		                ? ": this is the receiver build's file; run the simulator "
		                  "build's (configured without the receiver toolchain file), "
		                  "or this file in the mipsel tapsim under qemu-mipsel (ctest "
		                  "in the receiver build does)"
		                : "");
		return false;
	}
	return true;
}

bool checkHeader(void *handle, std::string *why)
{
	const unsigned char *h = (const unsigned char *)dlsym(handle, "__tap_Header__");
	if (!h) {
		*why = "no header record __tap_Header__";
		return false;
	}
	if (std::memcmp(h, kMagic, 8) != 0) {
		*why = "wrong header magic " + quoted((const char *)h, 8) + ", expected \"" +
		       kMagic + "\"";
		return false;
	}
	uint32_t value = h[8] | h[9] << 8 | h[10] << 16 | uint32_t(h[11]) << 24;
	if (value != kHeaderValue) {
		*why = "wrong header value " + std::to_string(value) + ", expected " +
		       std::to_string(kHeaderValue);
		return false;
	}
	return true;
}

void readInfo(void *handle, PluginInfo *info)
{
	info->name = text((const char *)dlsym(handle, "__tap_program_name__"), 64);
	info->description = text((const char *)dlsym(handle, "__tap_description__"), 128);
	info->author = text((const char *)dlsym(handle, "__tap_author_name__"), 64);
	info->etc = text((const char *)dlsym(handle, "__tap_etc_str__"), 64);
}

bool fail(const std::string &path, const std::string &why, std::string *error)
{
	if (error)
		*error = path + ": " + why;
	return false;
}

TapEventHandlerFn *slot()
{
	FwTapTask *task = currentTapTask();
	return task ? &task->eventHandler : &plugin.privateSlot;
}

} // namespace

bool loadPlugin(const std::string &path, PluginInfo *info, std::string *error)
{
	unloadPlugin();
	std::string why;
	if (!checkFile(path, &why))
		return fail(path, why, error);
	dlerror();
	// A bare file name is a file in the current folder, as on the command
	// line, not a library for the dynamic loader to search for.
	std::string file = path.find('/') == std::string::npos ? "./" + path : path;
	void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!handle) {
		const char *msg = dlerror();
		return fail(path, std::string("cannot load: ") + (msg ? msg : "unknown error"),
		            error);
	}
	typedef int (*InitFn)(TapEntryRecord *);
	InitFn init = (InitFn)dlsym(handle, "__TAP_Init_");
	if (!init)
		why = "no entry point __TAP_Init_";
	if (!checkHeader(handle, &why) || !init) {
		dlclose(handle);
		return fail(path, why, error);
	}
	TapEntryRecord entry = {nullptr, nullptr};
	init(&entry);
	if (!entry.main || !entry.eventHandler) {
		dlclose(handle);
		return fail(path, "__TAP_Init_ did not hand over TAP_Main and TAP_EventHandler",
		            error);
	}
	PluginInfo local;
	readInfo(handle, info ? info : &local);
	plugin.handle = handle;
	plugin.entry = entry;
	plugin.privateSlot = entry.eventHandler;
	*slot() = entry.eventHandler;
	return true;
}

int callMain()
{
	if (!plugin.handle || plugin.mainCalled)
		return 0;
	plugin.mainCalled = true;
	int r = plugin.entry.main();
	plugin.resident = r != 0;
	return r;
}

// The firmware talks only to a TAP whose TAP_Main kept it resident and that
// has not ended itself; each event goes to whatever the slot holds now, so a
// hook the plug-in put there sees it first.
uint32_t sendEvent(uint16_t event, uint32_t param1, uint32_t param2)
{
	if (!plugin.handle || !plugin.resident || exited())
		return param1;
	TapEventHandlerFn handler = *slot();
	if (!handler)
		return param1;
	internal::eventCount++;
	return handler(event, param1, param2);
}

uint32_t sendKey(uint32_t key)
{
	return sendEvent(EVT_KEY, key);
}

void idle(int ticks)
{
	for (int i = 0; i < ticks; i++)
		sendEvent(EVT_IDLE, 0);
}

bool exited()
{
	return internal::exitedFlag;
}

int exitCalls()
{
	return internal::exitCalls;
}

void *pluginSymbol(const char *name)
{
	return plugin.handle && name ? dlsym(plugin.handle, name) : nullptr;
}

void unloadPlugin()
{
	if (!plugin.handle)
		return;
	// Nothing of the plug-in may stay callable once its code is gone.
	FwTapTask *task = currentTapTask();
	if (task)
		task->eventHandler = nullptr;
	dlclose(plugin.handle);
	plugin = Plugin();
}

} // namespace sim
