// The paper check over a corpus of simulated captures across the whole envelope: how
// often genuine cheques are judged genuine, each alteration found and its region named, and
// what a verdict costs for a 12-megapixel photo on one core. scripts/bench-paper runs it.
//   paper_bench [--genuine N] [--altered N] [--jobs N] [--timed N] [--snapshot TOOL]
//               [--only I,J,...] [--keep DIR]
//   paper_bench --check-one FILE [--diff OUT.png]
// --only makes and checks only the cases of those numbers (as the full run numbers them);
// --keep writes each capture to DIR, named by its number and kind, with its difference
// picture; --check-one gives one verdict and the judging's figures, in a process of its
// own (for its peak memory).
#include "paper/capture_geometry.h"
#include "tests/paper/printed_captures.h"
#include "tools/cheque_check.h"
#include "tools/capture_check.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace channel;

struct Outcome {
    std::optional<AlterationKind> alteration;
    bool photo = false;
    int status = -1;
    std::string line, expectedRegion, made, settings, measures;
    bool referenceRead = false;
    std::string keptFile; // a 12-megapixel genuine photo kept for the timing
};

std::string chequeNamed(const ChequeReference& reference) {
    return genuineLine(reference).substr(std::strlen("genuine: "));
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// As the verifier checks a capture's file: read, then checked.
CaptureVerdict checkFile(const std::string& path, bool wantDifference = false) {
    return checkCaptureFile(path, std::nullopt, wantDifference);
}

// "worst score 4.1, blur 0.42, ..." for a verdict that got as far as the judging.
std::string measuresText(const CaptureVerdict& verdict) {
    if (!verdict.measures) return "not judged";
    const paper::CaptureMeasures& m = *verdict.measures;
    char text[240];
    std::snprintf(text, sizeof text,
                  "worst score %.1f, blur %.2f, weakest contrast %.1f, edge ringing %.2f, glyph evidence %.1f (separation %.1f),"
                  " reds correlation %.2f (spread %.1f), %d dependable reds, pattern evidence %.1f",
                  m.worstScore, m.blurSigma, m.weakestContrast, m.edgeRinging, m.glyphEvidence, m.glyphSeparation,
                  m.redsCorrelation, m.rednessSpread, m.dependableReds, m.patternEvidence);
    return text;
}

// A case's name in a kept folder: "0080-genuine".
std::string keptName(int index, const std::optional<AlterationKind>& alteration) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d-", index);
    std::string name = std::string(number) + (alteration ? alterationName(*alteration) : "genuine");
    for (char& c : name)
        if (!std::isalnum((unsigned char)c) && c != '-') c = '-';
    return name;
}

Outcome run(const CaptureCase& chequeCase, const std::filesystem::path& work, int index, bool keep,
            const std::string& keepFolder) {
    Outcome outcome;
    outcome.alteration = chequeCase.alteration;
    outcome.photo = chequeCase.settings.capture.kind == CaptureKind::photo;
    outcome.settings = describe(chequeCase.settings);
    try {
        const CaseCapture made = captureCase(chequeCase);
        outcome.expectedRegion = made.expectedRegion;
        outcome.made = made.alterationMade;
        const std::string name = keptName(index, chequeCase.alteration);
        const std::string path =
            ((keepFolder.empty() ? work : std::filesystem::path(keepFolder)) / (name + made.capture.extension)).string();
        writeFile(path, made.capture.file);
        const CaptureVerdict verdict = checkFile(path, !keepFolder.empty());
        if (verdict.difference) writeDifferencePicture(keepFolder + "/" + name + "-diff.png", *verdict.difference);
        outcome.status = verdict.status;
        outcome.line = verdict.line;
        outcome.measures = measuresText(verdict);
        outcome.referenceRead = verdict.line.find(chequeNamed(chequeCase.reference)) != std::string::npos;
        if (verdict.status == 2) { // did the code read, whatever stopped the check?
            auto found = paper::findSlip(made.capture.image);
            const paper::CaptureGeometry* where = std::get_if<paper::CaptureGeometry>(&found);
            const std::optional<std::string> code = paper::readQrCode(made.capture.image, where);
            outcome.referenceRead = code && code->find(formatChequeReference(chequeCase.reference)) != std::string::npos;
        }
        if (keep && outcome.photo && !chequeCase.alteration)
            outcome.keptFile = path;
        else if (keepFolder.empty())
            std::filesystem::remove(path);
    } catch (const std::exception& failure) {
        outcome.line = std::string("the bench failed: ") + failure.what();
    }
    return outcome;
}

double percent(long part, long whole) { return whole ? 100.0 * double(part) / double(whole) : 0; }

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The high-water mark of a process's resident memory (kB), -1 once it has gone.
long peakKilobytesOf(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
}

// Starts a program, its standard output thrown away; -1 if it cannot start.
pid_t spawnQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// Runs a program and gives its peak resident memory (kB), watched while it runs: the
// rusage of a child spawned from this large process would count this one's pages too.
long peakOfRun(const std::vector<std::string>& args) {
    const pid_t child = spawnQuietly(args);
    if (child < 0) return -1;
    long peak = -1;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        peak = std::max(peak, peakKilobytesOf(child));
        usleep(2000);
    }
    return peak;
}

