#pragma once
#include "display/screen.h"
#include "pattern/pattern_params.h"

// Where a run stands: the time of day that seeded it, and the place of the next cheque.
struct ChequeRun {
    int seedHundredths = 0;
    int nextPlace = 1;
};

// Cheque after cheque, each with its pattern, until Esc; never returns. Each cheque is
// announced to the device with its reference.
[[noreturn]] void runMainCycle(Screen& screen, PatternParams& params, PatternState& state,
                               ChequeRun run = {});

// Makes the next cheque of the run and sweeps its pattern's numbers without drawing
// anything: what a cheque leaves to the ones after it (the random numbers it took and the
// pattern's x) is all that is kept.
void makeChequeUnseen(Screen& screen, PatternParams& params, PatternState& state);
