// The receiver model table and the firmware's time-zone block.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "flashtime.inc"
#include "unit/settings/fixture.h"

namespace
{

// The fields the tests choose for a record; the other bytes of its 348 stay zero.
struct Model {
	uint16_t sysId;
	uint32_t systemType, remoteType;
};

// Overwrites four bytes in place, low byte first whatever the host's order: 0x12345678 is stored
// as 78 56 34 12. The string must already reach at + 4.
void put32(std::string &s, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		s[at + i] = char(v >> (8 * i));
}

// A model table: header, then one 348-byte record per model; count is the
// header's record count, which need not match the records.
std::string table(const std::vector<Model> &models, uint32_t count, uint32_t magic = 0x12345678,
                  uint32_t format = 0)
{
	std::string s(20 + 348 * models.size(), '\0');
	put32(s, 0, magic);
	// The words at 4 and 16 carry a filler in the tables that must load too, so loading must not
	// depend on them being zero.
	put32(s, 4, 0xDEADBEEF);
	put32(s, 8, format);
	put32(s, 12, count);
	put32(s, 16, 0xDEADBEEF);
	for (size_t i = 0; i < models.size(); i++) {
		// The second record starts at 368, with its id at 368, its system type at 660 and its
		// remote type at 688.
		size_t r = 20 + 348 * i;
		s[r] = char(models[i].sysId);
		s[r + 1] = char(models[i].sysId >> 8);
		put32(s, r + 292, models[i].systemType);
		put32(s, r + 320, models[i].remoteType);
	}
	return s;
}

std::string table(const std::vector<Model> &models)
{
	return table(models, uint32_t(models.size()));
}

struct FirmwareTest : DiskTest {
	void model(int sysId, std::vector<std::string> without = {})
	{
		// The image stays in memory between calls, so it is dropped here; otherwise a test that
		// swaps the file would still be answered from the old one.
		UnloadFirmwareDat();
		cfg.model = sysId;
		cfg.without = without;
		sim::reset(cfg);
		ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
	}
	void TearDown() override
	{
		UnloadFirmwareDat();
		DiskTest::TearDown();
	}
};

// 0x5A01 stands second, so finding its type 5 takes a step over a whole record.
const std::vector<Model> kTwo = {{0x1111, 6, 1}, {0x5A01, 5, 2}};

} // namespace

TEST_F(FirmwareTest, LoadGivesTheImageAndItsRecords)
{
	const std::string file = table(kTwo) + "trailing bytes are not read";
	put("/ProgramFiles/Settings/FirmwareTMS.dat", file);
	byte *header = nullptr, *first = nullptr, *after = nullptr;
	ASSERT_EQ(LoadFirmwareDat(&header, &first, &after), 1);
	// The image holds the whole file, trailing text included, while the header's count of 2 alone
	// places the end of the records at 20 + 696 = 716.
	EXPECT_EQ(std::string(reinterpret_cast<char *>(header), file.size()), file);
	EXPECT_EQ(first, header + 20);
	EXPECT_EQ(after, header + 20 + 2 * 348);
	// Loading searches other directories, but must come back to the one it started in and leave no
	// file open.
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
	EXPECT_EQ(sim::openFiles(), 0);

	// Kept in memory: later calls do not open the file again.
	int opens = sim::fileOpCalls(sim::FileOp::Open);
	EXPECT_EQ(LoadFirmwareDat(nullptr, nullptr, nullptr), 1);
	EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Open), opens);
	EXPECT_EQ(sim::mem().liveBlocks, 1);
	UnloadFirmwareDat();
	EXPECT_EQ(sim::mem().liveBlocks, 0);
	// Unloading with nothing loaded must be accepted, since model() and TearDown both unload
	// without asking.
	UnloadFirmwareDat();
}

TEST_F(FirmwareTest, FileIsFoundByTheSearchOrder)
{
	// Each copy gives the model a different type, so the type tells which file was read:
	// /DataFiles comes first, then Settings, then /ProgramFiles.
	put("/ProgramFiles/FirmwareTMS.dat", table({{0x5A01, 7, 1}}));
	put("/ProgramFiles/Settings/FirmwareTMS.dat", table({{0x5A01, 6, 1}}));
	EXPECT_EQ(GetSystemType(), 6);
	model(0x5A01);
	put("/DataFiles/FirmwareTMS.dat", table({{0x5A01, 5, 1}}));
	EXPECT_EQ(GetSystemType(), 5);
	model(0x5A01);
	std::filesystem::remove(root + "/DataFiles/FirmwareTMS.dat");
	std::filesystem::remove(root + "/ProgramFiles/Settings/FirmwareTMS.dat");
	EXPECT_EQ(GetSystemType(), 7);
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
}

