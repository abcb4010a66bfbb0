// Helpers for the end-to-end tests that run tapsim as a program: temporary
// folders, files, spawning with captured output, and the JSON report as
// Python's json module reads it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_disk.h"

// The POSIX headers need not declare this, so it is declared here. spawn hands it on, and a child
// runs with the test's own environment, PATH included.
extern char **environ;

namespace e2e
{

namespace fs = std::filesystem;

struct TempDir : support::TempDir {
	TempDir() : support::TempDir("loader-test")
	{
	}
};

inline std::string readFile(const std::string &path)
{
	// A file that is missing or cannot be opened reads as an empty string, so a comparison with ""
	// does not tell it from an empty file.
	std::ifstream in(path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

inline void writeFile(const std::string &path, const std::string &text)
{
	// The stream is a temporary and closes at the end of this statement, so a program started next
	// finds the whole text.
	std::ofstream(path, std::ios::binary) << text;
}

inline bool contains(const std::vector<std::string> &lines, const std::string &line)
{
	for (const std::string &l : lines)
		if (l == line)
			return true;
	return false;
}

struct Result {
	// Stays -1 when the program could not be started, and is -1 again when a signal ended it; a
	// real exit code is 0 to 255.
	int status = -1;
	std::string out, err;
};

inline Result spawn(std::vector<std::string> args, const TempDir &tmp,
                    const std::string &input = "", const std::string &cwd = "")
{
	// These pointers lead into the strings of args, which is taken by value for that reason and
	// must not change before the spawn.
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(&a[0]);
	argv.push_back(nullptr);
	// Files, not pipes: a child with much output cannot block on a full pipe while the parent
	// waits. The next spawn with the same tmp overwrites them, so Result holds copies.
	std::string outFile = tmp / "stdout", errFile = tmp / "stderr";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
	                                 0644);
	posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
	                                 0644);
	std::string inFile = tmp / "stdin";
	writeFile(inFile, input);
	// Standard input is a file even when input is empty, so a child that reads it meets the end of
	// the file instead of waiting on a terminal.
	posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
	if (!cwd.empty())
		posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
	pid_t pid = 0;
	Result r;
	// The p variant searches PATH for a name without a slash, as a bare emulator name may be.
	int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (rc != 0)
		return r;
	int status = 0;
	waitpid(pid, &status, 0);
	r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	r.out = readFile(outFile);
	r.err = readFile(errFile);
	return r;
}

inline Result tapsim(const std::vector<std::string> &args, const TempDir &tmp,
                     const std::string &input = "", const std::string &cwd = "")
{
	std::vector<std::string> argv;
	std::istringstream emulator(TAPSIM_EMULATOR);
	for (std::string w; emulator >> w;)
		argv.push_back(w);
	argv.push_back(TAPSIM_PATH);
	argv.insert(argv.end(), args.begin(), args.end());
	return spawn(argv, tmp, input, cwd);
}

// The report as Python's json module reads it: one "path=value" per leaf,
// values in JSON with non-ASCII escaped, "path#=n" for array lengths.
inline std::map<std::string, std::string> readReport(const std::string &path, const TempDir &tmp)
{
	// For example {"a": [{"b": 1}]} prints "a#=1" and then "a.0.b=1"; an empty list prints only
	// its length, an empty object nothing.
	const char *script = "import json, sys\n"
	                     "def walk(p, v):\n"
	                     "    if isinstance(v, dict):\n"
	                     "        for k, x in v.items(): walk(p + [k], x)\n"
	                     "    elif isinstance(v, list):\n"
	                     "        print('.'.join(p) + '#=' + str(len(v)))\n"
	                     "        for i, x in enumerate(v): walk(p + [str(i)], x)\n"
	                     "    else: print('.'.join(p) + '=' + json.dumps(v))\n"
	                     "walk([], json.load(open(sys.argv[1], encoding='utf-8')))\n";
	Result r = spawn({PYTHON_EXECUTABLE, "-c", script, path}, tmp);
	EXPECT_EQ(r.status, 0) << r.err;
	std::map<std::string, std::string> fields;
	std::istringstream lines(r.out);
	for (std::string line; std::getline(lines, line);) {
		// Split at the first '=', so a value may hold more of them.
		size_t eq = line.find('=');
		fields[line.substr(0, eq)] = line.substr(eq + 1);
	}
	return fields;
}

inline std::vector<std::string> consoleOf(std::map<std::string, std::string> &report)
{
	std::vector<std::string> lines;
	// std::stoi throws on an empty string, so a report without a console list ends the test here.
	for (int i = 0; i < std::stoi(report["console#"]); i++)
		lines.push_back(report["console." + std::to_string(i)]);
	return lines;
}

} // namespace e2e
