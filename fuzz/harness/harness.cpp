#include "harness.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "chronavel.h"
#include "wyvex.h"

namespace fs = std::filesystem;

namespace fuzz
{

namespace
{

// One file or folder of the disk as every input starts with it.
struct Entry {
	std::string rel;  // below the disk root
	std::string host; // its host path
	bool dir = false;
	off_t size = 0;
	struct timespec mtime = {};
	std::set<std::string, std::less<>> children; // names inside a folder
};

struct Harness {
	fs::path base;               // temporary folder of this process
	fs::path root;               // the receiver's "/"
	fs::path pristine;           // a copy of the disk as every input starts
	std::vector<Entry> manifest; // folders before what they hold
	sim::Config base_cfg;
	long allocBase = 0;
	int opBase = 0;
	Control armed;
} st;

bool sameTime(const struct timespec &a, const struct timespec &b)
{
	return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void describe(Entry &e)
{
	struct stat sb;
	if (stat(e.host.c_str(), &sb) != 0)
		die("cannot stat %s", e.host.c_str());
	e.dir = S_ISDIR(sb.st_mode);
	e.size = sb.st_size;
	e.mtime = sb.st_mtim;
}

void record()
{
	st.manifest.clear();
	Entry top;
	top.host = st.root.string();
	st.manifest.push_back(top);
	for (auto &d : fs::recursive_directory_iterator(st.root)) {
		Entry e;
		e.host = d.path().string();
		e.rel = e.host.substr(st.root.string().size() + 1);
		st.manifest.push_back(e);
	}
	for (Entry &e : st.manifest) {
		describe(e);
		if (e.dir)
			for (auto &d : fs::directory_iterator(e.host))
				e.children.insert(d.path().filename().string());
	}
}

// Puts back every file and folder an input changed, made or removed. This
// runs for every input, so the usual case (nothing changed but the log)
// costs a stat per entry and no allocation.
void restoreDisk()
{
	std::error_code ec;
	for (Entry &e : st.manifest) {
		if (!e.dir)
			continue;
		DIR *dir = opendir(e.host.c_str());
		if (!dir) {
			fs::create_directories(e.host, ec);
			continue;
		}
		std::vector<std::string> extra;
		while (struct dirent *d = readdir(dir)) {
			std::string_view name = d->d_name;
			if (name == "." || name == "..")
				continue;
			if (e.children.find(name) == e.children.end())
				extra.emplace_back(e.host + "/" + d->d_name);
		}
		closedir(dir);
		for (auto &p : extra)
			fs::remove_all(p, ec);
	}
	for (Entry &e : st.manifest) {
		struct stat sb;
		bool there = stat(e.host.c_str(), &sb) == 0;
		if (e.dir) {
			if (!there || !S_ISDIR(sb.st_mode)) {
				fs::remove_all(e.host, ec);
				fs::create_directories(e.host, ec);
			}
			continue;
		}
		if (there && S_ISREG(sb.st_mode) && sb.st_size == e.size &&
		    sameTime(sb.st_mtim, e.mtime))
			continue;
		fs::remove_all(e.host, ec);
		fs::copy_file(st.pristine / e.rel, e.host, ec);
		if (ec)
			die("restoring %s: %s", e.rel.c_str(), ec.message().c_str());
		describe(e);
	}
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
	const void *inside[] = {
	        &INIBuffer,  TAPDirStack,  &TAPDirStackDepth, &State,      &currentMode,
	        Menu,        puffer,       &KnownSystemType,  &RemoteType, &OSDRgn,
	        &MessageBox, &LangStrings, &OSDMenuFont_20B,  setMonth};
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

} // namespace

std::string quoted(const std::string &bytes)
{
	std::string out = "\"";
	for (unsigned char ch : bytes) {
		char esc[8];
		if (ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\')
			out += char(ch);
		else {
			std::snprintf(esc, sizeof esc, "\\x%02x", ch);
			out += esc;
		}
	}
	return out + "\"";
}

void failedCheck(const char *file, int line, const char *condition)
{
	std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, condition);
}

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
	st.base_cfg = cfg;
}

void fresh(const sim::Config *cfg)
{
	snapshotRestore();
	restoreDisk();
	if (cfg)
		sim::fuzzConfigure(*cfg);
	else
		sim::fuzzReset();
	st.armed = Control();
}

const sim::Config &baseConfig()
{
	return st.base_cfg;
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
	return c.faultOp >= 0 && sim::fileOpCalls(sim::FileOp(c.faultOp)) - st.opBase >= c.faultNth;
}

void checkClean(const char *where, const std::string &startDir)
{
	sim::MemStats m = sim::mem();
	if (m.liveBlocks != 0)
		die("%s: %ld host blocks (%ld bytes) still held", where, m.liveBlocks, m.liveBytes);
	if (m.badFrees != 0)
		die("%s: %ld frees of blocks the host did not hand out", where, m.badFrees);
	// A close or a change of folder the host refused cannot be undone by
	// the caller: those leave the file open or the folder where it was.
	bool hit = faultHit();
	if (sim::openFiles() != 0 && !(hit && st.armed.faultOp == int(sim::FileOp::Close)))
		die("%s: %d files still open", where, sim::openFiles());
	if (TAPDirStackDepth != -1)
		die("%s: directory stack depth %d", where, (int)TAPDirStackDepth);
	if (hit && st.armed.faultOp == int(sim::FileOp::ChangeDir))
		return;
	if (sim::currentDir() != startDir)
		die("%s: current folder %s, started in %s", where, sim::currentDir().c_str(),
		    startDir.c_str());
}

} // namespace fuzz
