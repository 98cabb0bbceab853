#include "tools/screen_run.h"

#include "cheque/screen_layout.h"
#include "devices/headless/headless_device.h"

namespace {

// What a run to a screen keeps on its way.
struct Recording {
    std::vector<Framebuffer> frames;
    Palette palette{};
    std::vector<std::uint16_t> paintedInPass; // with notePaintedPasses
    int patternPasses = 0;
};

// Every pass is its own step, and the pattern paints only the ground its cheque face left,
// never a pixel twice: a red in the cheque area that was not there after the step before
// was painted by this pass. Only the rows changed since are looked at.
void notePainted(const Picture& picture, std::uint16_t pass, std::uint64_t& versionNoted,
                 std::vector<std::uint16_t>& paintedInPass) {
    if (paintedInPass.empty()) paintedInPass.assign(picture.pixels.size(), 0);
    for (int y = kChequeArea.top; y <= kChequeArea.bottom; ++y) {
        if (picture.rowVersions[y] <= versionNoted) continue;
        for (int x = kChequeArea.left; x <= kChequeArea.right; ++x) {
            std::size_t i = std::size_t(y) * kScreenWidth + x;
            std::uint8_t a = picture.pixels[i];
            if (a >= colour::kFirstRed && a <= colour::kLastRed && paintedInPass[i] == 0) paintedInPass[i] = pass;
        }
    }
    versionNoted = picture.version;
}

// Steps the program to the screen asked for, keeping a frame every so many passes of the
// named pattern, the finished pattern and, for the contact screen, Space typed at its end
// and the contact screen once drawn. "" once there, else why not.
std::string runOn(const ScreenRequest& request, bool notePaintedPasses, Recording& out) {
    HeadlessDevice device;
    const ChequeReference& cheque = request.cheque;
    device.clock = {cheque.year, cheque.month, cheque.day, cheque.hundredthsSinceMidnight};
    // Which pattern shown is the named cheque's: the first of a replay.
    const int patternShown = request.keys ? cheque.place : 1;
    HeadlessRun run(device, request.keys ? std::nullopt : std::optional(cheque));
    if (request.keys) run.keys.assign(request.keys->begin(), request.keys->end());

    auto keepFrame = [&] {
        if (auto picture = run.program.picture()) {
            out.frames.push_back(picture->pixels);
            out.palette = picture->palette;
        }
    };
    std::uint64_t versionNoted = 0;
    bool reached = false;
    auto stop = [&](const Step& step) {
        bool drawingIt = run.beeps + 1 == patternShown && run.chequesBegun >= patternShown;
        if (step.passesDrawn > 0 && drawingIt) {
            if (notePaintedPasses)
                notePainted(*run.program.picture(), std::uint16_t(out.patternPasses + 1), versionNoted,
                            out.paintedInPass);
            if (request.passesPerFrame > 0 && out.patternPasses % request.passesPerFrame == 0) keepFrame();
            ++out.patternPasses;
        }
        if (step.patternFinished && run.beeps == patternShown) {
            keepFrame(); // the finished pattern
            if (!request.contact) return reached = true;
            run.keys.push_front(" ");
        }
        if (step.contactScreen && request.contact && run.beeps == patternShown) {
            keepFrame(); // the contact screen
            return reached = true;
        }
        return false;
    };
    std::optional<int> status = run.run(stop);
    if (reached) return "";
    if (status) return "the program ended (status " + std::to_string(*status) + ") before the picture";
    return "the keys ran out before the picture";
}

} // namespace

std::variant<RunScreens, std::string> runToScreen(const ScreenRequest& request) {
    Recording recording;
    if (std::string wrong = runOn(request, false, recording); !wrong.empty()) return wrong;
    // The contact screen alone: the finished pattern before it was kept only on the way.
    if (request.contact) recording.frames.erase(recording.frames.end() - 2);
    return RunScreens{std::move(recording.frames), recording.palette};
}

std::variant<ChequeRedrawn, std::string> redrawToCheck(const ChequeReference& cheque) {
    Recording recording;
    ScreenRequest request;
    request.cheque = cheque;
    request.contact = true;
    if (std::string wrong = runOn(request, true, recording); !wrong.empty()) return wrong;
    ChequeRedrawn redrawn;
    redrawn.finished = recording.frames.end()[-2];
    redrawn.contact = recording.frames.back();
    redrawn.palette = recording.palette;
    redrawn.paintedInPass = std::move(recording.paintedInPass);
    redrawn.passes = recording.patternPasses;
    return redrawn;
}
