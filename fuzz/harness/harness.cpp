#include "harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "chronavel.h"
#include "wyvex.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

struct Entry {
	bool dir = false;
	uintmax_t size = 0;
	fs::file_time_type mtime;
};

struct Harness {
	fs::path base;       // temporary folder of this process
	fs::path root;       // the receiver's "/"
	fs::path pristine;   // a copy of the disk as every input starts
	std::map<std::string, Entry> manifest;   // relative path -> entry
	long allocBase = 0;
	int opBase = 0;
	Control armed;
} st;

Entry entryOf(const fs::directory_entry &e)
{
	Entry out;
	out.dir = e.is_directory();
	if (!out.dir) {
		out.size = e.file_size();
		out.mtime = e.last_write_time();
	}
	return out;
}

// The path below the disk root (fs::relative resolves links on every call,
// too slow here).
std::string relativeOf(const fs::path &p)
{
	return p.string().substr(st.root.string().size() + 1);
}

void record()
{
	st.manifest.clear();
	for (auto &e : fs::recursive_directory_iterator(st.root))
		st.manifest[relativeOf(e.path())] = entryOf(e);
}

// Puts back every file and folder an input changed, made or removed.
void restoreDisk()
{
	std::vector<fs::path> extra;
	std::error_code ec;
	for (auto it = fs::recursive_directory_iterator(st.root, ec);
	     !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
		std::string rel = relativeOf(it->path());
		auto m = st.manifest.find(rel);
		if (m == st.manifest.end() || m->second.dir != it->is_directory()) {
			extra.push_back(it->path());
			if (it->is_directory())
				it.disable_recursion_pending();
		}
	}
	for (auto &p : extra)
		fs::remove_all(p, ec);
	for (auto &[rel, want] : st.manifest) {
		fs::path p = st.root / rel;
		if (want.dir) {
			if (!fs::is_directory(p, ec))
				fs::create_directories(p, ec);
			continue;
		}
		fs::directory_entry e(p, ec);
		if (!ec && e.is_regular_file(ec) && e.file_size(ec) == want.size &&
		    e.last_write_time(ec) == want.mtime)
			continue;
		fs::remove_all(p, ec);
		fs::copy_file(st.pristine / rel, p, ec);
		if (ec)
			die("restoring %s: %s", rel.c_str(), ec.message().c_str());
		want.mtime = fs::last_write_time(p, ec);
	}
	if (ec)
		die("restoring the disk: %s", ec.message().c_str());
}

void removeBase()
{
	std::error_code ec;
	if (!st.base.empty())
		fs::remove_all(st.base, ec);
}

// Globals of both the layer and the plug-in must lie in the restored span;
// the harness's and the simulator's must not.
void checkSpan()
{
	const void *inside[] = {&INIBuffer, TAPDirStack, &TAPDirStackDepth, &State, &currentMode,
				Menu, puffer, &KnownSystemType, &RemoteType, &OSDRgn,
				&MessageBox, &LangStrings, &OSDMenuFont_20B, setMonth};
	for (const void *p : inside)
		if (!snapshotHolds(p))
			die("global at %p is not between the snapshot sentinels: check the "
			    "link order of the fuzz targets",
			    p);
	const void *outside[] = {&TAP_MemAlloc, &st};
	for (const void *p : outside)
		if (snapshotHolds(p))
			die("harness global at %p is inside the snapshot span", p);
}

}   // namespace

void die(const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	std::fputs("fuzz check: ", stderr);
	std::vfprintf(stderr, format, ap);
	std::fputc('\n', stderr);
	va_end(ap);
	std::fflush(stderr);
	std::abort();
}

