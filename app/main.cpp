// cheque12: makes up cheques and draws each one's Vireth pattern over it.
#include "app/main_cycle.h"
#include "app/start_up.h"
#include "devices/posix/signals.h"
#include "devices/sdl/desktop.h"
#include "display/screen.h"
#include "pattern/pattern_params.h"

int main() {
    try {
        auto device = makeDesktopDevice();
        Screen screen(*device);
        PatternParams params;
        PatternState state; // x = 0
        startUp(screen, params);
        runMainCycle(screen, params, state);
    } catch (const ProgramEnded& ended) {
        return exitStatusFor(ended); // the device has given the display back by now
    }
}
