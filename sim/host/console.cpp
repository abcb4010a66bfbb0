// The plug-in's debug console. It writes to the first pseudo-terminal that
// opens; those devices of this machine may belong to other people, so the
// executable defines open() itself and hands out its own console device for
// one device number instead. A plug-in loaded with dlopen binds to the
// executable's definition before the C library's.
#undef _FILE_OFFSET_BITS
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "internal.h"

#ifdef __EMSCRIPTEN__
// In a web page the C library's own open() is this file's; files are opened
// by the call beneath it, which gives -errno on failure.
extern "C" int __syscall_openat(int dirfd, intptr_t path, int flags, ...);
#endif

namespace sim
{

namespace
{

struct Console {
	int fd = -1; // the device's storage; the plug-in gets dup()s of it
	off_t drained = 0;
	std::string raw;    // bytes written to the device
	std::string merged; // device bytes and TAP_Print text, in order
	bool echo = false;
	void (*listener)(const char *, size_t) = nullptr;
} con;

int makeStore()
{
	int fd = -1;
#ifdef SYS_memfd_create
	fd = int(syscall(SYS_memfd_create, "sim-console", 0));
	if (fd >= 0)
		return fd;
#endif
	char name[] = "/tmp/sim-console-XXXXXX";
	fd = mkstemp(name);
	if (fd >= 0)
		unlink(name);
	return fd;
}

int store()
{
	if (con.fd < 0)
		con.fd = makeStore();
	return con.fd;
}

void appendMerged(const char *text, size_t len)
{
	con.merged.append(text, len);
	if (con.listener)
		con.listener(text, len);
	if (con.echo) {
		std::fwrite(text, 1, len, stdout);
		std::fflush(stdout);
	}
}

void drain()
{
	if (con.fd < 0)
		return;
	char buf[4096];
	for (;;) {
		ssize_t n = pread(con.fd, buf, sizeof buf, con.drained);
		if (n <= 0)
			break;
		con.drained += n;
		con.raw.append(buf, size_t(n));
		appendMerged(buf, size_t(n));
	}
}

// -1 for names that are not "/dev/pts/N"; devices of the machine's terminals
// that are not pseudo-terminals are refused too (-2).
int ptsNumber(const char *path)
{
	static const char prefix[] = "/dev/pts/";
	if (std::strncmp(path, prefix, sizeof prefix - 1) == 0) {
		const char *p = path + sizeof prefix - 1;
		if (*p < '0' || *p > '9')
			return -2;
		long n = 0;
		for (; *p >= '0' && *p <= '9' && n < 100000; p++)
			n = n * 10 + (*p - '0');
		return *p ? -2 : int(n);
	}
	if (std::strncmp(path, "/dev/tty", 8) == 0 || std::strcmp(path, "/dev/console") == 0)
		return -2;
	return -1;
}

int openPath(const char *path, int flags, mode_t mode)
{
	if (path) {
		int n = ptsNumber(path);
		// The others "fail to open", so the search loop is exercised.
		if (n == config().consoleDevice) {
			int fd = store();
			return fd < 0 ? -1 : dup(fd);
		}
		if (n != -1) {
			errno = ENOENT;
			return -1;
		}
	}
#ifdef __EMSCRIPTEN__
	int fd = __syscall_openat(AT_FDCWD, intptr_t(path), flags, mode);
	if (fd < 0) {
		errno = -fd;
		return -1;
	}
	return fd;
#else
	return int(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
#endif
}

mode_t modeArg(int flags, va_list ap)
{
	if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
		return mode_t(va_arg(ap, int));
	return 0;
}

} // namespace

namespace internal
{

void resetConsole()
{
	if (con.fd >= 0)
		close(con.fd);
	bool echo = con.echo;
	auto listener = con.listener;
	con = Console();
	con.echo = echo;
	con.listener = listener;
	store();
}

void consoleAppendPrint(const char *text, size_t len)
{
	drain();
	appendMerged(text, len);
}

} // namespace internal

std::vector<std::string> console()
{
	drain();
	std::vector<std::string> lines;
	std::string line;
	bool open = false;
	for (char c : con.merged) {
		if (c == '\n') {
			lines.push_back(line);
			line.clear();
			open = false;
		} else if (c != '\0') {
			line += c;
			open = true;
		}
	}
	if (open)
		lines.push_back(line);
	return lines;
}

const std::string &consoleBytes()
{
	drain();
	return con.raw;
}

void echoConsole(bool on)
{
	drain();
	con.echo = on;
}

void listenConsole(void (*listener)(const char *text, size_t len))
{
	drain();
	con.listener = listener;
}

void drainConsoleDevice(void (*sink)(const char *text, size_t len))
{
	if (con.fd < 0 || !sink)
		return;
	char buf[1024];
	for (off_t at = con.drained;;) {
		ssize_t n = pread(con.fd, buf, sizeof buf, at);
		if (n <= 0)
			break;
		at += n;
		sink(buf, size_t(n));
	}
}

} // namespace sim

extern "C" {

int sim_anchor_console;

int open(const char *path, int flags, ...)
{
	va_list ap;
	va_start(ap, flags);
	mode_t mode = sim::modeArg(flags, ap);
	va_end(ap);
	return sim::openPath(path, flags, mode);
}

// A C library that names open64 as open has the one definition for both.
#ifndef open64
int open64(const char *path, int flags, ...)
{
	va_list ap;
	va_start(ap, flags);
	mode_t mode = sim::modeArg(flags, ap);
	va_end(ap);
	return sim::openPath(path, flags | O_LARGEFILE, mode);
}
#endif

// What open() becomes in code built with _FORTIFY_SOURCE.
int __open_2(const char *path, int flags)
{
	return sim::openPath(path, flags, 0);
}

int __open64_2(const char *path, int flags)
{
	return sim::openPath(path, flags | O_LARGEFILE, 0);
}
}
