// Runs the benchmarks as benchmark_main does, then prints the ratios the costs are held
// to, each of two medians of the same run (give --benchmark_repetitions for more than one
// run each): the longest cheque drawn with extended against the same drawing with the
// x87's long double; the verifier's redraw against the snapshot tool's; sixteen files
// verified on one thread against four (wall clock); and the program's own picture read by
// its PNG reader against libpng.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            // The threads' work is measured by the wall clock, everything else by the CPU's.
            double seconds = run.run_name.time_type.empty() ? run.cpu_accumulated_time : run.real_accumulated_time;
            const std::string& args = run.run_name.args;
            seconds_[run.run_name.function_name + (args.empty() ? "" : "/" + args)].push_back(
                seconds / static_cast<double>(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median time of one iteration, 0 if the benchmark did not run.
    double median(const std::string& name) const {
        auto found = seconds_.find(name);
        if (found == seconds_.end()) return 0;
        std::vector<double> times = found->second;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

  private:
    std::map<std::string, std::vector<double>> seconds_;
};

// A ratio printed after the run: two benchmarks' medians, each shown beside it in
// milliseconds, or as so many verdicts a second where an iteration gives several.
struct Ratio {
    const char* what;
    const char* numerator;
    const char* denominator;
    int decimals;               // of the ratio
    int millisecondDecimals;    // of each median
    int verdictsAnIteration = 0; // > 0: each median shown as verdicts a second

    std::string shown(double seconds) const {
        char text[48];
        if (verdictsAnIteration > 0)
            std::snprintf(text, sizeof text, "%.0f verdicts a second", verdictsAnIteration / seconds);
        else
            std::snprintf(text, sizeof text, "%.*f ms", millisecondDecimals, seconds * 1e3);
        return text;
    }
};

const Ratio kRatios[] = {
    {"drawing the longest cheque, extended / long double", "BM_DrawPatternLongestCheque",
     "BM_DrawPatternLongestChequeX87", 2, 2},
    {"a printed cheque found and refined in 12 megapixels, against reading them once", "BM_FindSlipAndRefine12MP",
     "BM_Read12MP", 1, 1},
    {"the verifier's redraw / the snapshot's", "BM_RedrawToCheck", "BM_RedrawForSnapshot", 2, 2},
    {"sixteen files verified, 1 job / 4 jobs", "BM_VerifySixteenFiles/1", "BM_VerifySixteenFiles/4", 2, 0, 16},
    {"a 12-megapixel capture checked / the verifier's redraw", "BM_CheckCapture12MP", "BM_RedrawToCheck", 1, 1},
    {"the program's picture read, its reader / libpng", "BM_ReadPicture/0", "BM_ReadPictureWithLibpng", 2, 2},
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Ratio& ratio : kRatios) {
        double numerator = reporter.median(ratio.numerator), denominator = reporter.median(ratio.denominator);
        if (numerator > 0 && denominator > 0)
            std::printf("%s: %.*f (%s / %s)\n", ratio.what, ratio.decimals, numerator / denominator,
                        ratio.shown(numerator).c_str(), ratio.shown(denominator).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
