// The benchmark suite's entry: runs every benchmark, then prints each pair
// measured in this run, ours against its floor or its rival, as a ratio of
// CPU times: of the n-th repetitions of both, and their least, median and
// greatest over the repetitions (with --benchmark_repetitions; on a machine
// shared with other work the figures move from run to run).
//
//   chronavel_bench [--pairs_out=FILE] [Google Benchmark flags]
//
// --pairs_out writes one line per pair, "name ours_ns,... reference_ns,...",
// the CPU time per iteration of every repetition in the order they ran, for
// the runner that checks the targets.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

struct Pair {
	const char *name, *ours, *reference, *what;
};

const Pair kPairs[] = {
        {"repaint", "BM_MenuRepaint", "BM_FrameMemset", "menu repaint / frame memset"},
        {"repaint_nosync", "BM_MenuRepaintNoSync", "BM_FrameMemset",
         "repaint without sync / memset"},
        {"host_repaint", "BM_HostRepaint", "BM_PlainRepaint", "host calls of a repaint / plain"},
        {"text", "BM_PutStringAA", "BM_BlendReference", "FMUC_PutStringAA / blend loop"},
        {"utf8_8859_9", "BM_StrToUTF8_ISO8859_9", "BM_iconv_ISO8859_9",
         "StrToUTF8 / iconv, ISO 8859-9"},
        {"utf8_6937", "BM_StrToUTF8_ISO6937", "BM_iconv_ISO6937", "StrToUTF8 / iconv, ISO 6937"},
        {"utf8_8859_9_table", "BM_StrToUTF8_ISO8859_9", "BM_table_ISO8859_9",
         "StrToUTF8 / table loop, 8859-9"},
        {"utf8_6937_table", "BM_StrToUTF8_ISO6937", "BM_table_ISO6937",
         "StrToUTF8 / table loop, 6937"},
        {"ini_open_get", "BM_INIOpenGetClose", "BM_inih_ParseFile",
         "INIOpen+Get+Close / inih parse"},
        {"ini_get", "BM_INIGetString", "BM_strcasestr", "INIGetString / strcasestr"},
        {"lang_load", "BM_LangLoadStrings", "BM_inih_LoadStrings", "LangLoadStrings / inih"},
        {"dst", "BM_DST_CalcTransition", "BM_direct_NextTransition", "DST_CalcTransition / direct"},
};

// Keeps the CPU time per iteration, in nanoseconds, of every run of each
// benchmark, and shows the median (or the one run) and the failures.
class Collector : public benchmark::ConsoleReporter
{
      public:
	explicit Collector(OutputOptions options) : ConsoleReporter(options)
	{
	}

	std::map<std::string, std::vector<double>> ns;
	std::map<std::string, bool> failed;

	void ReportRuns(const std::vector<Run> &runs) override
	{
		std::vector<Run> shown;
		for (const Run &r : runs) {
			const std::string &name = r.run_name.function_name;
			if (r.error_occurred) {
				failed[name] = true;
				shown.push_back(r);
				continue;
			}
			bool median =
			        r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
			bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
			if (r.run_type == Run::RT_Iteration) {
				double t =
				        r.GetAdjustedCPUTime() *
				        benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
				        benchmark::GetTimeUnitMultiplier(r.time_unit);
				ns[name].push_back(t);
			}
			if (median || single)
				shown.push_back(r);
		}
		if (!shown.empty())
			ConsoleReporter::ReportRuns(shown);
	}
};

std::string pretty(double ns)
{
	char buf[32];
	if (ns >= 1e6)
		std::snprintf(buf, sizeof(buf), "%.2f ms", ns / 1e6);
	else if (ns >= 1e3)
		std::snprintf(buf, sizeof(buf), "%.2f us", ns / 1e3);
	else
		std::snprintf(buf, sizeof(buf), "%.0f ns", ns);
	return buf;
}

// The ratios ours / reference of the n-th runs of both, sorted.
std::vector<double> ratios(const std::vector<double> &ours, const std::vector<double> &ref)
{
	std::vector<double> r;
	for (size_t i = 0; i < ours.size() && i < ref.size(); i++)
		r.push_back(ref[i] / ours[i]);
	std::sort(r.begin(), r.end());
	return r;
}

std::string joined(const std::vector<double> &v)
{
	std::string out;
	char buf[32];
	for (double x : v) {
		std::snprintf(buf, sizeof(buf), "%s%.3f", out.empty() ? "" : ",", x);
		out += buf;
	}
	return out;
}

} // namespace

int main(int argc, char **argv)
{
	std::string pairsOut;
	std::vector<char *> args;
	// The library colours only the reporter it makes itself; this one
	// follows the same flag.
	bool color = isatty(1);
	for (int i = 0; i < argc; i++) {
		if (std::strncmp(argv[i], "--pairs_out=", 12) == 0)
			pairsOut = argv[i] + 12;
		else
			args.push_back(argv[i]);
		if (std::strcmp(argv[i], "--benchmark_color=false") == 0)
			color = false;
	}
	int n = int(args.size());
	benchmark::Initialize(&n, args.data());
	if (benchmark::ReportUnrecognizedArguments(n, args.data()))
		return 1;
	Collector collector(color ? Collector::OO_ColorTabular : Collector::OO_Tabular);
	benchmark::RunSpecifiedBenchmarks(&collector);
	benchmark::Shutdown();

	std::FILE *out = pairsOut.empty() ? nullptr : std::fopen(pairsOut.c_str(), "w");
	int bad = 0;
	std::printf("\n%-34s %12s %12s %10s %22s\n", "pair (ours / reference)", "ours", "reference",
	            "time ratio", "speed min/median/max");
	for (const Pair &p : kPairs) {
		if (!collector.ns.count(p.ours) || !collector.ns.count(p.reference)) {
			// A filtered-out pair is not an error; a failed one is.
			if (collector.failed.count(p.ours) || collector.failed.count(p.reference)) {
				std::printf("%-34s failed\n", p.what);
				bad++;
			}
			continue;
		}
		const std::vector<double> &a = collector.ns[p.ours], &b = collector.ns[p.reference];
		std::vector<double> sa = a, sb = b, r = ratios(a, b);
		std::sort(sa.begin(), sa.end());
		std::sort(sb.begin(), sb.end());
		double ma = sa[sa.size() / 2], mb = sb[sb.size() / 2], mr = r[r.size() / 2];
		std::printf("%-34s %12s %12s %9.2fx %6.2f/%5.2f/%5.2fx\n", p.what,
		            pretty(ma).c_str(), pretty(mb).c_str(), ma / mb, r.front(), mr,
		            r.back());
		if (out)
			std::fprintf(out, "%s %s %s\n", p.name, joined(a).c_str(),
			             joined(b).c_str());
	}
	std::printf(
	        "(ours, reference: median CPU times; time ratio: of the medians, ours takes that "
	        "many times the reference's time; speed: ours is that many times as fast, the "
	        "least, median and greatest over the n-th repetitions of both)\n");
	if (out)
		std::fclose(out);
	return bad ? 1 : 0;
}