void setUp(const sim::Config &base, const std::function<void(const std::string &)> &prepare)
{
	const char *tmp = std::getenv("CHRONAVEL_FUZZ_TMP");
	if (!tmp || !*tmp)
		tmp = std::getenv("TMPDIR");
	std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/chronavel-fuzz-XXXXXX";
	if (!mkdtemp(tmpl.data()))
		die("cannot make %s", tmpl.c_str());
	st.base = tmpl;
	std::atexit(removeBase);
	st.root = st.base / "disk";
	st.pristine = st.base / "pristine";
	std::string error;
	if (!sim::makeDemoDisk(st.root.string(), &error))
		die("demo disk: %s", error.c_str());
	if (prepare)
		prepare(st.root.string());
	std::error_code ec;
	fs::copy(st.root, st.pristine, fs::copy_options::recursive, ec);
	if (ec)
		die("copying the disk: %s", ec.message().c_str());
	record();

	snapshotTake();
	checkSpan();
	sim::Config cfg = base;
	cfg.diskRoot = st.root.string();
	sim::reset(cfg);
	sim::fuzzKeep();
}

void fresh()
{
	snapshotRestore();
	restoreDisk();
	sim::fuzzReset();
	st.armed = Control();
}

std::string hostPath(const std::string &receiverPath)
{
	return (st.root / receiverPath.substr(receiverPath[0] == '/' ? 1 : 0)).string();
}

void put(const std::string &receiverPath, const std::string &bytes)
{
	std::ofstream out(hostPath(receiverPath), std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
	if (!out)
		die("cannot write %s", receiverPath.c_str());
}

std::optional<std::string> get(const std::string &receiverPath)
{
	std::ifstream in(hostPath(receiverPath), std::ios::binary);
	if (!in)
		return std::nullopt;
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

Control parseControl(const uint8_t *&data, size_t &size)
{
	Control c;
	if (size == 0 || data[0] != '!')
		return c;
	size_t end = 1;
	while (end < size && data[end] != '\n')
		end++;
	std::string line(reinterpret_cast<const char *>(data) + 1, end - 1);
	data += end < size ? end + 1 : end;
	size -= end < size ? end + 1 : end;
	std::istringstream words(line);
	std::string w;
	while (words >> w) {
		char letter = w[0];
		const char *rest = w.c_str() + 1;
		char *after = nullptr;
		long v = std::strtol(rest, &after, 10);
		if (after == rest)
			continue;
		if (letter == 'o' && *after == '.') {
			long n = std::strtol(after + 1, nullptr, 10);
			if (v >= 0 && v < sim::kFileOpCount && n > 0 && n < 100000) {
				c.faultOp = int(v);
				c.faultNth = n;
			}
			continue;
		}
		if (letter == 'a') {
			if (v > 0 && v < 100000)
				c.allocNth = v;
			continue;
		}
		c.words[letter] = v;
	}
	return c;
}

void arm(const Control &c)
{
	st.armed = c;
	st.allocBase = sim::mem().allocCalls;
	sim::failAlloc(int(c.allocNth));
	if (c.faultOp >= 0) {
		st.opBase = sim::fileOpCalls(sim::FileOp(c.faultOp));
		sim::failFileOp(sim::FileOp(c.faultOp), int(c.faultNth));
	}
}

void disarm()
{
	sim::failAlloc(0);
	if (st.armed.faultOp >= 0)
		sim::failFileOp(sim::FileOp(st.armed.faultOp), 0);
}

bool faultHit()
{
	const Control &c = st.armed;
	if (c.allocNth > 0 && sim::mem().allocCalls - st.allocBase >= c.allocNth)
		return true;
	return c.faultOp >= 0 &&
	       sim::fileOpCalls(sim::FileOp(c.faultOp)) - st.opBase >= c.faultNth;
}

void checkClean(const char *where, const std::string &startDir)
{
	sim::MemStats m = sim::mem();
	if (m.liveBlocks != 0)
		die("%s: %ld host blocks (%ld bytes) still held", where, m.liveBlocks, m.liveBytes);
	if (m.badFrees != 0)
		die("%s: %ld frees of blocks the host did not hand out", where, m.badFrees);
	if (sim::openFiles() != 0)
		die("%s: %d files still open", where, sim::openFiles());
	if (TAPDirStackDepth != -1)
		die("%s: directory stack depth %d", where, (int)TAPDirStackDepth);
	if (sim::currentDir() != startDir)
		die("%s: current folder %s, started in %s", where, sim::currentDir().c_str(),
		    startDir.c_str());
}

}   // namespace fuzz
