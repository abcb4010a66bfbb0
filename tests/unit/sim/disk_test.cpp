// The receiver's disk: names relative to the current folder, a root that
// cannot be left, and failures on request.
#include "simfixture.h"

#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <iterator>

using DiskTest = SimTest;

namespace
{

using RenameFn = int (*)(const char *, const char *);

RenameFn renameOperation()
{
	auto *p = static_cast<RenameFn *>(dlsym(RTLD_DEFAULT, "TAP_Hdd_Rename"));
	return p ? *p : nullptr;
}

int hostRename(const char *from, const char *to)
{
	RenameFn op = renameOperation();
	EXPECT_NE(op, nullptr);
	return op ? op(from, to) : -1;
}

} // namespace

TEST_F(DiskTest, NamesResolveAgainstTheCurrentFolderAndStayUnderTheRoot)
{
	struct {
		const char *name, *receiver;
	} cases[] = {
	        {"a.txt", "/ProgramFiles/a.txt"},
	        {"Settings/DST.ini", "/ProgramFiles/Settings/DST.ini"},
	        {"./Settings/../x", "/ProgramFiles/x"},
	        {"..", "/"},
	        {"../..", "/"},
	        {"../../x", "/x"},
	        {"../../../../etc/passwd", "/etc/passwd"},
	        {"/../..", "/"},
	        {"/../../etc/passwd", "/etc/passwd"},
	        {"//ProgramFiles///Settings/", "/ProgramFiles/Settings"},
	        {"/", "/"},
	};
	for (auto &c : cases)
		EXPECT_EQ(sim::hostPath(c.name),
		          c.receiver == std::string("/") ? root : root + c.receiver)
		        << c.name;
	EXPECT_EQ(sim::hostPath(""), "");
}

TEST_F(DiskTest, DotDotNeverReachesTheHostOutsideTheRoot)
{
	// A file next to the disk root, where "../" of the root would point.
	std::string outside = root + "-outside";
	std::ofstream(outside) << "secret";
	std::string leaf = outside.substr(outside.rfind('/') + 1);
	const std::string names[] = {"../" + leaf, "../../" + leaf, "/../" + leaf,
	                             "../../../.." + root + "-outside"};
	for (const std::string &n : names) {
		EXPECT_EQ(TAP_Hdd_Exist(n.c_str()), 0) << n;
		EXPECT_EQ(TAP_Hdd_Fopen(n.c_str()), nullptr) << n;
		TAP_Hdd_Delete(n.c_str());
	}
	EXPECT_EQ(readHostFile(outside.substr(root.size())), "secret");
	EXPECT_EQ(TAP_Hdd_ChangeDir("/../../.."), 1);
	EXPECT_EQ(sim::currentDir(), "/");
	EXPECT_EQ(TAP_Hdd_ChangeDir(".."), 1);
	EXPECT_EQ(sim::currentDir(), "/");
	EXPECT_EQ(hostRename(("../" + leaf).c_str(), "stolen"), 0);
	TAP_Hdd_Create(("../" + leaf).c_str(), ATTR_NORMAL); // lands under the root
	EXPECT_TRUE(hostExists("/" + leaf));
	std::ifstream in(outside);
	std::string text;
	in >> text;
	EXPECT_EQ(text, "secret");
	std::filesystem::remove(outside);
}

// Symbolic links on the disk that lead out of it are refused by every
// operation; links that stay under the root work as their targets.
TEST_F(DiskTest, LinksOutOfTheRootAreRefused)
{
	const std::string outside = root + "-outside";
	std::filesystem::create_directories(outside + "/dir");
	std::ofstream(outside + "/secret", std::ios::binary) << "DefaultRule=secret\r\n";
	writeHostFile("/ProgramFiles/Settings/inside.ini", "inside");
	const std::string s = root + "/ProgramFiles/Settings/";
	std::filesystem::create_symlink(outside + "/secret", s + "DST.ini");
	std::filesystem::create_symlink(outside + "/dir", s + "Out");
	std::filesystem::create_symlink(outside + "/nothing", s + "Dangling");
	std::filesystem::create_symlink(root + "/../" + outside.substr(outside.rfind('/') + 1),
	                                s + "Up");
	std::filesystem::create_symlink("inside.ini", s + "Near.ini");
	std::filesystem::create_symlink(root + "/ProgramFiles", s + "Back");

	for (const char *name : {"Settings/DST.ini", "Settings/Out/x", "Settings/Up/secret",
	                         "Settings/Dangling", "/ProgramFiles/Settings/Out"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(TAP_Hdd_Exist(name), 0);
		EXPECT_EQ(TAP_Hdd_Fopen(name), nullptr);
		EXPECT_EQ(TAP_Hdd_Create(name, ATTR_NORMAL), 0);
		EXPECT_EQ(TAP_Hdd_Create(name, ATTR_FOLDER), 0);
		TAP_Hdd_Delete(name);
	}
	EXPECT_EQ(TAP_Hdd_ChangeDir("Settings/Out"), 0);
	EXPECT_EQ(TAP_Hdd_ChangeDir("Settings/Up"), 0);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_TRUE(std::filesystem::is_empty(outside + "/dir"));
	EXPECT_FALSE(std::filesystem::exists(outside + "/nothing"));
	std::ifstream in(outside + "/secret", std::ios::binary);
	EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "DefaultRule=secret\r\n");

	TapFile *f = TAP_Hdd_Fopen("Settings/Near.ini");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(TAP_Hdd_Flen(f), 6u);
	TAP_Hdd_Fclose(f);
	EXPECT_EQ(TAP_Hdd_ChangeDir("Settings/Back/Settings"), 1);
	EXPECT_EQ(TAP_Hdd_Exist("inside.ini"), 1);
	std::filesystem::remove_all(outside);
}

