#include "tools/screen_run.h"

#include "app/program.h"
#include "tools/frame_recorder.h"

namespace {
struct ScreenReached {};
} // namespace

std::variant<RunScreens, std::string> runToScreen(const ScreenRequest& request) {
    FrameRecorder device;
    const ChequeReference& cheque = request.cheque;
    device.clock = {cheque.year, cheque.month, cheque.day, cheque.hundredthsSinceMidnight};
    // Which pattern shown is the named cheque's: the first of a replay.
    const int patternShown = request.keys ? cheque.place : 1;
    if (request.keys) device.keys.assign(request.keys->begin(), request.keys->end());
    device.pattern = request.passesPerFrame > 0 ? patternShown : 0;
    device.passesPerFrame = std::max(1, request.passesPerFrame);

    // Stop at the cheque's beep; for the contact screen, type Space there and stop when
    // the contact screen (the second poll after it) asks for its key.
    int pollsAfterSpace = -1;
    device.onBeep = [&] {
        if (device.beeps + 1 != patternShown) return;
        if (!request.contact) {
            device.keepFrame(); // the finished pattern
            throw ScreenReached{};
        }
        device.keys.push_front(" ");
        pollsAfterSpace = 0;
    };
    device.onKeyPoll = [&] {
        if (pollsAfterSpace >= 0 && ++pollsAfterSpace == 2) {
            device.keepFrame(); // the contact screen
            throw ScreenReached{};
        }
    };
    try {
        if (request.keys)
            runProgram(device);
        else
            runProgram(device, cheque);
    } catch (const ScreenReached&) {
        return RunScreens{std::move(device.frames), device.palette};
    } catch (const ProgramEnded& ended) {
        return "the program ended (status " + std::to_string(ended.status) + ") before the picture";
    } catch (const KeyScriptExhausted&) {
        return std::string("the keys ran out before the picture");
    }
}
