// Runs the benchmarks as benchmark_main does, then prints the ratio the drawing is held to:
// the longest cheque drawn with extended against the same drawing with the x87's long
// double, each the median of its runs (give --benchmark_repetitions for more than one).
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
            seconds_[run.run_name.function_name].push_back(run.cpu_accumulated_time /
                                                           static_cast<double>(run.iterations));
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
    benchmark::Shutdown();
    return 0;
}
