// The web page's dynamic loader. In a browser the plug-in, the firmware
// objects and the host's optional operations are linked into the page's one
// module; dlopen and dlsym find them here by the names the receiver's
// firmware and the native simulator's libraries give them, with the same
// scopes: a library opened with global scope answers for the program
// (dlopen(NULL)), the plug-in only for its own handle.
#include <cstring>
#include <dlfcn.h>
#include <link.h>

#include "firmware.h"
#include "tapheader.h"

extern "C" {
extern byte *_timeInfo;
extern FwTapTask _tapTask[];
extern dword _curTapTask;
extern FwOsdInfo _osdInfo[];
extern int (*TAP_Hdd_Rename)(const char *oldName, const char *newName);
}
void Appl_ConvertToValidUTF8Str(unsigned char *text, int flags);

namespace
{

struct Symbol {
	const char *name;
	void *address;
};

struct Library {
	const char *file; // as the native simulator names it; null: the plug-in
	Symbol symbols[6];
	bool open, global;
};

void *data(const void *p)
{
	return const_cast<void *>(p);
}

Library libraries[] = {
        {"libfw_timeinfo.so", {{FW_SYM_TIME_INFO, &_timeInfo}}, false, false},
        {"libfw_taptask.so", {{FW_SYM_TAP_TASK, _tapTask}}, false, false},
        {"libfw_curtaptask.so", {{FW_SYM_CUR_TAP_TASK, &_curTapTask}}, false, false},
        {"libfw_osdinfo.so", {{FW_SYM_OSD_INFO, _osdInfo}}, false, false},
        {"libfw_convertutf8.so",
         {{FW_SYM_CONVERT_UTF8, reinterpret_cast<void *>(&Appl_ConvertToValidUTF8Str)}},
         false,
         false},
        {"libhost_rename.so", {{"TAP_Hdd_Rename", &TAP_Hdd_Rename}}, false, false},
        {nullptr,
         {{"__TAP_Init_", reinterpret_cast<void *>(&__TAP_Init_)},
          {"__tap_Header__", data(__tap_Header__)},
          {"__tap_program_name__", data(__tap_program_name__)},
          {"__tap_description__", data(__tap_description__)},
          {"__tap_author_name__", data(__tap_author_name__)},
          {"__tap_etc_str__", data(__tap_etc_str__)}},
         false,
         false},
};
constexpr int kLibraryCount = int(sizeof libraries / sizeof libraries[0]);

// The program itself: what libraries opened with global scope define.
int programHandle;

const char *baseName(const char *path)
{
	const char *slash = std::strrchr(path, '/');
	return slash ? slash + 1 : path;
}

void *find(const Library &lib, const char *name)
{
	for (const Symbol &s : lib.symbols)
		if (s.name && std::strcmp(s.name, name) == 0)
			return s.address;
	return nullptr;
}

} // namespace

extern "C" {

// The C library's dlerror() reports what this sets.
void __dl_seterr(const char *format, ...);

// Any file that is not one of the simulator's libraries is the plug-in, the
// one the page was linked with.
void *dlopen(const char *file, int mode)
{
	if (!file)
		return &programHandle;
	Library *lib = &libraries[kLibraryCount - 1];
	for (Library &l : libraries)
		if (l.file && std::strcmp(l.file, baseName(file)) == 0)
			lib = &l;
	lib->open = true;
	lib->global = lib->file && (mode & RTLD_GLOBAL);
	return lib;
}

void *dlsym(void *handle, const char *name)
{
	void *address = nullptr;
	if (handle == &programHandle) {
		for (const Library &l : libraries)
			if (l.open && l.global && (address = find(l, name)))
				break;
	} else if (handle) {
		address = find(*static_cast<Library *>(handle), name);
	}
	if (!address)
		__dl_seterr("symbol not found: %s", name);
	return address;
}

int dlclose(void *handle)
{
	if (handle && handle != &programHandle)
		static_cast<Library *>(handle)->open = false;
	return 0;
}

// Nothing here is mapped from a file: no link map to give.
int dlinfo(void *, int, void *)
{
	__dl_seterr("no link map");
	return -1;
}

int dl_iterate_phdr(int (*)(struct dl_phdr_info *, size_t, void *), void *)
{
	return 0;
}
}
