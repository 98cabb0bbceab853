#pragma once
#include "display/screen.h"
#include "pattern/pattern_params.h"

// Cheque after cheque, each with its pattern, until Esc; never returns.
[[noreturn]] void runMainCycle(Screen& screen, PatternParams& params, PatternState& state);
