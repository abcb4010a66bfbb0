// Files of 2 GiB and more on a 32-bit host too, as disk.cpp has them.
#define _FILE_OFFSET_BITS 64
#include "hostfs.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace sim::hostfs
{

int stat(const std::string &path, struct stat *st)
{
	return ::stat(path.c_str(), st);
}

int lstat(const std::string &path, struct stat *st)
{
	return ::lstat(path.c_str(), st);
}

bool hasLinks()
{
	// The machine's file system can hold links, so contained() goes on to look for them along a
	// name.
	return true;
}

std::string realpath(const std::string &path)
{
	// Given no buffer, realpath allocates the result itself, hence the free below. A link that
	// leads nowhere gives null, which becomes the empty string that contained() refuses.
	char *real = ::realpath(path.c_str(), nullptr);
	if (!real)
		return std::string();
	std::string out = real;
	std::free(real);
	return out;
}

int open(const std::string &path, int flags, mode_t mode)
{
	return ::open(path.c_str(), flags, mode);
}

int close(int fd)
{
	// Without the leading :: this would call itself without end.
	return ::close(fd);
}

ssize_t read(int fd, void *buf, size_t n)
{
	return ::read(fd, buf, n);
}

ssize_t write(int fd, const void *buf, size_t n)
{
	return ::write(fd, buf, n);
}

// Reads at a given offset and leaves the file position alone, so readAll() can save the old bytes
// without moving the plug-in's place.
ssize_t pread(int fd, void *buf, size_t n, off_t at)
{
	return ::pread(fd, buf, n, at);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t at)
{
	return ::pwrite(fd, buf, n, at);
}

int ftruncate(int fd, off_t length)
{
	return ::ftruncate(fd, length);
}

off_t lseek(int fd, off_t pos, int whence)
{
	return ::lseek(fd, pos, whence);
}

int fstat(int fd, struct stat *st)
{
	return ::fstat(fd, st);
}

int unlink(const std::string &path)
{
	return ::unlink(path.c_str());
}

// Removes empty folders only, so hddDelete() leaves a folder that still holds something.
int rmdir(const std::string &path)
{
	return ::rmdir(path.c_str());
}

int mkdir(const std::string &path, mode_t mode)
{
	return ::mkdir(path.c_str(), mode);
}

int rename(const std::string &from, const std::string &to)
{
	return std::rename(from.c_str(), to.c_str());
}

} // namespace sim::hostfs
