// What every fuzz target shares: a simulated receiver on a disk of its own in
// memory, made fresh for each input (the layer's globals back at their
// load-time values, the receiver reset, the disk as it was laid out), a control line
// that can make one host call fail, and checks that end the run with the
// input saved.
//
// An input may start with a control line: "!" followed by blank-separated
// words, ended by a line feed. Words are a letter and a number:
//   aN     the Nth host allocation from now fails
//   oK.N   the Nth call of file operation K (sim::FileOp order) fails
// and whatever else a target reads (for example lN for the OSD language).
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "sim.h"

namespace sim
{
// In sim/host/fuzzreset.cpp.
void fuzzKeep();
void fuzzReset();
void fuzzConfigure(const Config &cfg);
} // namespace sim

namespace fuzz
{

// The layer's globals between the link-order sentinels (snapshot.cpp).
void snapshotTake();
void snapshotRestore();
bool snapshotHolds(const void *address);

[[noreturn]] void die(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Names the failed check on stderr; die() follows with the details.
void failedCheck(const char *file, int line, const char *condition);

#define FUZZ_CHECK(cond, ...)                                                                      \
	do {                                                                                       \
		if (!(cond)) {                                                                     \
			::fuzz::failedCheck(__FILE__, __LINE__, #cond);                            \
			::fuzz::die(__VA_ARGS__);                                                  \
		}                                                                                  \
	} while (0)

// The bytes as a C string literal, for messages.
std::string quoted(const std::string &bytes);

// Once per process. The disk is the demo disk; prepare (when given) may
// change it (a host folder then, laid out for the copy into memory) before
// it is recorded as the state every input starts from.
void setUp(const sim::Config &base,
           const std::function<void(const std::string &root)> &prepare = {});
// Before every input; with a configuration, the receiver answers as that
// one does (model, language, clock, time zone), on the same disk.
void fresh(const sim::Config *cfg = nullptr);
// The configuration setUp() started from.
const sim::Config &baseConfig();

// Files of the receiver's disk (the fuzzing host's memory disk, see
// sim/fuzzhost/memfs.h), for setting up an input and checking its result.
std::string hostPath(const std::string &receiverPath);
void put(const std::string &receiverPath, const std::string &bytes);
std::optional<std::string> get(const std::string &receiverPath);
void remove(const std::string &receiverPath);
void makeFolder(const std::string &receiverPath);

// The rule's three lines as a save writes them ("DefaultRule=Europe",
// "DSTStartRule=1,6,3,02:00", "DSTEndRule=..."), from its eleven fields in
// the menu's order: mode, then the start's and the end's ordinal, weekday,
// month, hour and minute.
std::array<std::string, 3> ruleLines(const uint8_t f[11]);

struct Control {
	std::map<char, long> words;
	int faultOp = -1; // sim::FileOp as a number, -1 for none
	long faultNth = 0;
	long allocNth = 0;
	long get(char letter, long otherwise) const
	{
		auto it = words.find(letter);
		return it == words.end() ? otherwise : it->second;
	}
};

// Splits the control line off the input (when there is one).
Control parseControl(const uint8_t *&data, size_t &size);
// Arms the control's fault and remembers the call counts it counts from.
void arm(const Control &c);
void disarm();
// True once the armed fault has happened (a call did fail).
bool faultHit();

// Nothing of the receiver's is still held: no block, no open file, no
// unknown free, the directory stack empty and the folder back where it was
// (the last two unless the armed fault refused a close or a change of
// folder).
void checkClean(const char *where, const std::string &startDir);

} // namespace fuzz
