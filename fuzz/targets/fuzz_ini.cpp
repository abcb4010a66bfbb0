// The INI engine on arbitrary file bytes: open (with the journal of a save
// cut short beside the file, when there is one), gets and sets, a save, and
// a reopen that must give back exactly the text that was saved.
//
// Input: [control line] operations line, then the file's bytes.
// Operations are separated by "|": "KEY=VALUE" sets, "KEY" gets.
// Control words: pN where the file lies (0 the current folder, 1 the
// application folder, 2 /ProgramFiles/Settings, 3 /ProgramFiles); mN the
// maximum length of the gets (1..255); jN the journal Fuzz.ini.new beside
// it (1 the bytes after a line "=====" in the file's bytes, 2 the same
// behind the header of a complete journal, 3 a folder of that name with a
// file in it); kN with a journal, the file as a save cut short leaves it (1
// none, 2 and more its first N - 2 bytes of the journal's text); aN / oK.N a
// failing host call.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "harness.h"
#include "wyvex_private.h"

namespace
{

const char kName[] = "Fuzz.ini";
const char kApp[] = "Chronavel";
const char kStartDir[] = "/ProgramFiles/Settings/Fonts";
const char *const kPlaces[4] = {"/ProgramFiles/Settings/Fonts", "/ProgramFiles/Settings/Chronavel",
                                "/ProgramFiles/Settings", "/ProgramFiles"};
const int kCodes[4] = {INILOCATION_AtCurrentDir, INILOCATION_AtAppName, INILOCATION_AtSettings,
                       INILOCATION_AtProgramFiles};

const char kSeparator[] = "\n=====\n";

// CRC-32 of zip and PNG, for journals that prove themselves complete.
uint32_t crc32(const std::string &s)
{
	uint32_t crc = 0xFFFFFFFFu;
	for (unsigned char ch : s) {
		crc ^= ch;
		for (int bit = 0; bit < 8; bit++)
			crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
	}
	return ~crc;
}

const std::string kMark("\0WyvexJ", 7);

void put32(std::string &h, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		h += char(v >> (8 * i) & 0xFF);
}

// The header an earlier build's save wrote before the text of its journal
// (format 1: no time, no mark): the layer finishes it as a marked one.
std::string header(const std::string &text)
{
	std::string h = kMark + "1";
	put32(h, uint32_t(text.size()));
	put32(h, crc32(h + text));
	return h;
}

// The text a journal holds when it proves itself complete: the header of
// exactly that text, and no NUL in it. Format 1 as above; formats 2 (whole)
// and 3 (marked) with the save's time after the length, and the sum taken
// with format 2 in the mark's place.
std::optional<std::string> completeText(const std::string &journal)
{
	if (journal.size() >= 16 && journal.compare(0, 8, kMark + "1") == 0) {
		std::string text = journal.substr(16);
		if (text.find('\0') == std::string::npos && journal.substr(0, 16) == header(text))
			return text;
		return std::nullopt;
	}
	if (journal.size() < 20 || journal.compare(0, 7, kMark) != 0 ||
	    (journal[7] != '2' && journal[7] != '3'))
		return std::nullopt;
	std::string text = journal.substr(20);
	std::string h = kMark + "2" + journal.substr(8, 8);
	std::string sum;
	put32(sum, crc32(h + text));
	if (text.find('\0') != std::string::npos || journal.substr(16, 4) != sum ||
	    journal.substr(8, 4) != std::string(h.substr(8, 4)) ||
	    uint32_t((unsigned char)journal[8] | (unsigned char)journal[9] << 8 |
	             (unsigned char)journal[10] << 16 |
	             uint32_t((unsigned char)journal[11]) << 24) != text.size())
		return std::nullopt;
	return text;
}

// A file of the journal's name is the layer's own when it starts with the
// mark (or is the start of it: a journal torn before or in its first write)
// and the format byte after the mark is one the layer writes (2, 3, or 1 of
// the earlier build) or marks spent (0). Only its own ones it removes, and
// only from a place it reads.
bool ours(const std::string &journal)
{
	if (journal.size() < kMark.size())
		return journal == kMark.substr(0, journal.size());
	return journal.compare(0, kMark.size(), kMark) == 0 &&
	       (journal.size() == kMark.size() || (journal[7] >= '0' && journal[7] <= '3'));
}

std::string place(int p)
{
	return std::string(kPlaces[p]) + "/" + kName;
}

// The engine finds a key as text: the key's first byte must not be a
// character-table selector (the search steps over those), and no line end
// may sit in the key (the value would end inside it).
bool keyRoundTrips(const std::string &key)
{
	return (key.empty() || (unsigned char)key[0] >= 0x20) &&
	       key.find_first_of("\r\n") == std::string::npos;
}

bool valueRoundTrips(const std::string &value, size_t maxLength)
{
	return !value.empty() && value.size() <= maxLength &&
	       value.find_first_of("\r\n") == std::string::npos;
}

std::string getValue(const std::string &key, dword maxLength, const char *defaultText)
{
	char *out = (char *)std::malloc(maxLength + 1);
	FUZZ_CHECK(INIGetString(key.c_str(), out, defaultText, maxLength) == 1, "get gives 1");
	std::string v(out);
	std::free(out);
	FUZZ_CHECK(v.size() <= maxLength, "value of %zu bytes for a maximum of %u", v.size(),
	           maxLength);
	return v;
}

std::string bufferText()
{
	if (!INIBuffer)
		return std::string();
	size_t n = strnlen(INIBuffer, BufferSize);
	FUZZ_CHECK(n < BufferSize, "the text fills its block without a NUL");
	return std::string(INIBuffer, n);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	sim::Config cfg;
	cfg.startDir = kStartDir;
	fuzz::setUp(cfg, [](const std::string &root) {
		std::string app = root + "/ProgramFiles/Settings/Chronavel";
		if (mkdir(app.c_str(), 0755) != 0)
			fuzz::die("cannot make %s", app.c_str());
	});
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::fresh();
	fuzz::Control c = fuzz::parseControl(data, size);
	const char *bytes = (const char *)data;
	const char *nl = (const char *)memchr(bytes, '\n', size);
	if (!nl)
		return 0;
	std::string ops(bytes, size_t(nl - bytes));
	std::string file(nl + 1, size - size_t(nl + 1 - bytes));
	// The first change of folder learns the host's success value; when that
	// very call is refused, every later change is judged the wrong way round
	// for the program's life (the layer cannot tell), and nothing below holds.
	if (c.faultOp == int(sim::FileOp::ChangeDir) && c.faultNth == 1)
		return 0;
	int p = int(c.get('p', 2) & 3);
	dword maxLength = dword(c.get('m', 255));
	if (maxLength < 1 || maxLength > 255)
		maxLength = 255;
	int j = int(c.get('j', 0) & 3);
	long k = c.get('k', 0);
	const std::string journalName = place(p) + ".new";
	std::optional<std::string> journal, finished, fileBefore = file;
	if (j == 1 || j == 2) {
		size_t cut = file.find(kSeparator);
		journal = cut == std::string::npos ? std::string() : file.substr(cut + 7);
		file = file.substr(0, cut);
		if (j == 2)
			journal = header(*journal) + *journal;
		fuzz::put(journalName, *journal);
		auto whole = completeText(*journal);
		if (k == 1)
			fileBefore.reset();
		else if (k >= 2 && whole)
			fileBefore = whole->substr(0, size_t(k - 2));
		else
			fileBefore = file;
		// A whole journal finishes only a missing file or one that holds
		// the start of its text: only the save leaves it so.
		if (whole &&
		    (!fileBefore || whole->compare(0, fileBefore->size(), *fileBefore) == 0))
			finished = whole;
	} else if (j == 3) {
		fuzz::makeFolder(journalName);
		fuzz::put(journalName + "/kept", "");
	}
	if (fileBefore)
		fuzz::put(place(p), *fileBefore);
	file = fileBefore.value_or("");
	const bool there = fileBefore || finished;

	fuzz::arm(c);
	int r = INIOpenFile(kName, kApp);
	// A folder in the journal's place cannot be read: it may be a whole
	// journal, so its place is not read either.
	if (!fuzz::faultHit())
		FUZZ_CHECK(r == (j == 3  ? INILOCATION_None
		                 : there ? kCodes[p]
		                         : INILOCATION_NewFile),
		           "opened with %d, the file is at %d", r, there ? kCodes[p] : 1);
	if (!fuzz::faultHit() && journal) {
		// The layer's own journals go, a whole one finishing its save;
		// a file of anyone else's of that name stays as it is.
		FUZZ_CHECK(ours(*journal) && there ? !fuzz::get(journalName)
		                                   : fuzz::get(journalName) == journal,
		           "the journal is %s",
		           ours(*journal) && there ? "still there" : "changed");
		FUZZ_CHECK(fuzz::get(place(p)) == (finished ? finished : fileBefore),
		           "after the open the file is %s",
		           finished ? "not the journal's text" : "not the old file");
	}
	if (finished)
		file = *finished;
	std::string text = bufferText();
	if (!fuzz::faultHit() && r >= INILOCATION_AtCurrentDir) {
		// Text after a NUL is ignored; a last line without a line end
		// gains one.
		std::string visible = file.c_str();
		FUZZ_CHECK(text == visible || text == visible + "\r\n",
		           "the opened text is the file's text");
		FUZZ_CHECK(text.back() == '\n' || text.back() == '\r',
		           "the opened text ends with a line end");
	}

	size_t start = 0;
	while (start <= ops.size()) {
		size_t bar = ops.find('|', start);
		if (bar == std::string::npos)
			bar = ops.size();
		std::string item = ops.substr(start, bar - start);
		start = bar + 1;
		size_t eq = item.find('=');
		if (eq == std::string::npos) {
			getValue(item, maxLength, "a default of some length");
			continue;
		}
		std::string key = item.substr(0, eq).c_str(), value = item.substr(eq + 1).c_str();
		int set = INISetString(key.c_str(), value.c_str());
		// Lookups step over a character-table selector at the start of
		// the text; the selector 0x10 is three bytes long and swallows
		// the first byte of a key appended to a text of two bytes.
		bool selector = INIBuffer && INIBuffer[0] == 0x10;
		if (set == 1 && !fuzz::faultHit() && !selector && keyRoundTrips(key) &&
		    valueRoundTrips(value, maxLength)) {
			std::string back = getValue(key, maxLength, "");
			FUZZ_CHECK(back == value, "set \"%s\" to \"%s\", reads \"%s\"", key.c_str(),
			           value.c_str(), back.c_str());
		}
	}

	std::string saved = bufferText();
	int location = r >= INILOCATION_AtCurrentDir ? r : INILOCATION_AtSettings;
	int w = INISaveFile(kName, location, kApp);
	std::string at = place(location == INILOCATION_AtCurrentDir ? 0
	                       : location == INILOCATION_AtAppName  ? 1
	                       : location == INILOCATION_AtSettings ? 2
	                                                            : 3);
	// The save must leave the old file (none, when it was elsewhere) or
	// the new one, whole, or a complete journal of the new one, which the
	// next open finishes.
	std::optional<std::string> before;
	if (location == kCodes[p] && there)
		before = file;
	auto now = fuzz::get(at);
	bool fresh = now && *now == saved;
	auto left = fuzz::get(at + ".new");
	bool pending = left && completeText(*left) == saved;
	// A save refused because the earlier one cannot be finished now (no
	// memory to read its journal) leaves that journal, which still holds
	// the file's text.
	bool earlier = left && completeText(*left) == before;
	if (INIBuffer)
		FUZZ_CHECK(now == before || fresh || pending || earlier,
		           "after the save the file is neither the old nor the new one, and no "
		           "complete journal holds the new one");
	// A folder in the journal's place, or a file that is not one of the
	// layer's journals, stays: every save there fails and leaves the file.
	// A text that stopped at a NUL before the end of its file is never
	// saved: the bytes after it would be lost.
	bool partial = r >= INILOCATION_AtCurrentDir && file.find('\0') != std::string::npos;
	bool blocked =
	        ((j == 3 || (journal && !ours(*journal))) && location == kCodes[p]) || partial;
	if (!fuzz::faultHit() && INIBuffer && !blocked)
		FUZZ_CHECK(w == 1 && fresh, "save %d, file %s", w, now ? "differs" : "missing");
	if (!fuzz::faultHit() && blocked)
		FUZZ_CHECK(w == 0 && now == before,
		           "a save past a folder of the journal's name: %d, %s", w,
		           now ? fuzz::quoted(*now).c_str() : "none");
	INICloseFile();
	fuzz::disarm();
	fuzz::checkClean("after close", kStartDir);

	if (!fuzz::faultHit() && w == 1) {
		int again = INIOpenFile(kName, kApp);
		FUZZ_CHECK(again == location, "reopened with %d, saved at %d", again, location);
		// (A save from no file and no set writes an empty file, which
		// opens as a line end.)
		FUZZ_CHECK(bufferText() == (saved.empty() ? "\r\n" : saved),
		           "the reopened text is the saved text");
		INICloseFile();
		fuzz::checkClean("after the reopen", kStartDir);
	}
	return 0;
}
