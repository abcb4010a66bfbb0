// The receiver's disk: a host folder stands for "/", names are relative to
// the plug-in's current folder, and no name the plug-in passes reaches
// outside that folder.

// File sizes and positions in 64 bits on a 32-bit host too.
#define _FILE_OFFSET_BITS 64

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "hostfs.h"
#include "internal.h"

struct TapFile {
	int fd;
	std::string path;        // receiver path, for warnings
	bool closeTried = false; // the plug-in closed it, and the close failed
	// The file's bytes before the first write through this handle: a power
	// cut before the close loses what was written since.
	bool written = false;
	std::string before;
};

namespace sim
{

namespace
{

struct Disk {
	std::string root;       // host folder, no trailing '/'
	std::string cur = "/";  // receiver path, absolute, normalised
	bool checkLinks = true; // Config::checkLinks
	std::set<TapFile *> open;
	int calls[kFileOpCount] = {};
	int failCountdown[kFileOpCount] = {};
	long long freeBytes = -1; // room left on the disk; -1: as much as the host has
} disk;

// The bytes a file's data takes, for the room on the disk.
long long sizeOf(const std::string &host)
{
	struct stat st;
	return hostfs::stat(host, &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : 0;
}

long long sizeOf(int fd)
{
	struct stat st;
	return hostfs::fstat(fd, &st) == 0 ? (long long)st.st_size : 0;
}

// Counts the call (and cuts the power when it is the armed one); false when
// this call is the one that has to fail. Called before anything else of the
// operation, so that a power cut leaves no half-built state behind.
bool enter(FileOp op)
{
	internal::fileCallStarts();
	int i = int(op);
	disk.calls[i]++;
	if (disk.failCountdown[i] <= 0)
		return true;
	return --disk.failCountdown[i] != 0;
}

bool isDir(const std::string &host);

// The absolute, normalised receiver path of a name. Components "" and "."
// are dropped, ".." removes the one before it and stops at "/". As on any
// file system, ".." only steps back out of a folder that is there: a name
// like "Missing/.." is refused.
bool resolve(const char *name, std::string *abs)
{
	if (!name || !*name)
		return false;
	std::string &out = *abs; // "" for "/" until the end, else "/a/b"
	out.clear();
	auto add = [&out](std::string_view path) {
		while (!path.empty()) {
			size_t slash = path.find('/');
			std::string_view c = path.substr(0, slash);
			path = slash == std::string_view::npos ? std::string_view()
			                                       : path.substr(slash + 1);
			if (c == "..") {
				if (out.empty())
					continue;
				if (!isDir(disk.root + out))
					return false;
				out.resize(out.rfind('/'));
			} else if (!c.empty() && c != ".") {
				out += '/';
				out += c;
			}
		}
		return true;
	};
	if (name[0] != '/' && !add(disk.cur))
		return false;
	if (!add(name))
		return false;
	if (out.empty())
		out = "/";
	return true;
}

// A symbolic link on the disk must not lead out of it: every link on the way
// to a name has to resolve to a place under the root. A link that leads
// nowhere is refused too, since creating through it would make its target.
// The root is resolved only when a link is met: most names have none on
// their way, and resolving it is a system call per folder above it. A root
// that cannot be resolved has nothing under it that could be met.
bool contained(const std::string &abs)
{
	if (!disk.checkLinks)
		return true;
	return internal::containedUnder(disk.root, abs);
}

// Every name is built in buffers kept from call to call: the fuzzing host
// makes thousands of file calls a second, and each fresh string would be
// one more allocation.
bool hostOf(const char *name, std::string *host, std::string *abs = nullptr)
{
	static thread_local std::string own;
	std::string &a = abs ? *abs : own;
	if (disk.root.empty() || !resolve(name, &a) || !contained(a))
		return false;
	host->assign(disk.root);
	if (a != "/")
		host->append(a);
	return true;
}

bool isDir(const std::string &host)
{
	struct stat st;
	return hostfs::stat(host, &st) == 0 && S_ISDIR(st.st_mode);
}

// A file of 4 GiB or more has no length the host could report: it cannot be
// opened.
bool isFile(const std::string &host)
{
	struct stat st;
	return hostfs::stat(host, &st) == 0 && S_ISREG(st.st_mode) &&
	       uint64_t(st.st_size) <= 0xFFFFFFFFu;
}

const char *const kFileCallNames[kFileOpCount] = {
        "TAP_Hdd_Fopen",  "TAP_Hdd_Fclose",    "TAP_Hdd_Fread", "TAP_Hdd_Fwrite",
        "TAP_Hdd_Fseek",  "TAP_Hdd_Flen",      "TAP_Hdd_Exist", "TAP_Hdd_Delete",
        "TAP_Hdd_Create", "TAP_Hdd_ChangeDir", "TAP_Hdd_Rename"};

// A handle of no open file (closed, never opened) is refused, and reported:
// a receiver would follow it.
bool known(TapFile *file, FileOp op)
{
	if (file && disk.open.count(file))
		return true;
	char args[48];
	std::snprintf(args, sizeof args, "handle %p of no open file", static_cast<void *>(file));
	internal::warn(kFileCallNames[int(op)], args);
	return false;
}

std::string readAll(int fd)
{
	std::string out;
	char buf[65536];
	off_t at = 0;
	for (;;) {
		ssize_t n = hostfs::pread(fd, buf, sizeof buf, at);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			return out;
		out.append(buf, size_t(n));
		at += n;
	}
}

// Bytes of size * count, or 0 when that is nothing or more than a single
// transfer of the host can move.
size_t transferBytes(dword size, dword count)
{
	uint64_t total = uint64_t(size) * count;
	return total > 0x7FFFFFFFu ? 0 : size_t(total);
}

} // namespace

namespace internal
{

bool containedUnder(const std::string &root, const std::string &abs)
{
	if (!hostfs::hasLinks())
		return true;
	std::string top;
	for (size_t i = 1; i <= abs.size(); i++) {
		if (i < abs.size() && abs[i] != '/')
			continue;
		const std::string host = root + abs.substr(0, i);
		struct stat st;
		if (hostfs::lstat(host, &st) != 0)
			return true; // nothing there yet, so nothing that leads out
		if (!S_ISLNK(st.st_mode))
			continue;
		if (top.empty())
			top = hostfs::realpath(root);
		const std::string target = hostfs::realpath(host);
		if (top.empty() || target.empty())
			return false;
		if (target != top && target.compare(0, top.size() + 1, top + "/") != 0)
			return false;
	}
	return true;
}

void resetDisk(const Config &cfg)
{
	for (TapFile *f : disk.open) {
		hostfs::close(f->fd);
		delete f;
	}
	disk = Disk();
	disk.root = cfg.diskRoot;
	disk.checkLinks = cfg.checkLinks;
	while (disk.root.size() > 1 && disk.root.back() == '/')
		disk.root.pop_back();
	std::string start;
	disk.cur = resolve(cfg.startDir.c_str(), &start) ? start : "/";
}

void loseUnclosedWrites()
{
	for (TapFile *f : disk.open)
		if (f->written) {
			if (hostfs::ftruncate(f->fd, 0) == 0 && !f->before.empty() &&
			    hostfs::pwrite(f->fd, f->before.data(), f->before.size(), 0) < 0)
				std::perror("simulated host: power cut");
			f->written = false;
		}
}

std::vector<std::string> filesLeftOpen()
{
	std::vector<std::string> out;
	for (TapFile *f : disk.open)
		if (!f->closeTried)
			out.push_back(f->path);
	return out;
}

} // namespace internal

namespace host
{

TapFile *hddFopen(const char *name)
{
	if (!enter(FileOp::Open))
		return nullptr;
	static thread_local std::string host, abs;
	if (!hostOf(name, &host, &abs) || !isFile(host))
		return nullptr;
	int fd = hostfs::open(host, O_RDWR | O_CLOEXEC);
	if (fd < 0)
		fd = hostfs::open(host, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	TapFile *f = new TapFile;
	f->fd = fd;
	f->path = abs;
	disk.open.insert(f);
	return f;
}

void hddFclose(TapFile *file)
{
	if (!enter(FileOp::Close)) {
		if (file && disk.open.count(file))
			file->closeTried = true;
		return;
	}
	if (!known(file, FileOp::Close))
		return;
	hostfs::close(file->fd);
	disk.open.erase(file);
	delete file;
}

dword hddFread(void *buf, dword size, dword count, TapFile *file)
{
	if (!enter(FileOp::Read) || !known(file, FileOp::Read) || !buf)
		return 0;
	size_t want = transferBytes(size, count);
	size_t got = 0;
	while (got < want) {
		ssize_t n = hostfs::read(file->fd, static_cast<char *>(buf) + got, want - got);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		got += size_t(n);
	}
	return want ? dword(got / size) : 0;
}

dword hddFwrite(const void *buf, dword size, dword count, TapFile *file)
{
	if (!enter(FileOp::Write) || !known(file, FileOp::Write) || !buf)
		return 0;
	if (!file->written) {
		file->before = readAll(file->fd);
		file->written = true;
	}
	size_t want = transferBytes(size, count);
	size_t done = 0;
	// On a full disk the write stops where the room ends.
	long long sizeBefore = 0;
	size_t room = want;
	if (disk.freeBytes >= 0) {
		sizeBefore = sizeOf(file->fd);
		long long at = hostfs::lseek(file->fd, 0, SEEK_CUR);
		long long inside = at < sizeBefore ? sizeBefore - at : 0;
		if ((long long)want > inside + disk.freeBytes)
			room = size_t(inside + disk.freeBytes);
	}
	while (done < room) {
		ssize_t n =
		        hostfs::write(file->fd, static_cast<const char *>(buf) + done, room - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		done += size_t(n);
	}
	if (disk.freeBytes >= 0) {
		long long grown = sizeOf(file->fd) - sizeBefore;
		disk.freeBytes = grown > disk.freeBytes ? 0 : disk.freeBytes - grown;
	}
	return want ? dword(done / size) : 0;
}

// A refused seek (unknown origin, a position before the start) leaves the
// position where it was. The interface gives a seek no result, so the host
// returns 0 whatever happened: a caller that needs to know has to look.
dword hddFseek(TapFile *file, long pos, long origin)
{
	if (!enter(FileOp::Seek) || !known(file, FileOp::Seek))
		return 0;
	int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
	if (whence >= 0)
		hostfs::lseek(file->fd, off_t(pos), whence);
	return 0;
}

dword hddFlen(TapFile *file)
{
	if (!enter(FileOp::Len) || !known(file, FileOp::Len))
		return 0;
	struct stat st;
	if (hostfs::fstat(file->fd, &st) != 0)
		return 0;
	return dword(st.st_size);
}

int hddExist(const char *name)
{
	if (!enter(FileOp::Exist))
		return 0;
	static thread_local std::string host;
	struct stat st;
	if (!hostOf(name, &host))
		return 0;
	return hostfs::stat(host, &st) == 0 ? 1 : 0;
}

// Like Create, Delete gives no result in the interface: 0 whatever happened.
int hddDelete(const char *name)
{
	if (!enter(FileOp::Delete))
		return 0;
	static thread_local std::string host, abs;
	if (!hostOf(name, &host, &abs) || abs == "/")
		return 0;
	if (isDir(host)) {
		hostfs::rmdir(host);
	} else {
		long long size = sizeOf(host);
		if (hostfs::unlink(host) == 0 && disk.freeBytes >= 0)
			disk.freeBytes += size;
	}
	return 0;
}

// ATTR_NORMAL makes an empty file (an existing file is emptied), ATTR_FOLDER
// a folder (an existing one is fine). The interface gives no result, so the
// host returns 0 whatever happened: the caller has to look.
int hddCreate(const char *name, byte attr)
{
	if (!enter(FileOp::Create))
		return 0;
	static thread_local std::string host, abs;
	if (!hostOf(name, &host, &abs) || abs == "/")
		return 0;
	if (attr == ATTR_FOLDER) {
		hostfs::mkdir(host, 0755);
		return 0;
	}
	if (attr != ATTR_NORMAL || isDir(host))
		return 0;
	if (disk.freeBytes >= 0)
		disk.freeBytes += sizeOf(host);
	int fd = hostfs::open(host, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd >= 0)
		hostfs::close(fd);
	return 0;
}

int hddChangeDir(const char *dir)
{
	bool nonZero = config().chdirSuccessNonZero;
	int ok = nonZero ? 1 : 0, failed = nonZero ? 0 : -1;
	if (!enter(FileOp::ChangeDir))
		return failed;
	static thread_local std::string host, abs;
	if (!hostOf(dir, &host, &abs) || !isDir(host))
		return failed;
	disk.cur = abs;
	internal::firmwareSetCurrentDir(abs);
	return ok;
}

int hddRename(const char *oldName, const char *newName)
{
	if (!enter(FileOp::Rename))
		return 0;
	static thread_local std::string from, to, fromAbs, toAbs;
	if (!hostOf(oldName, &from, &fromAbs) || !hostOf(newName, &to, &toAbs) || fromAbs == "/" ||
	    toAbs == "/")
		return 0;
	struct stat st;
	if (hostfs::stat(from, &st) != 0)
		return 0;
	return hostfs::rename(from, to) == 0 ? 1 : 0;
}

} // namespace host

std::string hostPath(const std::string &receiverPath)
{
	std::string host;
	return hostOf(receiverPath.c_str(), &host) ? host : std::string();
}

std::string currentDir()
{
	return disk.cur;
}

void failFileOp(FileOp op, int nth)
{
	int i = int(op);
	if (i >= 0 && i < kFileOpCount)
		disk.failCountdown[i] = nth > 0 ? nth : 0;
}

int fileOpCalls(FileOp op)
{
	int i = int(op);
	return i >= 0 && i < kFileOpCount ? disk.calls[i] : 0;
}

int openFiles()
{
	return int(disk.open.size());
}

void setDiskFree(long long bytes)
{
	disk.freeBytes = bytes < 0 ? -1 : bytes;
}

long long diskFree()
{
	return disk.freeBytes;
}

} // namespace sim
