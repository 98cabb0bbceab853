// cheque12: makes up cheques and draws each one's Vireth pattern over it.
#include "app/start_up.h"
#include "display/screen.h"
#include "display/sdl_device.h"
#include "pattern/pattern_params.h"

#include <string>

int main() {
    SdlDevice device;
    Screen screen(device);
    PatternParams params;
    PatternState state;
    startUp(screen, params);
    (void)state;
    while (screen.pollKey().empty()) {
    }
    screen.endProgram();
}
