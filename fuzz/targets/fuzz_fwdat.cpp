// "FirmwareTMS.dat" on arbitrary bytes: model lookup, the firmware time
// setting that depends on it, and the remote type with its key translation.
//
// Input: [control line] then the file's bytes. Control words: mN the
// receiver's model number, tN the firmware's offset in minutes, dN its DST
// flag, kN a key code sent through the hook; aN / oK.N a failing host call.
#include <cstring>
#include <string>

#include "harness.h"
#include "wyvex_private.h"

namespace
{

const char kStartDir[] = "/ProgramFiles";
const char kFile[] = "/ProgramFiles/Settings/FirmwareTMS.dat";

// Reads four bytes, least significant first, with no bounds check of its own: the caller must know
// that at + 4 does not pass the end.
uint32_t read32(const std::string &s, size_t at)
{
	uint32_t v = 0;
	for (int i = 0; i < 4; i++)
		v |= uint32_t((unsigned char)s[at + i]) << (8 * i);
	return v;
}

// What the file says about the model, read here from the record layout: a
// file whose records do not all lie inside it is refused.
struct Expect {
	// found implies valid. With found false the two types stay 0 and mean nothing, so the checks
	// put their own defaults in place.
	bool valid = false;
	bool found = false;
	int systemType = 0;
	int remoteType = 0;
};

Expect expect(const std::string &file, int model)
{
	Expect e;
	// The size test must come first, since it is what makes the header reads after it stay inside
	// the string.
	if (file.size() < 20 || read32(file, 0) != 0x12345678u || read32(file, 8) != 0)
		return e;
	uint32_t count = read32(file, 12);
	// Dividing the room left avoids an overflow that count * 348 could have. Bytes after the last
	// record are allowed: a file of 720 bytes has room for (720 - 20) / 348 = 2 records.
	if (count > (file.size() - 20) / 348)
		return e;
	e.valid = true;
	for (uint32_t i = 0; i < count; i++) {
		size_t r = 20 + size_t(i) * 348;
		uint16_t id = uint16_t((unsigned char)file[r] | (unsigned char)file[r + 1] << 8);
		if (id != uint16_t(model))
			continue;
		e.found = true;
		e.systemType = int(read32(file, r + 292));
		e.remoteType = int(read32(file, r + 320));
		// With duplicate model numbers the first record wins.
		break;
	}
	return e;
}

// The remote whose coloured and paging keys send other codes.
dword translated(dword key)
{
	// Applied once, never chained: 0x10025 gives 0x10045 and stops there, although 0x10045 has an
	// entry too.
	static const dword map[][2] = {{0x10024, 0x10048}, {0x10025, 0x10045}, {0x10026, 0x10046},
	                               {0x1003E, 0x10049}, {0x1003F, 0x10047}, {0x10045, 0x10044},
	                               {0x10047, 0x1003F}, {0x10048, 0x10024}, {0x10049, 0x10025},
	                               {0x1004A, 0x10026}};
	for (auto &m : map)
		if (m[0] == key)
			return m[1];
	return key;
}

dword seenEvent, seenParam1, seenParam2;
dword recordingHandler(word event, dword param1, dword param2)
{
	seenEvent = event;
	seenParam1 = param1;
	seenParam2 = param2;
	// An odd parameter comes back and an even one gives 0, so the caller can see how the hook
	// treats both kinds of answer.
	return param1 & 1 ? param1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	sim::Config cfg;
	cfg.startDir = kStartDir;
	fuzz::setUp(cfg);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::Control c = fuzz::parseControl(data, size);
	sim::Config cfg = fuzz::baseConfig();
	cfg.model = int(c.get('m', sim::kDefaultModel) & 0xFFFF);
	// Wraps to 16 signed bits, so t40000 becomes -25536.
	cfg.tzOffsetMinutes = int(int16_t(c.get('t', 60)));
	cfg.dst = c.get('d', 0) != 0;
	fuzz::fresh(&cfg);
	std::string file((const char *)data, size);
	fuzz::put(kFile, file);
	Expect e = expect(file, cfg.model);

	fuzz::arm(c);
	int type = GetSystemType();
	FlashTimeRecord rec;
	// The fill pattern makes any write to the record visible when the read is expected to fail.
	std::memset(&rec, 0x5A, sizeof rec);
	int got = FlashTimeGetInfo(&rec);
	byte *header = nullptr, *first = nullptr, *after = nullptr;
	int loaded = LoadFirmwareDat(&header, &first, &after);
	FwTapTask *task = sim::currentTapTask();
	// The slot must hold the handler before the hook goes in; removal is later checked to give
	// back this same pointer.
	task->eventHandler = recordingHandler;
	int hooked = KeyTranslate(1, recordingHandler);
	bool hit = fuzz::faultHit();
	fuzz::disarm();

	// These bounds must hold even when a host call failed; the exact results below are compared
	// only when none did.
	if (loaded) {
		FUZZ_CHECK(header == FirmwareDatImage && first == header + 20, "record pointers");
		FUZZ_CHECK(after >= first && after <= header + FirmwareDatLength,
		           "the records end %ld bytes past the image",
		           long(after - header) - long(FirmwareDatLength));
		FUZZ_CHECK((after - first) % 348 == 0, "whole records");
	}
	if (!hit) {
		FUZZ_CHECK(loaded == (e.valid ? 1 : 0), "loaded %d, valid %d", loaded, e.valid);
		FUZZ_CHECK(type == (e.found ? e.systemType : 0), "system type %d, expected %d",
		           type, e.found ? e.systemType : 0);
		bool decodes = e.found && e.systemType >= 5 && e.systemType <= 7;
		FUZZ_CHECK(got == (decodes ? 1 : 0), "time setting read %d", got);
		if (decodes) {
			FUZZ_CHECK(rec.utcOffset == cfg.tzOffsetMinutes, "offset %d",
			           rec.utcOffset);
			FUZZ_CHECK(rec.dstState == (cfg.dst ? 3 : 0), "DST state %d", rec.dstState);
		} else {
			FlashTimeRecord untouched;
			std::memset(&untouched, 0x5A, sizeof untouched);
			FUZZ_CHECK(!std::memcmp(&rec, &untouched, sizeof rec), "record changed");
		}
		FUZZ_CHECK(hooked == 1, "hook installed");
		FUZZ_CHECK(RemoteType == (e.found ? e.remoteType : 1), "remote type %d",
		           RemoteType);
	}
	if (hooked) {
		FUZZ_CHECK(task->eventHandler == KeyTranslateHook, "the slot holds the hook");
		// Bits 0 to 16 are the key, bits 17 and 18 the flags. 0x30024 splits into key 0x10024 and
		// flags 0x20000; with remote type 2 the handler must then see 0x30048.
		dword key = dword(c.get('k', 0x10024)) & 0x1FFFF;
		dword flags = 0x20000u * (dword(c.get('k', 0)) >> 17 & 3);
		dword r = KeyTranslateHook(EVT_KEY, flags | key, 77);
		// Uses the program's own RemoteType, not the expected one, so the check also holds after a
		// failed host call.
		dword want = RemoteType == 2 ? translated(key) : key;
		FUZZ_CHECK(seenEvent == EVT_KEY && seenParam1 == (flags | want) && seenParam2 == 77,
		           "key 0x%x reached the handler as 0x%x", key, seenParam1);
		// A non-zero answer must come back as the untranslated key: 0x1003E reaches the handler as
		// 0x10049, which is odd, and the hook returns 0x1003E with its flags.
		FUZZ_CHECK(r == ((flags | want) & 1 ? (flags | key) : 0), "hook result 0x%x", r);
		r = KeyTranslateHook(EVT_IDLE, flags | key, 5);
		FUZZ_CHECK(seenEvent == EVT_IDLE && seenParam1 == (flags | key) && seenParam2 == 5,
		           "idle events pass unchanged");
		FUZZ_CHECK(KeyTranslate(1, recordingHandler) == 0, "a second hook is refused");
		FUZZ_CHECK(KeyTranslate(0, recordingHandler) == 1, "the hook comes out");
		FUZZ_CHECK(task->eventHandler == recordingHandler, "the slot is given back");
	}
	UnloadFirmwareDat();
	fuzz::checkClean("after unloading", kStartDir);
	return 0;
}
