// The source lines of a crash report's frames, from the module's DWARF line
// tables as binutils' addr2line reads them. It runs as a program of its own
// with the module's path as an argument, never through a shell; a module
// without debug information, or a machine without addr2line, leaves the
// frames as they were.
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hostfile.h"
#include "tapsim.h"

extern char **environ;

namespace tapsim
{
namespace
{

// A receiver's file is read by the cross binutils; the host's own
// addr2line reads the machine it was built for and ELF in general.
std::vector<std::string> toolsFor(const std::string &file)
{
	unsigned char head[EI_NIDENT + 4] = {};
	std::string bytes, why;
	sim::readHostFile(file, &bytes, &why, 0, sizeof head);
	std::memcpy(head, bytes.data(), bytes.size());
	uint16_t machine = uint16_t(head[EI_NIDENT + 2] | head[EI_NIDENT + 3] << 8);
	if (bytes.size() == sizeof head && head[EI_DATA] == ELFDATA2LSB && machine == EM_MIPS)
		return {"mipsel-linux-gnu-addr2line", "addr2line"};
	return {"addr2line"};
}

// addr2line should answer at once; one that does not is ended.
constexpr int kToolMs = 10000;

// The tool's standard output, or false when it could not run or failed.
bool runTool(const std::vector<std::string> &args, std::string *out)
{
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0)
		return false;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	std::vector<char *> argv;
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	pid_t pid;
	int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(fds[1]);
	if (failed) {
		close(fds[0]);
		return false;
	}
	bool timedOut = false;
	for (;;) {
		pollfd p = {fds[0], POLLIN, 0};
		int ready = poll(&p, 1, kToolMs);
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0) {
			timedOut = true;
			kill(pid, SIGKILL);
			break;
		}
		char chunk[4096];
		ssize_t n = read(fds[0], chunk, sizeof chunk);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		out->append(chunk, size_t(n));
	}
	close(fds[0]);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		;
	return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "dir/file.cpp:27 (discriminator 2)" is "dir/file.cpp:27" and
// "./dir/x.cpp:3" is "dir/x.cpp:3"; "??:0", "??:?" and "file.cpp:?" say the
// line is not known.
std::string lineOf(std::string text)
{
	size_t paren = text.find(" (");
	if (paren != std::string::npos)
		text.erase(paren);
	size_t colon = text.rfind(':');
	if (colon == std::string::npos || colon == 0 || text.compare(0, 2, "??") == 0)
		return "";
	std::string line = text.substr(colon + 1);
	if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos ||
	    line == "0")
		return "";
	// The layer's sources are named from the tree's top.
	if (text.compare(0, 2, "./") == 0)
		text.erase(0, 2);
	return text;
}

} // namespace

std::vector<std::string> sourceLines(const std::string &file, const std::vector<uint64_t> &offsets)
{
	std::vector<std::string> lines(offsets.size());
	if (offsets.empty())
		return lines;
	for (const std::string &tool : toolsFor(file)) {
		std::vector<std::string> args = {tool, "-e", file};
		for (uint64_t offset : offsets) {
			char hex[32];
			std::snprintf(hex, sizeof hex, "0x%llx", (unsigned long long)offset);
			args.push_back(hex);
		}
		std::string out;
		if (!runTool(args, &out))
			continue;
		// One line of output per address, in their order.
		size_t at = 0;
		for (std::string &line : lines) {
			size_t end = out.find('\n', at);
			if (end == std::string::npos)
				break;
			line = lineOf(out.substr(at, end - at));
			at = end + 1;
		}
		return lines;
	}
	return lines;
}

} // namespace tapsim
