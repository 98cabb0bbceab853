#include "tools/verify.h"

#include "app/command_line.h"
#include "app/shown_text.h"
#include "screen_files/file_output.h"
#include "tools/cheque_check.h"
#ifdef CHEQUE12_WITH_CAPTURE_CHECK
#include "tools/capture_check.h"
#endif
#include "tools/screen_run.h"
#ifdef CHEQUE12_WITH_PNG
#include "screen_files/picture_reading.h"
#include "screen_files/png_image.h"
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

VerifyResult said(const std::string& path, int status, const std::string& verdict) {
    return {status, shownText(path, std::string::npos) + ": " + verdict, false};
}

VerifyResult cannotCheck(const std::string& path, const std::string& reason) {
    return said(path, kCannotCheck, "cannot check: " + reason);
}

#ifdef CHEQUE12_WITH_PNG
// A file that is no exact screenshot of the program (not a PNG, or not the screen at a
// whole scale, or not in the palette's colours) may be a photo or scan of a cheque
// printed on paper: such a file goes to the capture check, where the build has it.
VerifyResult checkNotAScreenshot(const std::string& path, const VerifyOptions& options, const NotAScreen& why) {
#ifdef CHEQUE12_WITH_CAPTURE_CHECK
    (void)why;
    CaptureVerdict verdict = checkSignedCaptureFile(path, options.cheque, !options.diff.empty());
    if (verdict.difference) {
        if (std::string wrong = writeDifferencePicture(options.diff, *verdict.difference); !wrong.empty())
            return {kCannotCheck, "cannot write " + shownText(options.diff, std::string::npos) + ": " + wrong, true};
    }
    return said(path, verdict.status, verdict.line);
#else
    (void)options;
    return cannotCheck(path, why.reason);
#endif
}

// More pixels than this in no colour of the palette, and a picture is no screenshot, even
// an altered one, but a photo or a scan: 640 x 480 at a whole scale only by chance.
constexpr int kMostForeignPercent = 50;

int percentInNoColourOf(const std::vector<std::uint32_t>& colours, const Palette& palette) {
    std::vector<std::uint32_t> known;
    for (const Rgb6& c : palette)
        known.push_back(std::uint32_t(eightBitLevel(c.red)) << 16 | std::uint32_t(eightBitLevel(c.green)) << 8 |
                        eightBitLevel(c.blue));
    auto foreign = std::count_if(colours.begin(), colours.end(), [&](std::uint32_t c) {
        return std::find(known.begin(), known.end(), c) == known.end();
    });
    return int(foreign * 100 / std::max<std::ptrdiff_t>(std::ptrdiff_t(colours.size()), 1));
}

// A cheque's reference is under 30 bytes: longer text is shown cut, and not read.
constexpr std::size_t kLongestReference = 64;

// The reference the picture names, or why there is none to go by.
std::variant<ChequeReference, std::string> namedCheque(const PictureToCheck& picture) {
    const std::string& text = picture.reference;
    if (text.empty()) return std::string("the picture names no cheque (no \"cheque12\" text): give --ref");
    if (text.size() > kLongestReference)
        return "its reference '" + shownText(text, 32) + "' is " + std::to_string(text.size()) +
               " bytes long, longer than any cheque's";
    ParsedChequeReference parsed = parseChequeReference(text);
    if (auto* wrong = std::get_if<std::string>(&parsed))
        return "its reference '" + shownText(text) + "' does not read: " + shownText(*wrong);
    return std::get<ChequeReference>(parsed);
}

VerifyResult checkScreenshot(const std::string& path, const VerifyOptions& options, const PictureToCheck& picture) {
    // A screenshot holds no code: only a signature given with its reference is checked.
    const SignatureJudgement signature = judgeSignature(options.cheque, PrintedCodeKind::none);
    if (signature.status) return said(path, *signature.status, signature.line);
    ChequeReference cheque;
    if (options.cheque.given) {
        cheque = options.cheque.given->reference;
    } else {
        auto named = namedCheque(picture);
        if (auto* wrong = std::get_if<std::string>(&named)) return cannotCheck(path, *wrong);
        cheque = std::get<ChequeReference>(named);
    }
    auto redraw = redrawToCheck(cheque);
    if (auto* wrong = std::get_if<std::string>(&redraw)) return cannotCheck(path, *wrong);
    const ChequeRedrawn& redrawn = std::get<ChequeRedrawn>(redraw);
    if (int share = percentInNoColourOf(picture.colours, redrawn.palette); share > kMostForeignPercent)
        return checkNotAScreenshot(path, options,
                                   {std::to_string(share) + " % of its pixels are none of the screen's 16 colours"});
    Match match = matchWithRedrawn(picture.colours, redrawn);
    if (!options.diff.empty()) {
        // No verdict without the picture asked for: 0 and 1 must mean that all went well.
        std::vector<std::uint8_t> bytes =
            encodeColourPng(kScreenWidth, kScreenHeight, false, differencePicture(picture.colours, match.differences),
                            formatChequeReference(cheque));
        std::string wrong = bytes.empty() ? "the picture could not be encoded" : writeFileWhole(options.diff, bytes);
        if (!wrong.empty()) return {kCannotCheck, "cannot write " + shownText(options.diff, std::string::npos) + ": " + wrong, true};
    }
    if (match.differences.count > 0) return said(path, kAltered, matchLine(cheque, match));
    return said(path, kGenuine, matchLine(cheque, match) + signature.genuineEnding);
}
#endif

} // namespace

VerifyResult verifyFile(const std::string& path, const VerifyOptions& options) {
#ifndef CHEQUE12_WITH_PNG
    (void)options;
    return cannotCheck(path, "this build reads no PNG files (it was built without libpng)");
#else
    try {
        PictureRead read = readPictureToCheck(path);
        if (auto* wrong = std::get_if<std::string>(&read)) return cannotCheck(path, *wrong);
        if (auto* other = std::get_if<NotAScreen>(&read)) return checkNotAScreenshot(path, options, *other);
        return checkScreenshot(path, options, std::get<PictureToCheck>(read));
    } catch (const std::bad_alloc&) {
        return cannotCheck(path, "out of memory");
    }
#endif
}

void verifyFiles(const std::vector<std::string>& paths, const VerifyOptions& options, int jobs,
                 const std::function<void(const VerifyResult&)>& report) {
    if (paths.empty()) return;
    std::vector<std::optional<VerifyResult>> results(paths.size());
    std::mutex mutex;
    std::condition_variable known;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < paths.size();) {
            VerifyResult result = verifyFile(paths[i], options);
            std::lock_guard lock(mutex);
            results[i] = std::move(result);
            known.notify_all();
        }
    };
    // Where no thread can be started (a build without threads), the calling thread checks
    // them all itself.
    std::vector<std::thread> workers;
    const std::size_t threads = std::min(std::size_t(std::max(jobs, 1)), paths.size());
    try {
        for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);
    } catch (const std::system_error&) {
    }
    if (workers.empty()) work();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::unique_lock lock(mutex);
        known.wait(lock, [&] { return results[i].has_value(); });
        VerifyResult result = std::move(*results[i]);
        results[i].reset();
        lock.unlock();
        report(result);
    }
    for (std::thread& worker : workers) worker.join();
}

#ifdef _WIN32
// Windows gives no inode through stat: the volume's serial number and the file's index.
bool sameFile(const std::string& a, const std::string& b) {
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        bool known = GetFileInformationByHandle(file, &info) != 0;
        CloseHandle(file);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION first, second;
    return identity(a, first) && identity(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}
#else
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
#endif
