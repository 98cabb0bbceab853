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

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double extended = reporter.median("BM_DrawPatternLongestCheque");
    double x87 = reporter.median("BM_DrawPatternLongestChequeX87");
    if (extended > 0 && x87 > 0) {
        std::printf("drawing the longest cheque, extended / long double: %.2f (%.2f ms / %.2f ms)\n",
                    extended / x87, extended * 1e3, x87 * 1e3);
    }
    double geometry = reporter.median("BM_FindSlipAndRefine12MP");
    double reading = reporter.median("BM_Read12MP");
    if (geometry > 0 && reading > 0) {
        std::printf("a printed cheque found and refined in 12 megapixels, against reading them once: %.1f (%.1f ms / %.1f ms)\n",
                    geometry / reading, geometry * 1e3, reading * 1e3);
    }
    double checking = reporter.median("BM_RedrawToCheck"), snapshot = reporter.median("BM_RedrawForSnapshot");
    if (checking > 0 && snapshot > 0) {
        std::printf("the verifier's redraw / the snapshot's: %.2f (%.2f ms / %.2f ms)\n", checking / snapshot,
                    checking * 1e3, snapshot * 1e3);
    }
    double oneJob = reporter.median("BM_VerifySixteenFiles/1"), fourJobs = reporter.median("BM_VerifySixteenFiles/4");
    if (oneJob > 0 && fourJobs > 0) {
        std::printf("sixteen files verified, 1 job / 4 jobs: %.2f (%.0f / %.0f verdicts a second)\n",
                    oneJob / fourJobs, 16 / oneJob, 16 / fourJobs);
    }
    double capture = reporter.median("BM_CheckCapture12MP");
    if (capture > 0 && checking > 0) {
        std::printf("a 12-megapixel capture checked / the verifier's redraw: %.1f (%.0f ms / %.2f ms)\n",
                    capture / checking, capture * 1e3, checking * 1e3);
    }
    double ours = reporter.median("BM_ReadPicture/0"), libpng = reporter.median("BM_ReadPictureWithLibpng");
    if (ours > 0 && libpng > 0) {
        std::printf("the program's picture read, its reader / libpng: %.2f (%.2f ms / %.2f ms)\n", ours / libpng,
                    ours * 1e3, libpng * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
