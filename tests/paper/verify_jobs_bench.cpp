// The verifier side by side: the same photos checked with --jobs 1, 2 and 4 in one run, as
// verdicts a second a core and as a ratio to one job's, which a loaded machine moves less
// than the rates themselves. Anything the checks share (a lock, a static, the allocator)
// shows as a ratio under 1.
//   verify_jobs_bench [--photos N]
#include "tests/paper/printed_captures.h"
#include "tools/verify.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    int photos = 8;
    if (argc == 3 && !std::strcmp(argv[1], "--photos")) photos = std::max(1, std::atoi(argv[2]));
    else if (argc != 1) {
        std::fprintf(stderr, "usage: verify_jobs_bench [--photos N]\n");
        return 2;
    }
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("verify-jobs-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    // Genuine 12-megapixel photos, each of its own cheque and view.
    std::vector<std::string> paths;
    for (std::uint64_t seed = 1; int(paths.size()) < photos; ++seed) {
        channel::CaptureCase chequeCase = channel::envelopeCase(seed, std::nullopt);
        if (chequeCase.settings.capture.kind != channel::CaptureKind::photo) continue;
        const channel::CaseCapture made = channel::captureCase(chequeCase);
        paths.push_back((work / ("photo-" + std::to_string(seed) + made.capture.extension)).string());
        std::ofstream(paths.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(made.capture.file.data()), std::streamsize(made.capture.file.size()));
    }
    std::printf("| jobs | verdicts a second | a second a core | ratio to one job's a core |\n|---|---|---|---|\n");
    double oneJob = 0;
    for (int jobs : {1, 2, 4}) {
        // Each job count checks every photo `jobs` times, so that every thread has work.
        std::vector<std::string> files;
        for (int k = 0; k < jobs; ++k) files.insert(files.end(), paths.begin(), paths.end());
        const auto start = std::chrono::steady_clock::now();
        verifyFiles(files, {}, jobs, [](const VerifyResult&) {});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double perCore = double(files.size()) / seconds / jobs;
        if (jobs == 1) oneJob = perCore;
        std::printf("| %d | %.2f | %.2f | %.2f |\n", jobs, double(files.size()) / seconds, perCore, perCore / oneJob);
    }
    std::filesystem::remove_all(work);
    return 0;
}
