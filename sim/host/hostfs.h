// The file system under the simulated disk, in the shape of the POSIX calls
// the disk makes. The simulated receiver uses the machine's own (hostfs.cpp);
// the fuzzing host keeps its disk in memory (sim/fuzzhost/memfs.cpp), so
// that an input costs no system call. The disk's own rules (names, folders,
// results, failures on request) sit above this and are the same for both.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace sim::hostfs
{

// Every user of these calls is built with 64-bit offsets (and the struct
// stat that goes with them), or the two sides would disagree.
static_assert(sizeof(off_t) == 8, "define _FILE_OFFSET_BITS 64 before any header");

int stat(const std::string &path, struct stat *st);
int lstat(const std::string &path, struct stat *st);
// False when the file system cannot hold symbolic links, so that no name
// needs to be looked at for one.
bool hasLinks();
// The path with every link resolved, or "" when there is none such.
std::string realpath(const std::string &path);
int open(const std::string &path, int flags, mode_t mode = 0);
int close(int fd);
ssize_t read(int fd, void *buf, size_t n);
ssize_t write(int fd, const void *buf, size_t n);
ssize_t pread(int fd, void *buf, size_t n, off_t at);
ssize_t pwrite(int fd, const void *buf, size_t n, off_t at);
int ftruncate(int fd, off_t length);
off_t lseek(int fd, off_t pos, int whence);
int fstat(int fd, struct stat *st);
int unlink(const std::string &path);
int rmdir(const std::string &path);
int mkdir(const std::string &path, mode_t mode);
int rename(const std::string &from, const std::string &to);

} // namespace sim::hostfs