// Runs a program and gives the seconds it took, wall clock.
double secondsOfRun(const std::vector<std::string>& args) {
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = spawnQuietly(args);
    if (child < 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The reason without its figures and advice: "too blurred", "no cheque found".
std::string reasonOf(const std::string& line) {
    const std::string prefix = "cannot check: ";
    const std::string reason = line.starts_with(prefix) ? line.substr(prefix.size()) : line;
    return reason.substr(0, reason.find(':'));
}

// Counts of each reason, "reason N, reason N".
std::string reasonsOf(const std::vector<const Outcome*>& outcomes) {
    std::map<std::string, int> counts;
    for (const Outcome* outcome : outcomes) ++counts[reasonOf(outcome->line)];
    std::string text;
    for (const auto& [reason, count] : counts) text += (text.empty() ? "" : "; ") + reason + " (" + std::to_string(count) + ")";
    return text;
}

void printFailures(const char* heading, const std::vector<const Outcome*>& outcomes) {
    if (outcomes.empty()) return;
    std::printf("\n%s (%zu):\n", heading, outcomes.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(outcomes.size(), 8); ++i) {
        const Outcome& o = *outcomes[i];
        std::printf("- %s%s%s\n  %s\n", o.line.c_str(), o.made.empty() ? "" : " <- ", o.made.c_str(), o.settings.c_str());
    }
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--genuine N] [--altered N] [--jobs N] [--timed N] [--snapshot TOOL] [--only I,J,...] [--keep DIR]"
                 " | --check-one FILE [--diff OUT.png]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int genuineCount = 500, alteredCount = 100, timedCount = 20;
    int jobs = int(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    std::string snapshot, checkOne, difference, keepFolder;
    std::vector<std::size_t> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage(argv[0]);
        const char* value = argv[++i];
        if (arg == "--check-one") checkOne = value;
        else if (arg == "--diff") difference = value;
        else if (arg == "--keep") keepFolder = value;
        else if (arg == "--only") {
            std::istringstream list(value);
            for (std::string number; std::getline(list, number, ',');) only.push_back(std::size_t(std::atol(number.c_str())));
        } else if (arg == "--genuine") genuineCount = std::atoi(value);
        else if (arg == "--altered") alteredCount = std::atoi(value);
        else if (arg == "--jobs") jobs = std::max(1, std::atoi(value));
        else if (arg == "--timed") timedCount = std::atoi(value);
        else if (arg == "--snapshot") snapshot = value;
        else return usage(argv[0]);
    }
    if (!checkOne.empty()) {
        const CaptureVerdict verdict = checkFile(checkOne, !difference.empty());
        std::printf("%s\n%s\n", verdict.line.c_str(), measuresText(verdict).c_str());
        if (verdict.difference) writeDifferencePicture(difference, *verdict.difference);
        return verdict.status;
    }
    if (!keepFolder.empty()) std::filesystem::create_directories(keepFolder);

    const std::filesystem::path work = std::filesystem::temp_directory_path() / ("paper-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    std::vector<CaptureCase> cases;
    for (int i = 0; i < genuineCount; ++i) cases.push_back(envelopeCase(1'000'000 + std::uint64_t(i), std::nullopt));
    for (AlterationKind kind : kAlterationKinds)
        for (int i = 0; i < alteredCount; ++i)
            cases.push_back(envelopeCase(2'000'000 + 10'000 * std::uint64_t(kind) + std::uint64_t(i), kind));
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (only.empty() || std::find(only.begin(), only.end(), i) != only.end()) chosen.push_back(i);

    // Made and checked side by side on `jobs` cores.
    std::vector<Outcome> outcomes(chosen.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> kept{0};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back([&] {
            for (std::size_t k; (k = next++) < chosen.size();) {
                const std::size_t i = chosen[k];
                const bool photo = cases[i].settings.capture.kind == CaptureKind::photo && !cases[i].alteration;
                const bool keep = photo && kept.fetch_add(1) < timedCount;
                outcomes[k] = run(cases[i], work, int(i), keep, keepFolder);
                // Each verdict as it comes, so that a run cut short still tells.
                std::fprintf(stderr, "%zu %s: %d %s [%s]\n", i,
                             cases[i].alteration ? alterationName(*cases[i].alteration) : "genuine", outcomes[k].status,
                             outcomes[k].line.c_str(), outcomes[k].measures.c_str());
            }
        });
    for (std::thread& worker : workers) worker.join();
    const double corpusSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // The time of a verdict on one core: the 12-megapixel photos again, one after another.
    std::vector<std::string> timedFiles;
    for (const Outcome& outcome : outcomes)
        if (!outcome.keptFile.empty()) timedFiles.push_back(outcome.keptFile);
    // Pinned to one CPU for these only: the processes started below inherit the mask, and
    // the verifier's jobs would all share that one CPU.
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    std::vector<double> cpu, wall;
    for (const std::string& file : timedFiles) {
        const double cpuBefore = threadSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        checkFile(file);
        cpu.push_back(threadSeconds() - cpuBefore);
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count());
    }
    sched_setaffinity(0, sizeof all, &all);
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    // Peak memory: each verdict in a process of its own.
    long peakLibrary = 0, peakTool = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(timedFiles.size(), 5); ++i) {
        peakLibrary = std::max(peakLibrary, peakOfRun({argv[0], "--check-one", timedFiles[i]}));
        if (!snapshot.empty()) peakTool = std::max(peakTool, peakOfRun({snapshot, "--verify", timedFiles[i]}));
    }

    // The verifier's own throughput over the same files: many side by side, and one at a time.
    double oneJob = -1, manyJobs = -1;
    if (!snapshot.empty() && !timedFiles.empty()) {
        std::vector<std::string> command{snapshot, "--verify"};
        command.insert(command.end(), timedFiles.begin(), timedFiles.end());
        command.insert(command.end(), {"--jobs", "1"});
        oneJob = secondsOfRun(command);
        command.back() = std::to_string(jobs);
        manyJobs = secondsOfRun(command);
    }

    // The table.
    std::printf("%zu captures made and checked in %.0f s on %d cores\n\n", chosen.size(), corpusSeconds, jobs);
    std::printf("| captures | count | judged genuine | judged altered | cannot check | region named | goal |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::vector<const Outcome*> genuineAltered, cannot, missed, misnamed, benchFailed;
    long genuine = 0, genuineRead = 0, genuineGenuine = 0;
    for (const Outcome& o : outcomes)
        if (!o.alteration) {
            ++genuine;
            genuineRead += o.referenceRead;
            genuineGenuine += o.status == 0;
            if (o.status == 1) genuineAltered.push_back(&o);
            if (o.status == 2) cannot.push_back(&o);
            if (o.status < 0) benchFailed.push_back(&o);
        }
    std::printf("| genuine | %ld | %ld (%.1f %%) | %zu (%.1f %%) | %zu (%.1f %%) | | altered 0; cannot check at most 2 %% |\n", genuine,
                genuineGenuine, percent(genuineGenuine, genuine), genuineAltered.size(), percent(long(genuineAltered.size()), genuine),
                cannot.size(), percent(long(cannot.size()), genuine));
    for (AlterationKind kind : kAlterationKinds) {
        long count = 0, found = 0, named = 0, unsure = 0, passed = 0;
        for (const Outcome& o : outcomes) {
            if (o.alteration != kind) continue;
            ++count;
            if (o.status == 0) passed++, missed.push_back(&o);
            if (o.status == 2) unsure++, cannot.push_back(&o);
            if (o.status < 0) benchFailed.push_back(&o);
            if (o.status != 1) continue;
            ++found;
            if (o.line.find(o.expectedRegion) != std::string::npos) ++named;
            else misnamed.push_back(&o);
        }
        std::printf("| %s | %ld | %ld (%.1f %%) | %ld (%.1f %%) | %ld (%.1f %%) | %ld (%.1f %%) | found 99 %%, named 95 %% |\n",
                    alterationName(kind), count, passed, percent(passed, count), found, percent(found, count), unsure,
                    percent(unsure, count), named, percent(named, count));
    }
    std::printf("\n| measure | value | goal |\n|---|---|---|\n");
    std::printf("| reference read from genuine captures | %.1f %% (%ld of %ld) | at least 99.5 %% |\n", percent(genuineRead, genuine),
                genuineRead, genuine);
    if (!cpu.empty()) {
        std::printf("| time per verdict, 12-megapixel photo, one core (CPU) | median %.2f s, worst %.2f s (%zu photos) | at most 1 s |\n",
                    cpu[cpu.size() / 2], cpu.back(), cpu.size());
        std::printf("| the same, wall clock on a shared machine | median %.2f s, worst %.2f s | |\n", wall[wall.size() / 2], wall.back());
        std::printf("| peak memory (VmHWM), 12-megapixel photo | %.0f MB | at most 400 MB |\n", double(peakLibrary) / 1024);
        if (!snapshot.empty())
            std::printf("| the same through cheque12-snapshot --verify | %.0f MB | at most 400 MB |\n", double(peakTool) / 1024);
    }
    if (oneJob > 0 && manyJobs > 0)
        std::printf("| verdicts a second a core, cheque12-snapshot --verify FILE... --jobs %d (12-megapixel photos) | %.2f "
                    "(--jobs 1: %.2f a second) | |\n",
                    jobs, double(timedFiles.size()) / manyJobs / std::min<double>(jobs, double(timedFiles.size())),
                    double(timedFiles.size()) / oneJob);
    if (!cannot.empty()) std::printf("\ncannot check (genuine and altered), by reason: %s\n", reasonsOf(cannot).c_str());
    printFailures("genuine captures judged altered", genuineAltered);
    printFailures("cannot check", cannot);
    printFailures("alterations judged genuine", missed);
    printFailures("alterations found, region not named", misnamed);
    printFailures("cases the bench could not make", benchFailed);
    std::filesystem::remove_all(work);
    return 0;
}
