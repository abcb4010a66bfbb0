// The simulator's own reads of host files (see hostfile.h).
#define _FILE_OFFSET_BITS 64
#include "hostfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostfs.h"
#include "internal.h"

namespace sim
{

namespace
{

// Regular files are the caller's to rule out, as the last line would misname them. Each text
// continues a sentence that starts with the path.
const char *kindOf(mode_t mode)
{
	if (S_ISDIR(mode))
		return "is a folder";
	if (S_ISFIFO(mode))
		return "is a FIFO, not a file";
	if (S_ISSOCK(mode))
		return "is a socket, not a file";
	if (S_ISCHR(mode) || S_ISBLK(mode))
		return "is a device, not a file";
	return "is not a regular file";
}

} // namespace

// Returns a descriptor the caller must close, or -1 with the reason in *why. *result is set on
// every path, *why only on failure.
int openHostFile(const std::string &path, HostFile *result, std::string *why)
{
	// Without O_NONBLOCK the open of a FIFO waits for a writer; the look at
	// what was opened comes after, so nothing put in the file's place in
	// between can make it wait either.
	int fd = hostfs::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0) {
		// Copied at once, since later library calls may change errno. ENOTDIR counts as missing
		// too: for "a.txt/b" with a.txt a plain file, nothing can exist there.
		int e = errno;
		*result = e == ENOENT || e == ENOTDIR ? HostFile::Missing : HostFile::Failed;
		*why = std::strerror(e);
		return -1;
	}
	struct stat st;
	if (hostfs::fstat(fd, &st) != 0) {
		*result = HostFile::Failed;
		*why = std::strerror(errno);
		hostfs::close(fd);
		return -1;
	}
	// A folder opens without error for reading, so it is caught here and not by the open.
	if (!S_ISREG(st.st_mode)) {
		*result = HostFile::NotAFile;
		*why = kindOf(st.st_mode);
		hostfs::close(fd);
		return -1;
	}
	int flags = fcntl(fd, F_GETFL);
	if (flags >= 0)
		fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
	*result = HostFile::Read;
	return fd;
}

// Reads at most max bytes starting at offset from. A start at or past the end gives Read with
// empty bytes. If the open fails, *bytes keeps its old contents; if a read fails, it is emptied.
HostFile readHostFile(const std::string &path, std::string *bytes, std::string *why, uint64_t from,
                      uint64_t max)
{
	HostFile result;
	int fd = openHostFile(path, &result, why);
	if (fd < 0)
		return result;
	bytes->clear();
	char buf[65536];
	uint64_t at = from;
	// One pread may return less than asked, so only 0 means the end. With max 100000 and a larger
	// file, full reads ask for 65536 bytes, then 34464.
	while (bytes->size() < max) {
		uint64_t want = max - bytes->size();
		ssize_t n = hostfs::pread(fd, buf, want < sizeof buf ? size_t(want) : sizeof buf,
		                          off_t(at));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			*why = std::strerror(errno);
			hostfs::close(fd);
			bytes->clear();
			return HostFile::Failed;
		}
		if (n == 0)
			break;
		bytes->append(buf, size_t(n));
		at += uint64_t(n);
	}
	hostfs::close(fd);
	return HostFile::Read;
}

int createHostFile(const std::string &path, std::string *why)
{
	// With O_NONBLOCK, opening a FIFO that has no reader fails instead of waiting for one.
	int fd = hostfs::open(
	        path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
	if (fd < 0) {
		*why = std::strerror(errno);
		return -1;
	}
	int flags = fcntl(fd, F_GETFL);
	if (flags >= 0)
		fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
	return fd;
}

// The old contents are gone once the file is opened, so a false result can leave it empty or
// partly written.
bool writeHostFile(const std::string &path, const std::string &bytes, std::string *why)
{
	int fd = createHostFile(path, why);
	if (fd < 0)
		return false;
	size_t at = 0;
	while (at < bytes.size()) {
		ssize_t n = hostfs::write(fd, bytes.data() + at, bytes.size() - at);
		if (n < 0 && errno == EINTR)
			continue;
		// Zero counts as failure, because retrying without progress could loop forever.
		if (n <= 0) {
			*why = n < 0 ? std::strerror(errno) : "nothing written";
			hostfs::close(fd);
			return false;
		}
		at += size_t(n);
	}
	// Some file systems report a failed write only at close, so its result decides success too.
	if (hostfs::close(fd) != 0) {
		*why = std::strerror(errno);
		return false;
	}
	return true;
}

// The path must begin with a slash, as it is joined to root without a separator.
HostFile readDiskFile(const std::string &root, const std::string &path, std::string *bytes,
                      std::string *why)
{
	if (!internal::containedUnder(root, path)) {
		*why = "is a link that leads out of the disk";
		return HostFile::NotAFile;
	}
	return readHostFile(root + path, bytes, why);
}

} // namespace sim
