// The capture geometry against the channel's ground truth over many genuine captures: how
// often the cheque is not found (and on which settings), and the registration error on the
// paper after finding and after refining, as a distribution.
//   geometry_bench [--first SEED] [--count N] [--jobs N] [--dpi 300|600] [--field]
// --dpi prints every cheque at that resolution; --field prints each capture's error over
// the cheque after refining (x and y on the slip, micrometres, at 17 x 9 points).
#include "paper/capture_geometry.h"
#include "tests/paper/printed_captures.h"
#include "tests/paper/registration_error.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace channel;

// One capture's result, filled by measure() on a worker thread and read by main only after the
// join. While found is false only failure, settings, photo, the print resolution and megapixels
// hold anything; the errors and seconds keep their defaults and must stay out of the statistics.
struct Outcome {
    bool found = false, photo = false;
    int printDotsPerInch = 300;
    std::string failure, settings;
    // marks is the error of the map findSlip gives, refined the error after refineOnCheque started
    // from that same map, so the pair shows what refining gained on one capture.
    RegistrationError marks, refined;
    std::string field;
    double seconds = 0;
    double megapixels = 0;
};

struct Options {
    int dotsPerInch = 0; // 0: as the envelope draws it
    bool field = false;
};

// The error (mm) over the cheque, a row of the grid a line, the cheque's corners at the ends.
std::string errorField(const paper::CaptureGeometry& geometry, const CaptureTruth& truth) {
    std::string text;
    for (int j = 0; j <= 8; ++j) {
        text += "   ";
        for (int i = 0; i <= 16; ++i) {
            paper::SlipPoint p{i * paper::kChequeWidthMm / 16, j * paper::kChequeHeightMm / 8};
            paper::CapturePoint found = geometry.toCapture(p);
            CapturePosition real = truth.toCapture(p);
            // The error on the slip, through the geometry's own local scale.
            paper::CapturePoint across = geometry.toCapture({p.x + 0.01, p.y}), down = geometry.toCapture({p.x, p.y + 0.01});
            // Forward differences over 0.01 mm give the map's local derivatives in capture pixels
            // per mm: (ax, ay) for a step along the slip's x, (dx, dy) for one along its y. det is
            // the determinant of that 2 x 2 matrix.
            double ax = (across.x - found.x) / 0.01, ay = (across.y - found.y) / 0.01;
            double dx = (down.x - found.x) / 0.01, dy = (down.y - found.y) / 0.01, det = ax * dy - dx * ay;
            double ex = found.x - real.x, ey = found.y - real.y;
            char cell[24];
            // Solves the 2 x 2 system by Cramer's rule to turn the pixel error back into slip
            // axes, so tilt and rotation of the capture drop out. With ax = dy = 12, ay = dx = 0
            // and an error of 0.6 pixels in x, 12 * 0.6 / 144 = 0.05 mm, printed as +50.
            std::snprintf(cell, sizeof cell, " %+3.0f%+3.0f", 1000 * (dy * ex - dx * ey) / det, 1000 * (ax * ey - ay * ex) / det);
            text += cell;
        }
        text += "\n";
    }
    return text;
}

// Makes the capture of one seed, finds and refines the cheque in it, and compares both maps with
// the channel's truth. Several threads run it at once, so what it writes goes into its own Outcome
// and a file named by its seed.
Outcome measure(std::uint64_t seed, const std::string& work, const Options& options) {
    Outcome outcome;
    CaptureCase chequeCase = envelopeCase(seed, std::nullopt);
    // Must come before the settings text and captureCase, so that the label, the grouping in main
    // and the capture itself all use the same resolution.
    if (options.dotsPerInch) chequeCase.printDotsPerInch = options.dotsPerInch;
    outcome.photo = chequeCase.settings.capture.kind == CaptureKind::photo;
    outcome.printDotsPerInch = int(chequeCase.printDotsPerInch);
    outcome.settings = "seed " + std::to_string(seed) + ", print " + std::to_string(int(chequeCase.printDotsPerInch)) +
                       " dpi, " + describe(chequeCase.settings);
    ChequeScreen screen = drawCheque(chequeCase.reference);
    CaseCapture made = captureCase(chequeCase);
    RgbImage image = asTheCheckReadsIt(made.capture, work + "/capture-" + std::to_string(seed) + made.capture.extension);
    outcome.megapixels = double(image.width) * image.height / 1e6;
    // The clock covers finding and refining alone: drawing, capturing and reading the image come
    // before it, the error measurements after it is stopped.
    auto start = std::chrono::steady_clock::now();
    auto found = paper::findSlip(image);
    if (auto* failure = std::get_if<std::string>(&found)) {
        outcome.failure = *failure;
        return outcome;
    }
    // Refers into found, which therefore has to outlive every use of coarse.
    const auto& coarse = std::get<paper::CaptureGeometry>(found);
    paper::CaptureGeometry refined = paper::refineOnCheque(image, coarse, screen.pixels, screen.palette);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.found = true;
    outcome.marks = registrationError(coarse, made.capture.truth);
    outcome.refined = registrationError(refined, made.capture.truth);
    if (options.field) outcome.field = errorField(refined, made.capture.truth);
    return outcome;
}

