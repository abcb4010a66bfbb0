// The contained run: the plug-in runs in a child process, so that its crash
// or hang cannot take tapsim's report with it. The child tells tapsim what
// happens through a pipe (console output, shots, the final state, a fault
// with its backtrace) and keeps a small shared record of where the plug-in
// is now, which tapsim watches to bound each call with --timeout.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "hostfile.h"
#include "tapsim.h"

namespace tapsim
{

namespace
{

// ---- The messages from the child -------------------------------------------
// Each is a head (a type byte, the event number in 64 bits, the length of
// the bytes in 32 bits) and the bytes.
enum : char {
	kInfo = 'I',
	kLoadError = 'L',
	kConsole = 'C',
	kLog = 'G',
	kShot = 'S',
	kOutputError = 'O',
	kFinal = 'F',
	kFields = 'J', // the report's fields from the receiver, as CBOR
	kCrash = 'X',
	kHang = 'H',
};
// 1 type byte + 8 for the event + 4 for the length. The numbers travel in the machine's own byte
// order, which suits both ends because the child is a fork of tapsim.
constexpr size_t kHeadSize = 13;

void putHead(char *head, char type, int64_t event, uint32_t len)
{
	head[0] = type;
	std::memcpy(head + 1, &event, 8);
	std::memcpy(head + 9, &len, 4);
}

void getHead(const char *head, char *type, int64_t *event, uint32_t *len)
{
	*type = head[0];
	std::memcpy(event, head + 1, 8);
	std::memcpy(len, head + 9, 4);
}

// A fault's bytes: the signal number and a newline, then one line per frame
// from the faulting instruction outwards, its fields separated by tabs.
enum FrameField { kFramePc, kFrameFile, kFrameBase, kFrameSymbol, kFrameSymbolAt, kFrameFields };
const char kFrameLine[] = "%lx\t%s\t%lx\t%s\t%lx\n"; // the fields in that order, hex

// Records (shot, info, the final state) are fields that each end in a NUL.
std::string record(std::initializer_list<std::string> parts)
{
	std::string s;
	for (const std::string &p : parts)
		s += p + '\0';
	return s;
}

std::vector<std::string> fieldsOf(const std::string &payload)
{
	std::vector<std::string> parts;
	size_t at = 0;
	while (at < payload.size()) {
		size_t end = payload.find('\0', at);
		if (end == std::string::npos)
			end = payload.size();
		parts.push_back(payload.substr(at, end - at));
		at = end + 1;
	}
	return parts;
}

// The final state: key and value pairs, each key written by the child from
// the receiver and read back by tapsim into the outcome; then a pair
// "unplayed" KEY per key not played. The report's fields follow in a message
// of their own.
struct Ending {
	int mainResult;
	long events;
	int powerCut; // the run's file call the power went at, 0 when it did not
};
struct FinalKey {
	const char *key;
	std::string (*write)(const Ending &);
	void (*read)(Outcome *, const std::string &);
};
long toLong(const std::string &v)
{
	return std::atol(v.c_str());
}
const FinalKey kFinalKeys[] = {
        {"main", [](const Ending &e) { return std::to_string(e.mainResult); },
         [](Outcome *o, const std::string &v) { o->mainResult = int(toLong(v)); }},
        {"events", [](const Ending &e) { return std::to_string(e.events); },
         [](Outcome *o, const std::string &v) { o->events = toLong(v); }},
        {"exited", [](const Ending &) { return std::string(sim::exited() ? "1" : "0"); },
         [](Outcome *o, const std::string &v) { o->exited = v == "1"; }},
        {"exit_calls", [](const Ending &) { return std::to_string(sim::exitCalls()); },
         [](Outcome *o, const std::string &v) { o->exitCalls = toLong(v); }},
        {"held_blocks", [](const Ending &) { return std::to_string(sim::mem().liveBlocks); },
         [](Outcome *o, const std::string &v) { o->heldBlocks = toLong(v); }},
        {"held_bytes", [](const Ending &) { return std::to_string(sim::mem().liveBytes); },
         [](Outcome *o, const std::string &v) { o->heldBytes = toLong(v); }},
        {"peak_bytes", [](const Ending &) { return std::to_string(sim::mem().peakBytes); },
         [](Outcome *o, const std::string &v) { o->peakBytes = toLong(v); }},
        {"regions", [](const Ending &) { return std::to_string(sim::regions().size()); },
         [](Outcome *o, const std::string &v) { o->regionsLeft = toLong(v); }},
        {"osd_empty", [](const Ending &) { return std::string(sim::shownRegions() ? "0" : "1"); },
         [](Outcome *o, const std::string &v) { o->osdEmpty = v == "1"; }},
        {"power_cut", [](const Ending &e) { return std::to_string(e.powerCut); },
         [](Outcome *o, const std::string &v) { o->powerCut = int(toLong(v)); }},
};
const char kUnplayed[] = "unplayed";

// Where the plug-in is, written by the child, read by tapsim.
struct Where {
	// A Call as an int. While it is Call::None no time-out runs, so tapsim's own work between
	// calls is not held against the plug-in.
	volatile int call;
	volatile long event;
	volatile int64_t sinceMs;
	// The key has no terminating NUL; only its first keyLen bytes count.
	volatile int keyLen;
	char key[48];
	// Counts the steps handed out, the one being played included, so it is also the index of the
	// first step never begun.
	volatile long stepsTaken; // of the run's steps
};
// Mapped before the fork, so the same pointer reaches the same shared memory in both processes.
Where *where = nullptr;
// The pipe's write end, set in the child only.
int channel = -1;

// The grace a hung child gets to report where it hangs before it is killed.
constexpr int64_t kHangGraceMs = 3000;
constexpr int kMaxFrames = 48;

// The monotonic clock does not jump when the time of day is set, and it is common to both
// processes, so tapsim can subtract a start time the child wrote.
int64_t nowMs()
{
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ---- The child ----------------------------------------------------------------

void writeAll(const char *p, size_t n)
{
	// A pipe may accept only part of a long message, so the rest is written in further rounds. An
	// interrupted write is tried again; on any other error the message is dropped, as there is no
	// other channel to report it on.
	while (n) {
		ssize_t k = write(channel, p, n);
		if (k < 0 && errno == EINTR)
			continue;
		if (k <= 0)
			return;
		p += k;
		n -= size_t(k);
	}
}

// Safe in a signal handler: no memory is taken.
void sendRaw(char type, const char *data, size_t len)
{
	char head[kHeadSize];
	putHead(head, type, where->event, uint32_t(len));
	writeAll(head, sizeof head);
	writeAll(data, len);
}

// A hang report must not cut into a message half sent.
void send(char type, const std::string &data)
{
	sigset_t hang, old;
	sigemptyset(&hang);
	sigaddset(&hang, SIGUSR2);
	// A SIGUSR2 that arrives now stays pending and is delivered once the old mask is back, after
	// the whole message is out.
	sigprocmask(SIG_BLOCK, &hang, &old);
	sendRaw(type, data.data(), data.size());
	sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The order matters: call is None while the other members change and gets its value last.
// Otherwise tapsim could measure a new call against the start time of the one before and report a
// hang at once.
void setWhere(Call call, long event, const std::string &key)
{
	where->call = int(Call::None);
	where->event = event;
	size_t n = key.size() < sizeof where->key ? key.size() : sizeof where->key;
	std::memcpy(where->key, key.data(), n);
	where->keyLen = int(n);
	where->sinceMs = nowMs();
	where->call = int(call);
}

void onConsole(const char *text, size_t len)
{
	send(kConsole, std::string(text, len));
}

// Uses sendRaw because send needs a std::string: the fault may have struck inside the allocator,
// where taking memory could fail again or block for ever.
void onConsoleInFault(const char *text, size_t len)
{
	sendRaw(kConsole, text, len);
}

// Static, so that a fault handler needs neither the heap nor much stack for its text.
char faultText[16384];
size_t faultAt;

void addf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void addf(const char *format, ...)
{
	if (faultAt >= sizeof faultText)
		return;
	va_list ap;
	va_start(ap, format);
	int n = std::vsnprintf(faultText + faultAt, sizeof faultText - faultAt, format, ap);
	va_end(ap);
	// vsnprintf returns the length the whole text would have had, which can lead past the end.
	// With faultAt at 16380, a 20-byte text gives 16400, which is cut back to 16384; later calls
	// then add nothing.
	if (n > 0)
		faultAt += size_t(n);
	if (faultAt > sizeof faultText)
		faultAt = sizeof faultText;
}

void addFrame(uintptr_t pc)
{
	Dl_info info;
	if (!pc)
		return;
	if (dladdr((void *)pc, &info) && info.dli_fname)
		addf(kFrameLine, (unsigned long)pc, info.dli_fname,
		     (unsigned long)(uintptr_t)info.dli_fbase, info.dli_sname ? info.dli_sname : "",
		     (unsigned long)(uintptr_t)info.dli_saddr);
	else
		addf(kFrameLine, (unsigned long)pc, "", 0ul, "", 0ul);
}

// The instruction the signal interrupted. Where the processor is not one of these the result is 0,
// for which addFrame writes no line.
uintptr_t pcOf(void *context)
{
	const ucontext_t *uc = (const ucontext_t *)context;
	if (!uc)
		return 0;
#if defined(__x86_64__)
	return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
	return uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__mips__)
	return uintptr_t(uc->uc_mcontext.pc);
#elif defined(__aarch64__)
	return uintptr_t(uc->uc_mcontext.pc);
#else
	return 0;
#endif
}

// Recognizes the small routine a signal handler returns through. On the stack it lies between the
// handler's frames and the interrupted code.
bool isSignalReturn(void *address)
{
	Dl_info info;
	return dladdr(address, &info) && info.dli_sname &&
	       (std::strstr(info.dli_sname, "restore_rt") ||
	        std::strstr(info.dli_sname, "sigreturn"));
}

// The fault's message: the signal, then the frames from the faulting
// instruction outwards. The frames of this handler are left out: the stack
// is walked from the signal's own return onwards.
__attribute__((noinline)) void sendFault(char type, int signal, void *context)
{
	// Comes first so that the plug-in's last console output is in the pipe ahead of the fault.
	sim::drainConsoleDevice(onConsoleInFault);
	void *frames[kMaxFrames];
	int n = backtrace(frames, kMaxFrames);
	uintptr_t pc = pcOf(context);
	faultAt = 0;
	addf("%d\n", signal);
	addFrame(pc);
	// from == n means that the place to start is not found yet. The interrupted address itself is
	// looked for first, then the signal's return routine. If neither is on the stack, the message
	// holds only the address added above.
	int from = n;
	for (int i = 0; i < n && from == n; i++)
		if (uintptr_t(frames[i]) == pc)
			from = i + 1;
	for (int i = 0; i < n && from == n; i++)
		if (isSignalReturn(frames[i]))
			from = i + 1;
	// A return address points behind its call. One byte less lies inside the call, so a call that
	// ends a function is not counted to the function after it.
	for (int i = from; i < n; i++)
		addFrame(uintptr_t(frames[i]) - 1);
	sendRaw(type, faultText, faultAt);
}

void onCrash(int signal, siginfo_t *, void *context)
{
	sendFault(kCrash, signal, context);
	// The handler is reset to the default: the signal ends the process once
	// this returns (at once for a raised one, by the fault for the others).
	raise(signal);
}

void onHang(int, siginfo_t *, void *context)
{
	sendFault(kHang, SIGUSR2, context);
	// Ends the process without exit handlers or destructors, since the plug-in is stuck at an
	// unknown point. The status 0 does no harm: tapsim marked the hang before it sent the signal.
	_exit(0);
}

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// A handler needs a stack of its own when the plug-in has overflowed the normal one; without it
// such a crash could not be reported.
char altStack[1 << 16];

void installHandlers()
{
	stack_t ss = {};
	ss.ss_sp = altStack;
	ss.ss_size = sizeof altStack;
	sigaltstack(&ss, nullptr);
	struct sigaction sa = {};
	sa.sa_sigaction = onCrash;
	sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
	sigemptyset(&sa.sa_mask);
	for (int s : kCrashSignals)
		sigaction(s, &sa, nullptr);
	sa.sa_sigaction = onHang;
	sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
	sigaction(SIGUSR2, &sa, nullptr);
	// The first backtrace loads the unwinder: not inside a handler.
	void *warm[2];
	backtrace(warm, 2);
}

// Log lines appear on the console as they are written (--console).
struct LogTail {
	std::string path;
	std::uintmax_t at;
	void forward()
	{
		struct stat st;
		if (stat(path.c_str(), &st) != 0 || std::uintmax_t(st.st_size) <= at) {
			if (stat(path.c_str(), &st) == 0 && std::uintmax_t(st.st_size) < at)
				at = std::uintmax_t(st.st_size);
			return;
		}
		std::string bytes, why;
		sim::readHostFile(path, &bytes, &why, at, std::uintmax_t(st.st_size) - at);
		at += bytes.size();
		if (!bytes.empty())
			send(kLog, bytes);
	}
};

std::string pngFailure(const std::string &path)
{
	std::string why;
	int fd = sim::createHostFile(path, &why);
	if (fd < 0)
		return why;
	close(fd);
	std::remove(path.c_str());
	return "this build writes no PNG files";
}

void writePng(const std::string &file)
{
	if (sim::writeScreenPng(file))
		send(kShot, record({sim::shownRegions() ? "0" : "1", file}));
	else
		send(kOutputError, "cannot write " + file + ": " + pngFailure(file));
}

// Each contract warning with the host call, its arguments and the event.
Json jsonWarnings()
{
	Json out = Json::array();
	for (const sim::HostWarning &w : sim::hostWarnings())
		out.push_back(Json{{"call", w.call}, {"args", w.args}, {"event", w.event}});
	return out;
}

// A reload starts the receiver afresh, but --power-cut, --fail and
// --fail-alloc name calls of the whole run, counted from its start: the calls
// of the starts before the running one are kept here, and after each reset
// every fault that has not come yet is armed again with what is left of it.
struct RunCalls {
	int file = 0;              // host file calls
	int op[kFileOpKinds] = {}; // of each operation --fail names
	long alloc = 0;            // TAP_MemAlloc calls
} before;

// The calls of the run so far, the running start's with them.
RunCalls runCalls()
{
	RunCalls all = before;
	all.file += sim::fileCalls();
	for (int i = 0; i < kFileOpKinds; i++)
		all.op[i] += sim::fileOpCalls(kFileOps[i]);
	all.alloc += sim::mem().allocCalls;
	return all;
}

Json jsonFileOpCalls(const RunCalls &calls)
{
	Json out = Json::object();
	for (int i = 0; i < kFileOpKinds; i++)
		out[kFileOpNames[i]] = calls.op[i];
	return out;
}

// The receiver's state at the end of the run or where a power cut stopped
// it: the final message, after the report's fields. The fields go as CBOR,
// which carries the plug-in's texts byte for byte, valid UTF-8 or not.
void sendFinal(int mainResult, long events, const std::vector<std::string> &unplayed)
{
	RunCalls calls = runCalls();
	int cut = sim::powerCut() ? before.file + sim::powerCut() : 0;
	Json fields = Json::object();
	fields["globals"] = jsonGlobals();
	fields["file_calls"] = calls.file;
	fields["file_op_calls"] = jsonFileOpCalls(calls);
	fields["alloc_calls"] = calls.alloc;
	fields["power_cut"] = cut ? Json(cut) : Json(nullptr);
	fields["host_warnings"] = jsonWarnings();
	std::vector<uint8_t> cbor = Json::to_cbor(fields);
	send(kFields, std::string(cbor.begin(), cbor.end()));
	Ending ending{mainResult, events, cut};
	std::string fin;
	for (const FinalKey &k : kFinalKeys)
		fin += record({k.key, k.write(ending)});
	for (const std::string &k : unplayed)
		fin += record({kUnplayed, k});
	send(kFinal, fin);
}

// The power goes: the receiver stops dead in the middle of the plug-in's
// call, nothing of it is taken back, and the disk stays as the cut left it
// for the next boot.
[[noreturn]] void onPowerCut(void *)
{
	sim::consoleBytes();
	long event = where->event;
	sendFinal(event > 0 ? 1 : 0, event, {});
	_exit(0);
}

// After a reset: each fault of the run that has not come yet.
void armFaults(const Options &o)
{
	if (o.failAlloc > before.alloc)
		sim::failAlloc(int(o.failAlloc - before.alloc));
	for (const FileFault &f : o.failFile)
		if (f.nth > before.op[fileOpIndex(f.op)])
			sim::failFileOp(f.op, f.nth - before.op[fileOpIndex(f.op)]);
	if (o.powerCut > before.file)
		sim::setPowerCut(o.powerCut - before.file, onPowerCut, nullptr);
}

[[noreturn]] void child(const Options &o, const sim::Config &cfg, const std::string &logPath,
                        std::uintmax_t logStart)
{
	installHandlers();
	sim::listenConsole(onConsole);
	sim::reset(cfg);
	armFaults(o);
	LogTail log{logPath, logStart};

	sim::PluginInfo info;
	std::string error;
	if (o.window && !windowOpen(o, cfg, &error)) {
		send(kLoadError, "--window: " + error);
		// Status 0 is enough here: tapsim recognizes the failure by the message, not by the exit
		// status.
		std::exit(0);
	}
	// Loading runs the plug-in's own __TAP_Init_, so it is bounded by the time-out like the later
	// calls.
	setWhere(Call::Load, 0, "");
	bool loaded = sim::loadPlugin(o.plugin, &info, &error);
	where->call = int(Call::None);
	if (!loaded) {
		send(kLoadError, error);
		std::exit(0);
	}
	send(kInfo, record({info.name, info.description, info.author, info.etc}));

	size_t next = 0;
	PlayHooks hooks;
	hooks.next = [&](Step *step) {
		if (next >= o.steps.size())
			return false;
		*step = o.steps[next++];
		where->stepsTaken = long(next);
		return true;
	};
	hooks.begin = [](Call call, long event, const std::string &key) {
		setWhere(call, event, key);
	};
	hooks.end = [&](long) {
		where->call = int(Call::None);
		// The bytes past each block, checked after each call as the page
		// checks them: an overrun is one of the host's warnings.
		sim::overrunBlock();
		sim::consoleBytes();
		if (o.console)
			log.forward();
	};
	int shots = 0;
	hooks.shot = [&](const std::string &label, long) {
		if (o.pngDir.empty())
			return;
		char name[16];
		std::snprintf(name, sizeof name, "%03d-", shots++);
		std::string file = o.pngDir + "/" + name;
		for (char c : label)
			file += std::isalnum((unsigned char)c) ? c : '_';
		writePng(file + ".png");
	};
	hooks.reload = [&]() {
		before = runCalls();
		if (reloadPlugin(
		            o.plugin, cfg, [&]() { armFaults(o); }, &info, &error))
			return true;
		std::fprintf(stderr, "tapsim: reload: %s\n", error.c_str());
		return false;
	};
	if (o.window)
		windowAttach(info, &hooks);
	Played played = play(hooks);
	if (o.window)
		windowFinish(played);
	if (!o.png.empty())
		writePng(o.png);
	sim::consoleBytes();
	if (o.console)
		log.forward();

	sendFinal(played.mainResult, played.events, played.keysUnplayed);
	// Like the firmware when a TAP ends, take back what it left behind.
	sim::unloadPlugin();
	sim::reset(cfg);
	std::fflush(nullptr);
	std::exit(0);
}

// ---- tapsim's side ----------------------------------------------------------

const char *signalName(int s)
{
	switch (s) {
	case SIGSEGV:
		return "SIGSEGV";
	case SIGBUS:
		return "SIGBUS";
	case SIGFPE:
		return "SIGFPE";
	case SIGILL:
		return "SIGILL";
	case SIGABRT:
		return "SIGABRT";
	case SIGTRAP:
		return "SIGTRAP";
	case SIGSYS:
		return "SIGSYS";
	case SIGKILL:
		return "SIGKILL";
	default:
		return "signal";
	}
}

// A name that is no mangled C++ name, such as TAP_Main, comes back unchanged. The demangler's
// buffer comes from malloc, hence the free, which accepts null as well.
std::string demangle(const std::string &name)
{
	int status = 0;
	char *d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
	std::string out = status == 0 && d ? d : name;
	std::free(d);
	return out;
}

std::string baseName(const std::string &path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares device and inode, because the loader may know the plug-in by another path than the one
// given to tapsim. A file that cannot be examined matches nothing.
bool sameFile(const std::string &a, const std::string &b)
{
	struct stat sa, sb;
	return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
	       sa.st_ino == sb.st_ino;
}

struct Frame {
	std::string text;
	bool inPlugin;
	std::string file; // the module, "" when the address is in none
	uint64_t offset;  // in the module
	std::string source;
};

Frame frameOf(const std::string &line, const std::string &plugin)
{
	std::vector<std::string> f;
	size_t at = 0;
	for (int i = 0; i < kFrameFields; i++) {
		size_t tab = line.find('\t', at);
		f.push_back(
		        line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
		at = tab == std::string::npos ? line.size() : tab + 1;
	}
	uint64_t pc = std::strtoull(f[kFramePc].c_str(), nullptr, 16);
	uint64_t base = std::strtoull(f[kFrameBase].c_str(), nullptr, 16);
	uint64_t symbol = std::strtoull(f[kFrameSymbolAt].c_str(), nullptr, 16);
	const std::string &file = f[kFrameFile], &symbolName = f[kFrameSymbol];
	bool inPlugin = !file.empty() && sameFile(file, plugin);
	char offset[32];
	std::string name;
	if (!symbolName.empty()) {
		std::snprintf(offset, sizeof offset, "+0x%llx", (unsigned long long)(pc - symbol));
		name = demangle(symbolName) + offset;
	} else if (inPlugin) {
		name = symbolInFile(file, pc - base);
		size_t plus = name.rfind('+');
		if (plus != std::string::npos)
			name = demangle(name.substr(0, plus)) + name.substr(plus);
	}
	if (file.empty()) {
		std::snprintf(offset, sizeof offset, "0x%llx", (unsigned long long)pc);
		return {offset, false, "", 0, ""};
	}
	std::snprintf(offset, sizeof offset, "+0x%llx", (unsigned long long)(pc - base));
	std::string where = baseName(file) + offset;
	return {name.empty() ? where : name + " (" + where + ")", inPlugin, file, pc - base, ""};
}

// Each frame in a module with debug information gets its source line, one
// look-up per module.
void addSourceLines(std::vector<Frame> *frames)
{
	std::vector<bool> done(frames->size());
	for (size_t i = 0; i < frames->size(); i++) {
		if (done[i] || (*frames)[i].file.empty())
			continue;
		std::vector<size_t> same;
		std::vector<uint64_t> offsets;
		for (size_t j = i; j < frames->size(); j++)
			if (!done[j] && (*frames)[j].file == (*frames)[i].file) {
				same.push_back(j);
				offsets.push_back((*frames)[j].offset);
				done[j] = true;
			}
		std::vector<std::string> lines = sourceLines((*frames)[i].file, offsets);
		for (size_t k = 0; k < same.size(); k++)
			if (!lines[k].empty()) {
				(*frames)[same[k]].text += " " + lines[k];
				(*frames)[same[k]].source = lines[k];
			}
	}
}

// The frames from the fault outwards, up to the last one in the plug-in:
// what lies beyond is tapsim calling the plug-in.
Fault faultOf(const std::string &payload, long event, const std::string &plugin)
{
	Fault fault;
	fault.happened = true;
	fault.event = event;
	size_t nl = payload.find('\n');
	fault.signal = std::atoi(payload.substr(0, nl).c_str());
	std::vector<Frame> frames;
	for (size_t at = nl + 1; nl != std::string::npos && at < payload.size();) {
		size_t end = payload.find('\n', at);
		if (end == std::string::npos)
			end = payload.size();
		frames.push_back(frameOf(payload.substr(at, end - at), plugin));
		at = end + 1;
	}
	size_t keep = frames.size() < 8 ? frames.size() : 8;
	for (size_t i = 0; i < frames.size(); i++)
		if (frames[i].inPlugin)
			keep = i + 1;
	frames.resize(keep);
	addSourceLines(&frames);
	for (size_t i = 0; i < keep; i++) {
		fault.backtrace.push_back(frames[i].text);
		fault.sources.push_back(frames[i].source);
	}
	return fault;
}

// Splits the console and log streams into lines, each with the event in
// which it began, and echoes them with --console.
struct Lines {
	std::vector<Line> *out;
	const char *echoPrefix; // null: no echo
	std::string pending;
	long pendingEvent = 0;
	bool open = false;

	void add(long event, const std::string &bytes)
	{
		for (char c : bytes) {
			// The first byte opens a line, even if it is the newline itself, so blank lines are
			// kept. A line may be spread over several messages; it keeps the event of its first
			// byte.
			if (!open) {
				pendingEvent = event;
				open = true;
			}
			if (c == '\n')
				flush();
			else if (c != '\0' && c != '\r')
				pending += c;
			else if (c == '\0' || c == '\r')
				continue;
		}
	}
	void flush()
	{
		// runContained also calls this at the end, for a last line without a newline. With no line
		// begun there is nothing to add.
		if (!open)
			return;
		if (out)
			out->push_back({pendingEvent, pending});
		if (echoPrefix)
			std::fprintf(stderr, "[%ld] %s%s\n", pendingEvent, echoPrefix,
			             pending.c_str());
		pending.clear();
		open = false;
	}
};

struct Parent {
	const Options &o;
	Outcome out;
	Lines console, log;
	bool hangSeen = false;

	void take(char type, long event, const std::string &p)
	{
		switch (type) {
		case kInfo: {
			auto f = fieldsOf(p);
			f.resize(4);
			out.loaded = true;
			out.info = {f[0], f[1], f[2], f[3]};
			break;
		}
		case kLoadError:
			out.loadError = p;
			break;
		case kConsole:
			console.add(event, p);
			break;
		case kLog:
			log.add(event, p);
			break;
		case kShot: {
			auto f = fieldsOf(p);
			f.resize(2);
			out.shots.push_back({f[1], event, f[0] == "1"});
			break;
		}
		case kOutputError:
			out.outputErrors.push_back(p);
			break;
		case kFinal:
			final(fieldsOf(p));
			break;
		case kFields:
			out.fields = Json::from_cbor(p, true, false);
			if (!out.fields.is_object())
				out.fields = Json::object();
			break;
		case kCrash:
			out.crashed = faultOf(p, event, o.plugin);
			break;
		case kHang: {
			hangSeen = true;
			Fault f = faultOf(p, event, o.plugin);
			out.hung.backtrace = f.backtrace;
			out.hung.sources = f.sources;
			break;
		}
		}
	}

	void final(const std::vector<std::string> &f)
	{
		out.finished = true;
		for (size_t i = 0; i + 1 < f.size(); i += 2) {
			const std::string &k = f[i], &v = f[i + 1];
			for (const FinalKey &known : kFinalKeys)
				if (k == known.key)
					known.read(&out, v);
			if (k == kUnplayed)
				out.keysUnplayed.push_back(v);
		}
	}
};

} // namespace

Outcome runContained(const Options &o, const sim::Config &cfg, const std::string &logPath,
                     std::uintmax_t logStart)
{
	Parent parent{o,
	              {},
	              {nullptr, o.console ? "" : nullptr},
	              {nullptr, o.console ? "log: " : nullptr}};
	parent.console.out = &parent.out.console;
	void *shared = mmap(nullptr, sizeof(Where), PROT_READ | PROT_WRITE,
	                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
	int fds[2];
	if (shared == MAP_FAILED || pipe(fds) != 0) {
		parent.out.loadError = std::string("cannot start the run: ") + std::strerror(errno);
		return parent.out;
	}
	where = new (shared) Where();
	std::fflush(nullptr);
	pid_t pid = fork();
	if (pid < 0) {
		parent.out.loadError = std::string("cannot start the run: ") + std::strerror(errno);
		return parent.out;
	}
	if (pid == 0) {
		close(fds[0]);
		channel = fds[1];
		child(o, cfg, logPath, logStart);
	}
	close(fds[1]);

	std::string buf;
	int64_t hungAt = 0;
	bool killed = false;
	for (bool eof = false; !eof;) {
		pollfd p = {fds[0], POLLIN, 0};
		if (poll(&p, 1, 20) > 0) {
			char chunk[65536];
			ssize_t n = read(fds[0], chunk, sizeof chunk);
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0)
				eof = true;
			else
				buf.append(chunk, size_t(n));
			size_t at = 0;
			while (buf.size() - at >= kHeadSize) {
				char type;
				int64_t event;
				uint32_t len;
				getHead(&buf[at], &type, &event, &len);
				if (buf.size() - at - kHeadSize < len)
					break;
				parent.take(type, long(event), buf.substr(at + kHeadSize, len));
				at += kHeadSize + len;
			}
			buf.erase(0, at);
		}
		int call = where->call;
		if (!hungAt && call != int(Call::None) && nowMs() - where->sinceMs > o.timeoutMs) {
			Fault &h = parent.out.hung;
			h.happened = true;
			h.event = where->event;
			h.call = callName(Call(call));
			int len = where->keyLen;
			h.key.assign(where->key, size_t(len > 0 ? len : 0));
			hungAt = nowMs();
			kill(pid, SIGUSR2);
		} else if (hungAt && !killed && nowMs() - hungAt > kHangGraceMs) {
			kill(pid, SIGKILL);
			killed = true;
		}
	}
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		;
	parent.console.flush();
	parent.log.flush();
	Outcome &out = parent.out;
	if (out.crashed.happened ||
	    (!out.finished && !out.hung.happened && out.loadError.empty())) {
		Fault &c = out.crashed;
		c.happened = true;
		c.event = where->event;
		c.call = callName(Call(where->call));
		int len = where->keyLen;
		c.key.assign(where->key, size_t(len > 0 ? len : 0));
		if (!c.signal && WIFSIGNALED(status))
			c.signal = WTERMSIG(status);
		if (!c.signal)
			out.lostHow = WIFEXITED(status)
			                      ? "the plug-in ended the process with exit status " +
			                                std::to_string(WEXITSTATUS(status))
			                      : "the run's process ended";
		out.events = c.event;
	}
	if (out.hung.happened)
		out.events = out.hung.event;
	// The keys a run that broke off never played.
	if (!out.finished)
		for (size_t i = size_t(where->stepsTaken); i < o.steps.size(); i++)
			if (o.steps[i].kind == Step::Key)
				out.keysUnplayed.push_back(o.steps[i].label);
	munmap(shared, sizeof(Where));
	where = nullptr;
	close(fds[0]);
	return out;
}

std::string signalText(int s)
{
	return std::string(signalName(s)) + " (" + strsignal(s) + ")";
}

} // namespace tapsim
