#include "tools/screen_run.h"

#include "devices/headless/headless_device.h"

std::variant<RunScreens, std::string> runToScreen(const ScreenRequest& request) {
    HeadlessDevice device;
    const ChequeReference& cheque = request.cheque;
    device.clock = {cheque.year, cheque.month, cheque.day, cheque.hundredthsSinceMidnight};
    // Which pattern shown is the named cheque's: the first of a replay.
    const int patternShown = request.keys ? cheque.place : 1;
    HeadlessRun run(device, request.keys ? std::nullopt : std::optional(cheque));
    if (request.keys) run.keys.assign(request.keys->begin(), request.keys->end());

    RunScreens screens;
    auto keepFrame = [&] {
        if (auto picture = run.program.picture()) {
            screens.frames.push_back(picture->pixels);
            screens.palette = picture->palette;
        }
    };
    long passesInPattern = 0;
    bool reached = false;
    // A frame every so many passes of the named pattern; the finished pattern, or for the
    // contact screen Space typed at its end and the contact screen once it is drawn.
    auto stop = [&](const Step& step) {
        if (step.passesDrawn > 0 && run.beeps + 1 == patternShown && request.passesPerFrame > 0 &&
            passesInPattern++ % request.passesPerFrame == 0)
            keepFrame();
        if (step.patternFinished && run.beeps == patternShown) {
            if (!request.contact) return reached = true;
            run.keys.push_front(" ");
        }
        if (step.contactScreen && request.contact && run.beeps == patternShown) return reached = true;
        return false;
    };
    std::optional<int> status = run.run(stop);
    if (reached) {
        keepFrame();
        return screens;
    }
    if (status) return "the program ended (status " + std::to_string(*status) + ") before the picture";
    return std::string("the keys ran out before the picture");
}
