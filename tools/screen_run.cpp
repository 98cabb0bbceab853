#include "tools/screen_run.h"

#include "app/program.h"
#include "tools/frame_recorder.h"

namespace {

struct ScreenReached {};

// Runs the program on `device` to the screen asked for; "" once there, else why not.
std::string runOn(FrameRecorder& device, const ScreenRequest& request) {
    const ChequeReference& cheque = request.cheque;
    device.clock = {cheque.year, cheque.month, cheque.day, cheque.hundredthsSinceMidnight};
    // Which pattern shown is the named cheque's: the first of a replay.
    const int patternShown = request.keys ? cheque.place : 1;
    if (request.keys) device.keys.assign(request.keys->begin(), request.keys->end());
    device.pattern = patternShown;
    device.passesPerFrame = request.passesPerFrame;

    // Stop at the cheque's beep; for the contact screen, type Space there and stop when
    // the contact screen (the second poll after it) asks for its key.
    int pollsAfterSpace = -1;
    device.onBeep = [&] {
        if (device.beeps + 1 != patternShown) return;
        device.keepFrame(); // the finished pattern
        if (!request.contact) throw ScreenReached{};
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
        return "";
    } catch (const ProgramEnded& ended) {
        return "the program ended (status " + std::to_string(ended.status) + ") before the picture";
    } catch (const KeyScriptExhausted&) {
        return "the keys ran out before the picture";
    }
}

} // namespace

std::variant<RunScreens, std::string> runToScreen(const ScreenRequest& request) {
    FrameRecorder device;
    if (std::string wrong = runOn(device, request); !wrong.empty()) return wrong;
    // The contact screen alone: the finished pattern before it was kept only on the way.
    if (request.contact) device.frames.erase(device.frames.end() - 2);
    return RunScreens{std::move(device.frames), device.palette};
}

std::variant<ChequeRedrawn, std::string> redrawToCheck(const ChequeReference& cheque) {
    FrameRecorder device;
    device.notePaintedPasses = true;
    ScreenRequest request;
    request.cheque = cheque;
    request.contact = true;
    if (std::string wrong = runOn(device, request); !wrong.empty()) return wrong;
    ChequeRedrawn redrawn;
    redrawn.finished = device.frames.end()[-2];
    redrawn.contact = device.frames.back();
    redrawn.palette = device.palette;
    redrawn.paintedInPass = std::move(device.paintedInPass);
    redrawn.passes = device.patternPasses;
    return redrawn;
}