TEST_F(FirmwareTest, BrokenFilesAreRefusedAtEveryCall)
{
	const std::string one = table({{0x5A01, 5, 1}});
	// The valid table is 20 + 348 = 368 bytes long. In the wrapping case 348 * 0x40000000 is 87 *
	// 2^32, which vanishes in 32 bits and leaves the same 368, so a size check done in 32 bits
	// would accept a billion records.
	struct Case {
		const char *name;
		std::string file;
	} cases[] = {
	        {"magic", table({{0x5A01, 5, 1}}, 1, 0x87654321)},
	        {"format word 1", table({{0x5A01, 5, 1}}, 1, 0x12345678, 1)},
	        {"empty file", ""},
	        {"19 bytes", one.substr(0, 19)},
	        {"header only, one record counted", one.substr(0, 20)},
	        {"last record cut short", one.substr(0, one.size() - 1)},
	        {"two records counted, one there", table({{0x5A01, 5, 1}}, 2)},
	        {"negative count", table({{0x5A01, 5, 1}}, 0xFFFFFFFFu)},
	        {"count of 2^31", table({{0x5A01, 5, 1}}, 0x80000000u)},
	        // 20 + 348 * count wraps to exactly the file's length in 32 bits.
	        {"count whose size wraps", table({{0x5A01, 5, 1}}, 0x40000001u)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		model(0x5A01);
		put("/ProgramFiles/Settings/FirmwareTMS.dat", c.file);
		// An address no load can give: it must still be there afterwards, as a refusal leaves the
		// caller's pointers alone.
		byte *header = reinterpret_cast<byte *>(1);
		// Counted from here because three calls follow that need the table, two loads and one
		// GetSystemType, and each must open the file anew.
		int opens = sim::fileOpCalls(sim::FileOp::Open);
		EXPECT_EQ(LoadFirmwareDat(&header, nullptr, nullptr), 0);
		EXPECT_EQ(header, reinterpret_cast<byte *>(1));
		EXPECT_EQ(GetSystemType(), 0);
		EXPECT_EQ(LoadFirmwareDat(nullptr, nullptr, nullptr), 0);
		// Refused images are dropped and the file is read again.
		EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Open) - opens, 3);
		EXPECT_EQ(sim::mem().liveBlocks, 0);
		EXPECT_EQ(sim::openFiles(), 0);
		FlashTimeRecord record = {};
		// A failed query must not touch the record, so 77 has to survive.
		record.utcOffset = 77;
		EXPECT_EQ(FlashTimeGetInfo(&record), 0);
		EXPECT_EQ(record.utcOffset, 77);
	}
}

TEST_F(FirmwareTest, FailuresWhileReadingAreRetriedNextTime)
{
	// The file itself is good. Reading, opening and allocating fail in turn, each for one load;
	// the final type 5 shows that no failure was remembered, and the counts before it that no
	// block or handle was left behind.
	put("/ProgramFiles/Settings/FirmwareTMS.dat", table(kTwo));
	sim::failFileOp(sim::FileOp::Read, 1);
	EXPECT_EQ(LoadFirmwareDat(nullptr, nullptr, nullptr), 0);
	sim::failFileOp(sim::FileOp::Open, 1);
	EXPECT_EQ(LoadFirmwareDat(nullptr, nullptr, nullptr), 0);
	sim::failAlloc(1);
	EXPECT_EQ(LoadFirmwareDat(nullptr, nullptr, nullptr), 0);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(GetSystemType(), 5);
}

