// Writes the demo disk's receiver model table FirmwareTMS.dat: a 20-byte
// header (magic, file version, format word 0, record count, table revision)
// followed by one 348-byte record per model. All integers little-endian.
//
//   mkfirmwaredat OUT            writes the table to OUT
//   mkfirmwaredat --check FILE   exits 1 unless FILE holds exactly that table
//   mkfirmwaredat --neutral OUT  the same models named for any plug-in (the
//                                SDK's demo disk): no "Chronavel" in them
//
// The models are our own demo receivers; the simulator's default model 0x5A01
// is the first one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kMagic = 0x12345678;
constexpr uint32_t kFileVersion = 1;
constexpr uint32_t kTableRevision = 20250601;
constexpr size_t kHeaderSize = 20;
constexpr size_t kRecordSize = 348;

// Byte offsets inside a record. The program reads sysId, systemType and
// remoteType; the rest describes the model for people and other tools.
constexpr size_t kSysIdAt = 0;
constexpr size_t kNameAt = 2; // model name, 0-terminated, 64 bytes
constexpr size_t kNameSize = 64;
constexpr size_t kFirmwareAt = 66; // firmware release text, 32 bytes
constexpr size_t kFirmwareSize = 32;
constexpr size_t kTunersAt = 98; // tuner count and kind letters, 8 bytes
constexpr size_t kSystemTypeAt = 292;
constexpr size_t kFlashSizeAt = 296; // flash size in KiB
constexpr size_t kRamSizeAt = 300;   // RAM size in KiB
constexpr size_t kRemoteTypeAt = 320;
constexpr size_t kOsdWidthAt = 324;
constexpr size_t kOsdHeightAt = 326;

struct Model {
	uint16_t sysId;
	const char *name;
	const char *firmware;
	const char *tuners;
	uint32_t systemType; // 5 ST_TMSS, 6 ST_TMST, 7 ST_TMSC
	uint32_t remoteType; // 2: the remote whose keys are translated
	uint32_t flashKiB, ramKiB;
};

const Model kModels[] = {
        {0x5A01, "Chronavel Demo S2 HD (satellite)", "CHV-S 1.04.12", "2S", 5, 1, 65536, 131072},
        {0x5A02, "Chronavel Demo T2 HD (terrestrial)", "CHV-T 1.04.12", "2T", 6, 1, 65536, 131072},
        {0x5A03, "Chronavel Demo C2 HD (cable)", "CHV-C 1.04.12", "2C", 7, 1, 65536, 131072},
        {0x5A04, "Chronavel Demo S2 Compact", "CHV-S 1.04.12", "2S", 5, 2, 32768, 131072},
        {0x5A05, "Chronavel Demo T2 Compact", "CHV-T 1.04.12", "2T", 6, 2, 32768, 131072},
        {0x5A06, "Chronavel Demo C1 Basic", "CHV-C 1.03.07", "1C", 7, 2, 32768, 65536},
        {0x5A10, "Chronavel Demo Classic (old family)", "CHV-L 0.98.01", "1S", 3, 1, 16384, 32768},
};

void put16(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
	out[at] = uint8_t(v);
	out[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		out[at + i] = uint8_t(v >> (8 * i));
}

void putText(std::vector<uint8_t> &out, size_t at, size_t size, const char *text)
{
	size_t n = std::strlen(text);
	if (n >= size)
		n = size - 1;
	std::memcpy(&out[at], text, n);
}

// The names without the program's: "Chronavel Demo S2 HD" is "Demo S2 HD".
std::string neutralName(const char *name)
{
	std::string s = name;
	const std::string prefix = "Chronavel ";
	return s.rfind(prefix, 0) == 0 ? s.substr(prefix.size()) : s;
}

// "CHV-S 1.04.12" is "DEMO-S 1.04.12".
std::string neutralFirmware(const char *firmware)
{
	std::string s = firmware;
	return s.rfind("CHV-", 0) == 0 ? "DEMO-" + s.substr(4) : s;
}

std::vector<uint8_t> buildTable(bool neutral)
{
	const size_t count = sizeof(kModels) / sizeof(kModels[0]);
	std::vector<uint8_t> out(kHeaderSize + kRecordSize * count, 0);
	put32(out, 0, kMagic);
	put32(out, 4, kFileVersion);
	put32(out, 8, 0);
	put32(out, 12, uint32_t(count));
	put32(out, 16, kTableRevision);
	for (size_t i = 0; i < count; i++) {
		const Model &m = kModels[i];
		size_t r = kHeaderSize + kRecordSize * i;
		put16(out, r + kSysIdAt, m.sysId);
		putText(out, r + kNameAt, kNameSize,
		        neutral ? neutralName(m.name).c_str() : m.name);
		putText(out, r + kFirmwareAt, kFirmwareSize,
		        neutral ? neutralFirmware(m.firmware).c_str() : m.firmware);
		putText(out, r + kTunersAt, 8, m.tuners);
		put32(out, r + kSystemTypeAt, m.systemType);
		put32(out, r + kFlashSizeAt, m.flashKiB);
		put32(out, r + kRamSizeAt, m.ramKiB);
		put32(out, r + kRemoteTypeAt, m.remoteType);
		put16(out, r + kOsdWidthAt, 720);
		put16(out, r + kOsdHeightAt, 576);
	}
	return out;
}

int usage()
{
	std::cerr << "usage: mkfirmwaredat OUT | mkfirmwaredat --check FILE | "
	             "mkfirmwaredat --neutral OUT\n";
	return 2;
}

} // namespace

int main(int argc, char **argv)
{
	bool neutral = argc == 3 && std::string(argv[1]) == "--neutral";
	std::vector<uint8_t> table = buildTable(neutral);
	if (neutral) {
		argv++;
		argc--;
	}
	if (argc == 3 && std::string(argv[1]) == "--check") {
		std::ifstream in(argv[2], std::ios::binary);
		if (!in) {
			std::cerr << argv[2] << ": cannot read\n";
			return 1;
		}
		std::vector<uint8_t> have((std::istreambuf_iterator<char>(in)),
		                          std::istreambuf_iterator<char>());
		if (have != table) {
			std::cerr << argv[2] << ": differs from the generated table ("
			          << have.size() << " bytes, expected " << table.size()
			          << "); regenerate it with mkfirmwaredat\n";
			return 1;
		}
		return 0;
	}
	if (argc != 2 || argv[1][0] == '-')
		return usage();
	std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(table.data()), std::streamsize(table.size()));
	out.close();
	if (!out) {
		std::cerr << argv[1] << ": cannot write\n";
		return 1;
	}
	return 0;
}
