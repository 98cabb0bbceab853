// cheque12 in a browser: the program on the page's device. When it ends the page says
// so and offers to start again.
#include "app/main_cycle.h"
#include "app/start_up.h"
#include "devices/web/web_device.h"
#include "display/screen.h"
#include "pattern/pattern_params.h"

int main() {
    int status = 0;
    try {
        WebDevice device;
        Screen screen(device);
        PatternParams params;
        PatternState state; // x = 0
        startUp(screen, params);
        runMainCycle(screen, params, state);
    } catch (const ProgramEnded& ended) {
        status = ended.status;
    }
    showProgramEnded(status);
    return status;
}
