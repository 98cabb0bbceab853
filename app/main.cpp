// cheque12: makes up cheques and draws each one's Vireth pattern over it.
#include "app/main_cycle.h"
#include "app/start_up.h"
#include "display/screen.h"
#include "display/sdl_device.h"
#include "pattern/pattern_params.h"

int main() {
    SdlDevice device;
    Screen screen(device);
    PatternParams params;
    PatternState state; // x = 0
    startUp(screen, params);
    runMainCycle(screen, params, state);
}