// The root is compared with a link's target as resolved: a root given
// through a link of its own keeps links under it working and refuses those
// that lead out; a root that is not there gives nothing and makes nothing.
TEST_F(DiskTest, TheRootCountsAsItResolves)
{
	const std::string via = root + "-via", outside = root + "-outside";
	std::filesystem::create_directory_symlink(root, via);
	std::filesystem::create_directories(outside);
	writeHostFile("/ProgramFiles/Settings/inside.ini", "inside");
	const std::string s = root + "/ProgramFiles/Settings/";
	std::filesystem::create_symlink(root + "/ProgramFiles/Settings/inside.ini", s + "Near.ini");
	std::filesystem::create_symlink(via + "/ProgramFiles/Settings/inside.ini", s + "Via.ini");
	std::filesystem::create_symlink(outside, s + "Out");
	cfg.diskRoot = via;
	restart();
	for (const char *name : {"Settings/Near.ini", "Settings/Via.ini", "Settings/inside.ini"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(TAP_Hdd_Exist(name), 1);
	}
	EXPECT_EQ(TAP_Hdd_Exist("Settings/Out"), 0);
	TAP_Hdd_Create("Settings/Out/x", ATTR_NORMAL);
	EXPECT_TRUE(std::filesystem::is_empty(outside));

	cfg.diskRoot = root + "-missing";
	restart();
	EXPECT_EQ(TAP_Hdd_Exist("/"), 0);
	EXPECT_EQ(TAP_Hdd_ChangeDir("/"), 0);
	EXPECT_EQ(TAP_Hdd_Fopen("Settings/inside.ini"), nullptr);
	TAP_Hdd_Create("x", ATTR_FOLDER);
	TAP_Hdd_Create("/x", ATTR_NORMAL);
	EXPECT_FALSE(std::filesystem::exists(root + "-missing"));
	cfg.diskRoot = root;
	restart();
	std::filesystem::remove(via);
	std::filesystem::remove_all(outside);
}

// A length is 32 bits: a file of 4 GiB or more cannot be opened.
TEST_F(DiskTest, FilesOf4GiBAreRefused)
{
	for (uint64_t size :
	     {uint64_t(0xFFFFFFFFu), uint64_t(0x100000000u), uint64_t(0x100000005u)}) {
		SCOPED_TRACE(size);
		writeHostFile("/ProgramFiles/big", "");
		std::filesystem::resize_file(root + "/ProgramFiles/big", size);
		TapFile *f = TAP_Hdd_Fopen("big");
		EXPECT_EQ(f != nullptr, size <= 0xFFFFFFFFu);
		if (f) {
			EXPECT_EQ(TAP_Hdd_Flen(f), 0xFFFFFFFFu);
			TAP_Hdd_Fclose(f);
		}
		std::filesystem::remove(root + "/ProgramFiles/big");
	}
}

TEST_F(DiskTest, ChangeDirTakesAbsoluteRelativeAndSeveralComponents)
{
	std::filesystem::create_directories(root + "/ProgramFiles/Settings/Fonts");
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
	EXPECT_EQ(TAP_Hdd_ChangeDir("Settings/Fonts"), 1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings/Fonts");
	EXPECT_EQ(TAP_Hdd_ChangeDir("../.."), 1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
	EXPECT_EQ(TAP_Hdd_ChangeDir("/ProgramFiles/Settings"), 1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings");
	// A folder that is not there, a file, null and "" leave the folder as it is.
	writeHostFile("/ProgramFiles/Settings/DST.ini", "x");
	for (const char *bad :
	     {"Missing", "DST.ini", "Fonts/Missing/..", "", (const char *)nullptr}) {
		EXPECT_EQ(TAP_Hdd_ChangeDir(bad), 0) << (bad ? bad : "null");
		EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings");
	}
}

TEST_F(DiskTest, ChangeDirReportsInEitherConvention)
{
	for (bool nonZero : {true, false}) {
		cfg.chdirSuccessNonZero = nonZero;
		restart();
		int ok = nonZero ? 1 : 0, failed = nonZero ? 0 : -1;
		EXPECT_EQ(TAP_Hdd_ChangeDir("/ProgramFiles"), ok);
		EXPECT_EQ(TAP_Hdd_ChangeDir("Settings"), ok);
		EXPECT_EQ(TAP_Hdd_ChangeDir("NoSuchFolder"), failed);
		EXPECT_EQ(TAP_Hdd_ChangeDir(nullptr), failed);
		EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings");
	}
}

TEST_F(DiskTest, FilesReadWriteSeekAndLength)
{
	EXPECT_EQ(TAP_Hdd_Create("f.bin", ATTR_NORMAL), 0); // no result to rely on
	EXPECT_EQ(readHostFile("/ProgramFiles/f.bin"), "");
	TapFile *f = TAP_Hdd_Fopen("f.bin");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(sim::openFiles(), 1);
	EXPECT_EQ(TAP_Hdd_Fwrite("abcdefgh", 4, 2, f), 2u);
	EXPECT_EQ(TAP_Hdd_Flen(f), 8u);
	// The interface gives a seek no result, so the host gives none: only what
	// the next read finds tells where the seek went.
	EXPECT_EQ(TAP_Hdd_Fseek(f, 2, SEEK_ORIGIN_START), 0u);
	char buf[16] = {};
	EXPECT_EQ(TAP_Hdd_Fread(buf, 3, 1, f), 1u);
	EXPECT_STREQ(buf, "cde");
	TAP_Hdd_Fseek(f, 1, 1); // from the current position
	EXPECT_EQ(TAP_Hdd_Fread(buf, 1, 8, f), 2u);
	EXPECT_EQ(std::string(buf, 2), "gh");
	TAP_Hdd_Fseek(f, -3, SEEK_ORIGIN_END);
	// Items are counted whole: 3 bytes left give one item of 2.
	EXPECT_EQ(TAP_Hdd_Fread(buf, 2, 4, f), 1u);
	TAP_Hdd_Fseek(f, 0, SEEK_ORIGIN_END);
	EXPECT_EQ(TAP_Hdd_Fwrite("XY", 2, 1, f), 1u);
	// Seeks before the start or with an unknown origin leave the position.
	TAP_Hdd_Fseek(f, 8, SEEK_ORIGIN_START);
	TAP_Hdd_Fseek(f, -1, SEEK_ORIGIN_START);
	TAP_Hdd_Fseek(f, 0, 7);
	EXPECT_EQ(TAP_Hdd_Fread(buf, 1, 8, f), 2u);
	EXPECT_EQ(std::string(buf, 2), "XY");
	TAP_Hdd_Fseek(f, 0, SEEK_ORIGIN_START);
	EXPECT_EQ(TAP_Hdd_Fread(buf, 0, 5, f), 0u);
	EXPECT_EQ(TAP_Hdd_Fread(nullptr, 1, 5, f), 0u);
	TAP_Hdd_Fclose(f);
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(readHostFile("/ProgramFiles/f.bin"), "abcdefghXY");
}

TEST_F(DiskTest, ClosedAndForeignHandlesAreRefusedSafely)
{
	writeHostFile("/ProgramFiles/f", "data");
	TapFile *f = TAP_Hdd_Fopen("f");
	ASSERT_NE(f, nullptr);
	TAP_Hdd_Fclose(f);
	char buf[4];
	int junk[8] = {};
	auto *foreign = reinterpret_cast<TapFile *>(junk);
	for (TapFile *h : {f, foreign, (TapFile *)nullptr}) {
		EXPECT_EQ(TAP_Hdd_Fread(buf, 1, 4, h), 0u);
		EXPECT_EQ(TAP_Hdd_Fwrite("x", 1, 1, h), 0u);
		EXPECT_EQ(TAP_Hdd_Flen(h), 0u);
		TAP_Hdd_Fseek(h, 0, 0);
		TAP_Hdd_Fclose(h);
	}
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(readHostFile("/ProgramFiles/f"), "data");
}

TEST_F(DiskTest, OpenTakesOnlyExistingFiles)
{
	EXPECT_EQ(TAP_Hdd_Fopen("missing"), nullptr);
	EXPECT_EQ(TAP_Hdd_Fopen("Settings"), nullptr);
	EXPECT_EQ(TAP_Hdd_Fopen(nullptr), nullptr);
	EXPECT_EQ(TAP_Hdd_Fopen(""), nullptr);
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_FALSE(hostExists("/ProgramFiles/missing"));
}

TEST_F(DiskTest, ExistCreateAndDeleteFilesAndFolders)
{
	EXPECT_EQ(TAP_Hdd_Exist("Settings"), 1);
	EXPECT_EQ(TAP_Hdd_Exist("New"), 0);
	// Create gives no result: 0 whatever it did.
	EXPECT_EQ(TAP_Hdd_Create("New", ATTR_FOLDER), 0);
	TAP_Hdd_Create("New", ATTR_FOLDER); // already there
	EXPECT_TRUE(std::filesystem::is_directory(root + "/ProgramFiles/New"));
	TAP_Hdd_Create("New", ATTR_NORMAL); // a folder of that name
	EXPECT_TRUE(std::filesystem::is_directory(root + "/ProgramFiles/New"));
	TAP_Hdd_Create("New/f", ATTR_NORMAL);
	EXPECT_TRUE(std::filesystem::is_regular_file(root + "/ProgramFiles/New/f"));
	writeHostFile("/ProgramFiles/New/f", "old");
	EXPECT_EQ(TAP_Hdd_Create("New/f", ATTR_NORMAL), 0); // emptied
	EXPECT_EQ(readHostFile("/ProgramFiles/New/f"), "");
	TAP_Hdd_Create("New/f", ATTR_FOLDER);
	EXPECT_TRUE(std::filesystem::is_regular_file(root + "/ProgramFiles/New/f"));
	TAP_Hdd_Create("g", 0x12);
	EXPECT_FALSE(hostExists("/ProgramFiles/g"));
	// Delete gives no result either: the caller has to look.
	EXPECT_EQ(TAP_Hdd_Delete("New"), 0); // not empty
	EXPECT_TRUE(hostExists("/ProgramFiles/New/f"));
	EXPECT_EQ(TAP_Hdd_Delete("New/f"), 0);
	EXPECT_FALSE(hostExists("/ProgramFiles/New/f"));
	EXPECT_EQ(TAP_Hdd_Delete("New/f"), 0);
	EXPECT_EQ(TAP_Hdd_Delete("New"), 0);
	EXPECT_EQ(TAP_Hdd_Exist("New"), 0);
	// The root itself is neither made nor removed.
	TAP_Hdd_Delete("/");
	TAP_Hdd_Delete("../..");
	EXPECT_EQ(TAP_Hdd_Create("/", ATTR_FOLDER), 0);
	EXPECT_TRUE(std::filesystem::is_directory(root));
}

TEST_F(DiskTest, RenameReplacesTheTargetInOneStep)
{
	writeHostFile("/ProgramFiles/new.tmp", "new");
	writeHostFile("/ProgramFiles/DST.ini", "old");
	EXPECT_NE(hostRename("new.tmp", "DST.ini"), 0);
	EXPECT_FALSE(hostExists("/ProgramFiles/new.tmp"));
	EXPECT_EQ(readHostFile("/ProgramFiles/DST.ini"), "new");
	EXPECT_EQ(hostRename("missing", "other"), 0);
	EXPECT_EQ(hostRename(nullptr, "other"), 0);
	EXPECT_EQ(hostRename("DST.ini", nullptr), 0);
	EXPECT_EQ(hostRename("DST.ini", "/"), 0);
	EXPECT_EQ(readHostFile("/ProgramFiles/DST.ini"), "new");
}

// The rename is an optional operation: found by name, gone without a trace
// when the run leaves it out, back in the next run that has it.
TEST_F(DiskTest, RenameIsFoundByNameAndCanBeLeftOut)
{
	EXPECT_EQ(sim::optionalOperations(), std::vector<std::string>{"TAP_Hdd_Rename"});
	// (Before any lookup that finds it: glibc keeps a library that a lookup
	// from the executable found loaded for good.)
	cfg.without = {"TAP_Hdd_Rename"};
	restart();
	EXPECT_EQ(dlsym(RTLD_DEFAULT, "TAP_Hdd_Rename"), nullptr);
	cfg.without.clear();
	restart();
	writeHostFile("/ProgramFiles/a", "a");
	EXPECT_NE(hostRename("a", "b"), 0);
	EXPECT_EQ(readHostFile("/ProgramFiles/b"), "a");
}

// Each operation, made to fail on its second call, reports the failure and
// leaves the disk as it was; the call after it works again.
TEST_F(DiskTest, NthCallOfEachOperationFailsWithoutEffect)
{
	using sim::FileOp;
	writeHostFile("/ProgramFiles/f", "0123456789");
	char buf[4];
	struct Case {
		FileOp op;
		std::function<bool()> call; // true when the call worked
	};
	TapFile *h = nullptr;
	const Case cases[] = {
	        {FileOp::Open, [&] { return (h = TAP_Hdd_Fopen("f")) != nullptr; }},
	        {FileOp::Read, [&] { return TAP_Hdd_Fread(buf, 1, 2, h) == 2; }},
	        {FileOp::Write, [&] { return TAP_Hdd_Fwrite("ab", 1, 2, h) == 2; }},
	        {FileOp::Seek,
	         [&] {
		         TAP_Hdd_Fseek(h, 5, 0);
		         return TAP_Hdd_Fread(buf, 1, 1, h) == 1 && buf[0] == '5';
	         }},
	        {FileOp::Len, [&] { return TAP_Hdd_Flen(h) == 10; }},
	        {FileOp::Exist, [&] { return TAP_Hdd_Exist("f") != 0; }},
	        {FileOp::Create,
	         [&] {
		         std::filesystem::remove(root + "/ProgramFiles/c");
		         TAP_Hdd_Create("c", ATTR_FOLDER);
		         return hostExists("/ProgramFiles/c");
	         }},
	        {FileOp::ChangeDir, [&] { return TAP_Hdd_ChangeDir("/ProgramFiles") == 1; }},
	};
	for (const Case &c : cases) {
		restart();
		h = TAP_Hdd_Fopen("f");
		ASSERT_NE(h, nullptr);
		int before = sim::fileOpCalls(c.op);
		sim::failFileOp(c.op, 2);
		EXPECT_TRUE(c.call()) << int(c.op);
		EXPECT_FALSE(c.call()) << int(c.op);
		EXPECT_TRUE(c.call()) << int(c.op);
		EXPECT_EQ(sim::fileOpCalls(c.op), before + 3);
		TAP_Hdd_Fclose(h);
		std::filesystem::remove(root + "/ProgramFiles/c");
	}
}

TEST_F(DiskTest, FailedCallsChangeNothing)
{
	using sim::FileOp;
	writeHostFile("/ProgramFiles/f", "keep");
	sim::failFileOp(FileOp::Delete, 1);
	EXPECT_EQ(TAP_Hdd_Delete("f"), 0);
	EXPECT_TRUE(hostExists("/ProgramFiles/f"));
	sim::failFileOp(FileOp::Rename, 1);
	EXPECT_EQ(hostRename("f", "g"), 0);
	EXPECT_TRUE(hostExists("/ProgramFiles/f"));
	sim::failFileOp(FileOp::Create, 1);
	EXPECT_EQ(TAP_Hdd_Create("f", ATTR_NORMAL), 0);
	EXPECT_EQ(readHostFile("/ProgramFiles/f"), "keep");
	sim::failFileOp(FileOp::ChangeDir, 1);
	EXPECT_EQ(TAP_Hdd_ChangeDir("Settings"), 0);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
	TapFile *h = TAP_Hdd_Fopen("f");
	sim::failFileOp(FileOp::Write, 1);
	EXPECT_EQ(TAP_Hdd_Fwrite("xx", 1, 2, h), 0u);
	sim::failFileOp(FileOp::Close, 1);
	TAP_Hdd_Fclose(h);
	EXPECT_EQ(sim::openFiles(), 1); // the failed close kept it open
	TAP_Hdd_Fclose(h);
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(readHostFile("/ProgramFiles/f"), "keep");
	// A cancelled failure does not happen.
	sim::failFileOp(FileOp::Exist, 1);
	sim::failFileOp(FileOp::Exist, 0);
	EXPECT_EQ(TAP_Hdd_Exist("f"), 1);
}

TEST_F(DiskTest, ResetClosesFilesAndStartsInTheStartFolder)
{
	writeHostFile("/ProgramFiles/f", "x");
	ASSERT_NE(TAP_Hdd_Fopen("f"), nullptr);
	TAP_Hdd_ChangeDir("Settings");
	cfg.startDir = "/ProgramFiles/Settings/";
	restart();
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings");
	EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Open), 0);
}
