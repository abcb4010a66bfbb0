// The receiver model table (FirmwareTMS.dat) as tapsim reads it, and the
// codes the keys of each kind of remote control send.
#include <cstring>

#include "core.h"
#include "hostfile.h"

namespace tapsim
{
namespace
{

constexpr uint32_t kMagic = 0x12345678;
constexpr size_t kHeaderSize = 20;
constexpr size_t kRecordSize = 348;
constexpr size_t kNameAt = 2, kNameSize = 64;
constexpr size_t kSystemTypeAt = 292, kRemoteTypeAt = 320;

uint32_t le32(const unsigned char *p)
{
	return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// The keys whose codes differ on remote type 2: the code the program expects
// and the code that remote sends for that key, which the plug-in's key
// translation turns back into the first. Each key sends a code of its own,
// as a remote's keys do: Red and ChDown send the two codes no other key of
// that remote sends.
const struct {
	uint32_t key, sent;
} kRemote2[] = {
        {0x10048, 0x10024}, {0x10045, 0x10025}, {0x10046, 0x10026}, {0x10049, 0x1003E},
        {0x10047, 0x1003F}, {0x10044, 0x10045}, {0x1003F, 0x10047}, {0x10024, 0x10048},
        {0x10025, 0x10049}, {0x10026, 0x1004A}, {0x1003E, 0x10044}, {0x1004A, 0x10046},
};

bool parseModels(const std::string &bytes, const std::string &name, std::vector<Model> *models,
                 std::string *error)
{
	const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes.data());
	if (bytes.size() < kHeaderSize || le32(&b[0]) != kMagic || le32(&b[8]) != 0) {
		*error = name + ": not a receiver model table";
		return false;
	}
	uint32_t count = le32(&b[12]);
	if (count > (bytes.size() - kHeaderSize) / kRecordSize) {
		*error = name + ": holds fewer models than its header says";
		return false;
	}
	models->clear();
	for (uint32_t i = 0; i < count; i++) {
		const unsigned char *r = &b[kHeaderSize + kRecordSize * i];
		Model m;
		m.sysId = r[0] | r[1] << 8;
		m.name.assign((const char *)r + kNameAt,
		              strnlen((const char *)r + kNameAt, kNameSize));
		m.systemType = le32(r + kSystemTypeAt);
		m.remoteType = le32(r + kRemoteTypeAt);
		models->push_back(m);
	}
	return true;
}

} // namespace

bool readModels(const std::string &path, std::vector<Model> *models, std::string *error)
{
	std::string bytes, why;
	sim::HostFile got = sim::readHostFile(path, &bytes, &why);
	if (got != sim::HostFile::Read) {
		*error = path + (got == sim::HostFile::NotAFile ? ": " : ": cannot read: ") + why;
		return false;
	}
	return parseModels(bytes, path, models, error);
}

bool modelsOnDisk(const std::string &root, std::vector<Model> *models,
                  std::vector<std::string> *notes)
{
	for (const char *dir : {"/ProgramFiles/", "/ProgramFiles/Settings/"}) {
		std::string path = std::string(dir) + "FirmwareTMS.dat", bytes, why;
		sim::HostFile got = sim::readDiskFile(root, path, &bytes, &why);
		if (got == sim::HostFile::Missing)
			continue;
		std::string error = "the disk's " + path +
		                    (got == sim::HostFile::NotAFile ? ": " : ": cannot read: ") +
		                    why;
		if (got == sim::HostFile::Read &&
		    parseModels(bytes, "the disk's " + path, models, &error))
			return true;
		if (notes)
			notes->push_back(error);
	}
	return false;
}

uint32_t remoteTypeOf(const std::vector<Model> &models, int sysId)
{
	for (const Model &m : models)
		if (m.sysId == (sysId & 0xFFFF))
			return m.remoteType;
	return 1;
}

uint32_t codeOnRemote(uint32_t code, uint32_t remoteType)
{
	if (remoteType == 2)
		for (const auto &k : kRemote2)
			if (k.key == code)
				return k.sent;
	return code;
}

} // namespace tapsim
