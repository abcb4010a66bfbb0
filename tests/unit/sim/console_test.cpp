// The debug console: the plug-in's pseudo-terminal writes and TAP_Print
// land in the simulator, never on a terminal of this machine.
#include "simfixture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// What the layer's console writer does: the first of /dev/pts/0..19 that
// opens gets the text with its NUL.
int writeToFirstPts(const char *text)
{
	for (int n = 0; n < 20; n++) {
		char name[32];
		std::snprintf(name, sizeof name, "/dev/pts/%d", n);
		int fd = open(name, O_RDWR);
		if (fd >= 0) {
			// The NUL counts as written: "after\n" is 6 characters but 7 bytes.
			ssize_t len = ssize_t(std::strlen(text) + 1);
			EXPECT_EQ(write(fd, text, size_t(len)), len);
			close(fd);
			return n;
		}
	}
	return -1;
}

} // namespace

using ConsoleTest = SimTest;

TEST_F(ConsoleTest, OnlyTheSimulatorsDeviceOpens)
{
	for (int n = 0; n < 20; n++) {
		std::string name = "/dev/pts/" + std::to_string(n);
		// Cleared so that ENOENT below can only come from this open.
		errno = 0;
		int fd = open(name.c_str(), O_RDWR);
		if (n == 3) {
			EXPECT_GE(fd, 0);
			close(fd);
		} else {
			EXPECT_EQ(fd, -1) << name;
			EXPECT_EQ(errno, ENOENT) << name;
		}
	}
	// Near misses: a parser that stopped at the digit would take "3x" for device 3.
	for (const char *name :
	     {"/dev/pts/ptmx", "/dev/pts/", "/dev/pts/3x", "/dev/tty", "/dev/tty1", "/dev/console"})
		EXPECT_EQ(open(name, O_WRONLY), -1) << name;
	// open64 is a symbol of its own in glibc, so catching open alone would let these calls through
	// to the machine.
	EXPECT_EQ(open64("/dev/pts/0", O_RDWR), -1);
	int fd = open64("/dev/pts/3", O_RDWR);
	EXPECT_GE(fd, 0);
	close(fd);
}

TEST_F(ConsoleTest, OtherPathsStillOpen)
{
	std::string path = root + "/made-by-open";
	// The mode is a variadic argument, passed only with O_CREAT; the permission check below shows
	// that it reaches the real call.
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	ASSERT_GE(fd, 0);
	EXPECT_EQ(write(fd, "abc", 3), 3);
	close(fd);
	EXPECT_EQ(readHostFile("/made-by-open"), "abc");
	EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
	          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
	fd = open((root + "/missing").c_str(), O_RDONLY);
	EXPECT_EQ(fd, -1);
	EXPECT_EQ(errno, ENOENT);
}

TEST_F(ConsoleTest, LinesArriveInOrderWithPrintOutputBetween)
{
	EXPECT_EQ(writeToFirstPts("first line\n"), 3);
	TAP_Print("printed %d\n", 42);
	// Only a newline ends a line, so this text waits for the next write; the NUL between the two
	// is left out of the line.
	writeToFirstPts("split ");
	writeToFirstPts("across\nwrites\n");
	TAP_Print("no newline at the end");
	EXPECT_EQ(sim::console(),
	          (std::vector<std::string>{"first line", "printed 42", "split across", "writes",
	                                    "no newline at the end"}));
	// Only device writes show up here, not the TAP_Print text. sizeof takes in the literal's own
	// NUL, which stands for the one ending the last write.
	static const char raw[] = "first line\n\0split \0across\nwrites\n"; // and its NUL
	EXPECT_EQ(sim::consoleBytes(), std::string(raw, sizeof raw));
}

TEST_F(ConsoleTest, ResetEmptiesTheConsoleAndNothingGoesToStdout)
{
	// Capture starts before the first write, so output from either side of the restart would be
	// caught.
	testing::internal::CaptureStdout();
	writeToFirstPts("before reset\n");
	TAP_Print("printed\n");
	EXPECT_EQ(sim::console().size(), 2u);
	restart();
	EXPECT_TRUE(sim::console().empty());
	EXPECT_TRUE(sim::consoleBytes().empty());
	writeToFirstPts("after\n");
	EXPECT_EQ(sim::console(), std::vector<std::string>{"after"});
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ConsoleTest, EchoCopiesToStdoutWhenAsked)
{
	sim::echoConsole(true);
	testing::internal::CaptureStdout();
	writeToFirstPts("shown\n");
	TAP_Print("also\n");
	// Switched off while still capturing, so that the next print would show if the echo went on.
	sim::echoConsole(false);
	TAP_Print("not shown\n");
	// 6 bytes, the NUL of the device write, then 5 from TAP_Print, which adds none; without the
	// length the string would end at the NUL.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("shown\n\0also\n", 12));
}

TEST_F(ConsoleTest, SPrintFormatsIntoTheBuffer)
{
	char buf[64];
	TAP_SPrint(buf, "%s-%04d-%c", "x", 7, 'z');
	EXPECT_STREQ(buf, "x-0007-z");
	// A null buffer or format must neither crash nor leave a line on the console.
	TAP_SPrint(nullptr, "%d", 1);
	TAP_Print(nullptr);
	EXPECT_TRUE(sim::console().empty());
}