TEST_F(FirmwareTest, SystemTypeOfTheModel)
{
	const std::vector<Model> models = {
	        {0x1111, 6, 1}, {0x2222, 7, 2}, {0x2222, 5, 1}, {0x3333, 0, 1}};
	put("/ProgramFiles/Settings/FirmwareTMS.dat", table(models));
	struct Case {
		int sysId;
		int type;
	} cases[] = {
	        {0x1111, 6},  {0x2222, 7}, // the first of two equal ids wins
	        {0x12222, 7},              // only the low 16 bits of the system id count
	        {0x4444, 0},               // absent
	        {0x3333, 0},               // a record of type 0
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sysId);
		model(c.sysId);
		// 0x12222 & 0xFFFF is 0x2222, which is why that case finds the record of 0x2222.
		EXPECT_EQ(GetSysID(), c.sysId & 0xFFFF);
		EXPECT_EQ(GetSystemType(), c.type);
		// Known or not, later calls use the image in memory only.
		int opens = sim::fileOpCalls(sim::FileOp::Open);
		EXPECT_EQ(GetSystemType(), c.type);
		EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Open), opens);
	}
	model(0x1111);
	// A count of 0 makes a valid table, so the load succeeds although no model can be found in it.
	// GetSystemType gives 0 for this as well as for a missing file, so only the load tells the two
	// apart.
	put("/ProgramFiles/Settings/FirmwareTMS.dat", table({}, 0));
	EXPECT_EQ(LoadFirmwareDat(nullptr, nullptr, nullptr), 1);
	EXPECT_EQ(GetSystemType(), 0);
	std::filesystem::remove(root + "/ProgramFiles/Settings/FirmwareTMS.dat");
	model(0x1111);
	EXPECT_EQ(GetSystemType(), 0);
}

// The demo disk's table: the simulator's default model is of type 5 with
// remote type 1, and every decoder and the translated remote have a model.
TEST_F(FirmwareTest, ShippedTableDescribesTheDemoModels)
{
	// If the file cannot be opened, the copy on the demo disk is empty and the ASSERT on the load
	// ends the test before the unset pointers are used.
	std::ifstream in(std::string(TEST_DATA_DIR) + "/FirmwareTMS.dat", std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	put("/ProgramFiles/Settings/FirmwareTMS.dat", bytes.str());
	byte *header, *record, *after;
	ASSERT_EQ(LoadFirmwareDat(&header, &record, &after), 1);
	// The shipped file must end with its last record; unlike in the load test, no trailing bytes
	// are accepted.
	EXPECT_EQ(after - header, std::ptrdiff_t(bytes.str().size()));
	bool types[8] = {}, remote2 = false, defaultFound = false;
	for (; record < after; record += 348) {
		uint16_t id = uint16_t(record[0] | record[1] << 8);
		uint32_t type, remote;
		std::memcpy(&type, record + 292, 4);
		std::memcpy(&remote, record + 320, 4);
		// Types of 8 and above would index past the array; they are passed over, not refused.
		if (type < 8)
			types[type] = true;
		remote2 |= remote == 2;
		// Only the first record of the default id is checked, as the lookup takes the first of
		// equal ids.
		if (id == sim::kDefaultModel && !defaultFound) {
			defaultFound = true;
			EXPECT_EQ(type, 5u);
			EXPECT_EQ(remote, 1u);
		}
	}
	EXPECT_TRUE(defaultFound);
	EXPECT_TRUE(types[5] && types[6] && types[7]);
	EXPECT_TRUE(remote2);
	EXPECT_EQ(GetSystemType(), 5);
}

TEST_F(FirmwareTest, TimeBlockDecodesLikeTheFirmwareRecord)
{
	put("/ProgramFiles/Settings/FirmwareTMS.dat", table(kTwo));
	// The two models have types 5 and 6, so the same blocks go through the decoder choice of two
	// system types.
	for (int sysId : {0x5A01, 0x1111}) {
		model(sysId);
		for (const FlashTimeCase &c : kFlashTimeCases) {
			SCOPED_TRACE(testing::Message() << std::hex << sysId << " "
			                                << int(c.block[0]) << int(c.block[6]));
			FlashTimeRecord r;
			// Filled with a pattern so that a field the decoder leaves unwritten does not pass as
			// a zero.
			std::memset(&r, 0xA5, sizeof r);
			ASSERT_EQ(FlashTimeDecode(c.block, &r), 1);
			EXPECT_EQ(r.utcOffset, c.utcOffset);
			EXPECT_EQ(r.unknown0, c.unknown0);
			EXPECT_EQ(r.unknown1, c.unknown1);
			EXPECT_EQ(r.unknown2, c.unknown2);
			EXPECT_EQ(r.unknown3, c.unknown3);
			EXPECT_EQ(r.unknown4, c.unknown4);
			EXPECT_EQ(r.unknown5, c.unknown5);
			EXPECT_EQ(r.dstState, c.dstState);
			EXPECT_EQ(r.unknown6, c.unknown6);
			EXPECT_EQ(r.unknown7, c.unknown7);
			// Where the record takes exactly eight bytes, it must equal the raw block byte for
			// byte; with another layout only the fields can be compared.
			if (sizeof r == 8)
				EXPECT_EQ(std::memcmp(&r, c.block, 8), 0);
		}
	}
	FlashTimeRecord r = {};
	EXPECT_EQ(FlashTimeDecode(nullptr, &r), 0);
	EXPECT_EQ(FlashTimeDecode(kFlashTimeCases[0].block, nullptr), 0);
	// Called directly, the three decoders need no model and must agree on the first case.
	for (auto decode :
	     {FlashTimeDecode_ST_TMSS, FlashTimeDecode_ST_TMST, FlashTimeDecode_ST_TMSC}) {
		ASSERT_EQ(decode(kFlashTimeCases[0].block, &r), 1);
		EXPECT_EQ(r.utcOffset, -480);
		EXPECT_EQ(r.dstState, 3);
	}
}

TEST_F(FirmwareTest, TimeInfoNeedsAKnownModelAndTheSymbol)
{
	put("/ProgramFiles/Settings/FirmwareTMS.dat",
	    table({{0x5A01, 5, 1}, {0x5A02, 6, 1}, {0x5A03, 7, 1}, {0x5A10, 3, 1}}));
	struct Case {
		int sysId;
		bool withSymbol;
		int result;
	} cases[] = {
	        {0x5A01, true, 1},  {0x5A02, true, 1},
	        {0x5A03, true, 1},  {0x5A10, true, 0}, // no decoder for type 3
	        {0x4444, true, 0},                     // model not in the table
	        {0x5A01, false, 0},                    // firmware without "_timeInfo"
	};
	// Three and a half hours, negative: a lost sign or an offset cut to whole hours would show.
	cfg.tzOffsetMinutes = -210;
	cfg.dst = true;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sysId);
		model(c.sysId, c.withSymbol ? std::vector<std::string>{}
		                            : std::vector<std::string>{FW_SYM_TIME_INFO});
		FlashTimeRecord r;
		std::memset(&r, 0x5A, sizeof r);
		EXPECT_EQ(FlashTimeGetInfo(&r), c.result);
		if (c.result) {
			EXPECT_EQ(r.utcOffset, -210);
			EXPECT_EQ(r.dstState, 3);
		} else {
			// On failure the fill pattern must still stand in both bytes of the offset.
			EXPECT_EQ(r.utcOffset, int16_t(0x5A5A));
		}
		// Decoding the block directly must agree with the query above. Without the symbol there is
		// no block to decode, so that case is left out.
		if (c.result)
			EXPECT_EQ(FlashTimeDecode(FIS_vFlashBlockTimeInfo(), &r), 1);
		else if (c.withSymbol)
			EXPECT_EQ(FlashTimeDecode(FIS_vFlashBlockTimeInfo(), &r), 0);
	}
	EXPECT_EQ(FlashTimeGetInfo(nullptr), 0);
}

