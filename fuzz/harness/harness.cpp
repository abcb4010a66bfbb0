/*
 * Drives the host side of a fuzz run. setUp builds the disk, takes the snapshot and records the
 * base configuration, so it must come before any fresh, which puts that state back. The Control
 * that parseControl returns goes to arm after fresh, since fresh clears st.armed. arm notes the
 * simulator's call counts in st, and faultHit compares later counts with them. disarm leaves
 * st.armed in place, so checkClean can still excuse what a refused close or change of folder left
 * behind.
 */
#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "chronavel.h"
#include "hostfs.h"
#include "memfs.h"
#include "wyvex_private.h"

namespace fs = std::filesystem;

namespace fuzz
{

namespace
{

// The receiver's "/" in the fuzzing host's memory disk.
const char kDiskRoot[] = "/chronavel-fuzz-disk";

// allocBase and opBase are the simulator's call counts at the last arm; opBase means something
// only while armed.faultOp is not -1.
struct Harness {
	sim::Config base_cfg;
	long allocBase = 0;
	int opBase = 0;
	Control armed;
} st;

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
	// A harness global inside the span would be overwritten by every snapshotRestore, st with its
	// base configuration included.
	const void *outside[] = {&TAP_MemAlloc, &st};
	for (const void *p : outside)
		if (snapshotHolds(p))
			die("harness global at %p is inside the snapshot span", p);
}

} // namespace

// Any mode but 1 and 2 reads Firmware. The buffers hold even five fields of 255, so no line is
// cut.
std::array<std::string, 3> ruleLines(const uint8_t f[11])
{
	const char *mode = f[0] == 1 ? "Europe" : f[0] == 2 ? "Manual" : "Firmware";
	char start[64], end[64];
	std::snprintf(start, sizeof start, "DSTStartRule=%d,%d,%d,%02d:%02d", f[1], f[2], f[3],
	              f[4], f[5]);
	std::snprintf(end, sizeof end, "DSTEndRule=%d,%d,%d,%02d:%02d", f[6], f[7], f[8], f[9],
	              f[10]);
	return {std::string("DefaultRule=") + mode, start, end};
}

std::string quoted(const std::string &bytes)
{
	std::string out = "\"";
	// Unsigned, so that a byte such as 0xFF prints as \xff; a signed char would be extended to
	// ffffffff. Quotes and backslashes become \x22 and \x5c.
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

// The demo disk is laid out on the machine's disk once, copied into the
// memory disk and removed again.
void setUp(const sim::Config &base, const std::function<void(const std::string &)> &prepare)
{
	// A variable that is set but empty counts as unset; /tmp is the last resort.
	const char *tmp = std::getenv("CHRONAVEL_FUZZ_TMP");
	if (!tmp || !*tmp)
		tmp = std::getenv("TMPDIR");
	std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/chronavel-fuzz-XXXXXX";
	if (!mkdtemp(tmpl.data()))
		die("cannot make %s", tmpl.c_str());
	const fs::path layout = fs::path(tmpl) / "disk";
	std::string error;
	bool made = sim::makeDemoDisk(layout.string(), &error);
	if (made && prepare)
		prepare(layout.string());
	if (made)
		made = sim::memfs::import(layout.string(), kDiskRoot, &error);
	std::error_code ec;
	// The temporary folder goes before the outcome is judged, because die aborts and would leave
	// it behind.
	fs::remove_all(tmpl, ec);
	if (!made)
		die("demo disk: %s", error.c_str());
	sim::memfs::keep();

	// Must precede checkSpan, whose snapshotHolds compares with the bounds set here, and
	// sim::reset, so that the image is taken before the simulator is configured.
	snapshotTake();
	checkSpan();
	sim::Config cfg = base;
	cfg.diskRoot = kDiskRoot;
	sim::reset(cfg);
	sim::fuzzKeep();
	st.base_cfg = cfg;
}

void fresh(const sim::Config *cfg)
{
	snapshotRestore();
	sim::memfs::restore();
	if (cfg)
		sim::fuzzConfigure(*cfg);
	else
		sim::fuzzReset();
	// With a default Control, faultHit answers false until the next arm.
	st.armed = Control();
}

const sim::Config &baseConfig()
{
	return st.base_cfg;
}

std::string hostPath(const std::string &receiverPath)
{
	return std::string(kDiskRoot) + (receiverPath[0] == '/' ? "" : "/") + receiverPath;
}

void put(const std::string &receiverPath, const std::string &bytes)
{
	int fd = sim::hostfs::open(hostPath(receiverPath), O_WRONLY | O_CREAT | O_TRUNC);
	bool ok = fd >= 0 &&
	          sim::hostfs::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
	// The order matters: close is skipped when the open failed, but still runs after a short
	// write, so the descriptor is not leaked.
	if (fd < 0 || sim::hostfs::close(fd) != 0 || !ok)
		die("cannot write %s", receiverPath.c_str());
}

// No value means no regular file there, or one that does not open; an empty file gives an empty
// string. A short read ends the run.
std::optional<std::string> get(const std::string &receiverPath)
{
	struct stat sb;
	const std::string path = hostPath(receiverPath);
	if (sim::hostfs::stat(path, &sb) != 0 || !S_ISREG(sb.st_mode))
		return std::nullopt;
	int fd = sim::hostfs::open(path, O_RDONLY);
	if (fd < 0)
		return std::nullopt;
	std::string out(size_t(sb.st_size), '\0');
	ssize_t n = sim::hostfs::read(fd, out.data(), out.size());
	sim::hostfs::close(fd);
	if (n != ssize_t(out.size()))
		die("cannot read %s", receiverPath.c_str());
	return out;
}

void remove(const std::string &receiverPath)
{
	sim::hostfs::unlink(hostPath(receiverPath));
}

void makeFolder(const std::string &receiverPath)
{
	if (sim::hostfs::mkdir(hostPath(receiverPath), 0755) != 0)
		die("cannot make %s", receiverPath.c_str());
}

// Moves data and size past the line: "!a3 p1", a line feed and "XYZ" give allocNth 3, words['p'] 1
// and the three bytes XYZ. Without a line feed the whole input is the control line and size
// becomes 0.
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
		// A fault word out of range is dropped, leaving that fault unset; an o without a dot after
		// its number lands in words like any other letter.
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
	// Without an allocation fault allocNth is 0, the value disarm passes too.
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

// The Nth call counts from arm: with allocBase 10 and allocNth 3, the fault has happened once
// allocCalls reaches 13.
bool faultHit()
{
	const Control &c = st.armed;
	if (c.allocNth > 0 && sim::mem().allocCalls - st.allocBase >= c.allocNth)
		return true;
	return c.faultOp >= 0 && sim::fileOpCalls(sim::FileOp(c.faultOp)) - st.opBase >= c.faultNth;
}

void checkClean(const char *where, const std::string &startDir)
{
	// Blocks still held and bad frees end the run whichever fault was armed.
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