// Nearest-rank quantile on a sorted copy, without interpolation: for 100 values q = 0.9 gives
// int(89.1 + 0.5) = index 89. With few values the high quantiles merge: for 10, q = 0.99 already
// picks the last, the worst.
double quantile(std::vector<double> values, double q) {
    // Also keeps size() - 1 below from wrapping round on an empty list.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5))];
}

void printDistribution(const char* name, const std::vector<double>& values) {
    std::printf("%-24s median %.4f  90%% %.4f  99%% %.4f  worst %.4f mm\n", name, quantile(values, 0.5),
                quantile(values, 0.9), quantile(values, 0.99), quantile(values, 1.0));
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t first = 1;
    int count = 100, jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    Options options;
    for (int k = 1; k < argc; k += 2) {
        if (!std::strcmp(argv[k], "--field")) {
            // --field takes no value, so stepping back one makes the loop's k += 2 advance by a
            // single argument.
            options.field = true, --k;
            continue;
        }
        if (k + 1 >= argc) {
            std::fprintf(stderr, "geometry_bench: '%s' needs a value\n", argv[k]);
            return 2;
        }
        if (!std::strcmp(argv[k], "--first")) first = std::strtoull(argv[k + 1], nullptr, 10);
        else if (!std::strcmp(argv[k], "--count")) count = std::atoi(argv[k + 1]);
        else if (!std::strcmp(argv[k], "--jobs")) jobs = std::max(1, std::atoi(argv[k + 1]));
        else if (!std::strcmp(argv[k], "--dpi")) options.dotsPerInch = std::atoi(argv[k + 1]);
        else {
            std::fprintf(stderr, "geometry_bench: unknown option '%s'\n", argv[k]);
            return 2;
        }
    }
    // The process id keeps benches running at the same time out of each other's folder, which is
    // deleted whole at the end.
    std::string work = (std::filesystem::temp_directory_path() / ("geometry-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(work);
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock. A negative count gives no elements, and the workers' loop then ends at once.
    std::vector<Outcome> outcomes(std::size_t(std::max(0, count)));
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j)
        threads.emplace_back([&] {
            // Each worker takes the next free index, so slow captures do not hold up the others.
            // Results land by index, which keeps the report in seed order whichever thread
            // finishes first.
            for (int k; (k = next++) < count;) outcomes[std::size_t(k)] = measure(first + std::uint64_t(k), work, options);
        });
    for (auto& thread : threads) thread.join();
    std::filesystem::remove_all(work);

    // By the print's resolution: a 300 dpi raster puts each edge on its own dots, up to half
    // a dot (0.04 mm) from where the ground truth has it, which no registration can see past.
    std::map<int, std::vector<double>> marksRms, marksWorst, refinedRms, refinedWorst;
    std::vector<double> seconds;
    int failures = 0;
    for (const Outcome& o : outcomes) {
        if (!o.found) {
            ++failures;
            std::printf("not found (%s): %s\n", o.failure.c_str(), o.settings.c_str());
            continue;
        }
        // Files each found capture twice, under its own resolution and under 0, which stands for
        // all of them. The map sorts its keys, so the "all" group prints first.
        for (int dpi : {0, o.printDotsPerInch}) {
            marksRms[dpi].push_back(o.marks.rmsMm), marksWorst[dpi].push_back(o.marks.worstMm);
            refinedRms[dpi].push_back(o.refined.rmsMm), refinedWorst[dpi].push_back(o.refined.worstMm);
        }
        // Only large pictures count towards the time: 4000 x 3000 is 12.0 and passes, smaller
        // captures would pull the median down.
        if (o.megapixels > 11) seconds.push_back(o.seconds);
        // Lists the captures whose worst point is over 0.05 mm after refining; with --field every
        // found capture is listed, since its field text is never empty.
        if (o.refined.worstMm > 0.05 || !o.field.empty())
            std::printf("worst %.3f mm at (%.0f, %.0f) mm (marks %.3f): %s\n%s", o.refined.worstMm, o.refined.worstAt.x,
                        o.refined.worstAt.y, o.marks.worstMm, o.settings.c_str(), o.field.c_str());
    }
    std::printf("%d captures from seed %llu: %d not found\n", count, (unsigned long long)first, failures);
    // The four maps were filled together and share their keys, so the lookups by dpi below find
    // existing entries.
    for (const auto& [dpi, values] : refinedRms) {
        std::printf("%s (%zu found)\n", dpi ? ("printed at " + std::to_string(dpi) + " dpi").c_str() : "all", values.size());
        printDistribution("  marks, rms", marksRms[dpi]);
        printDistribution("  marks, worst point", marksWorst[dpi]);
        printDistribution("  refined, rms", values);
        printDistribution("  refined, worst point", refinedWorst[dpi]);
    }
    // These times were taken while the other workers were running, so they depend on the load;
    // --jobs 1 measures one capture at a time.
    if (!seconds.empty())
        std::printf("find + refine, 12 MP photos: median %.0f ms, worst %.0f ms (with %d jobs at once)\n",
                    1000 * quantile(seconds, 0.5), 1000 * quantile(seconds, 1.0), jobs);
    return 0;
}