// Any bytes as the model table: a refusal, or records that lie inside it.
TEST_F(FirmwareTest, RandomModelTables)
{
	// The fixed seed gives the same tables on every run, so a failing round can be repeated by its
	// number.
	std::mt19937 rng(1234);
	for (int round = 0; round < 300; round++) {
		SCOPED_TRACE(round);
		std::string file(rng() % 1200, '\0');
		// Three bytes in four are 0 to 7, which makes ids like the 0 to 3 asked for below far
		// likelier than evenly spread bytes would.
		for (char &c : file)
			c = char(rng() % 4 ? rng() % 8 : rng());
		// Random bytes would hardly ever have the right magic, so three in four of the files long
		// enough get a good header and reach the count check. Three records need 1064 bytes and
		// can fit; four need 1412, more than the longest file of 1199, and must be refused.
		if (file.size() >= 20 && rng() % 4) {
			put32(file, 0, 0x12345678);
			put32(file, 8, 0);
			const uint32_t counts[] = {
			        0, 1, 2, 3, 4, uint32_t(rng()), 0x40000001u, 0xFFFFFFFFu};
			put32(file, 12, counts[rng() % 8]);
		}
		model(int(rng() % 4));
		put("/ProgramFiles/Settings/FirmwareTMS.dat", file);
		byte *header, *first, *after;
		if (LoadFirmwareDat(&header, &first, &after)) {
			EXPECT_LE(after - header, std::ptrdiff_t(file.size()));
			EXPECT_EQ((after - first) % 348, 0);
		}
		// The results are not checked: these calls only have to get through whatever image was
		// accepted or refused.
		GetSystemType();
		FlashTimeRecord r;
		FlashTimeGetInfo(&r);
	}
}
