#pragma once
// The numbers a cheque gives its pattern: where the sweep begins and ends, how many
// iterations each pass makes, and the logical window the cheque is drawn in.
#include "cheque/cheque_details.h"
#include "display/screen.h"
#include "pattern/pattern_params.h"

// start = minus the fractional part of (whole pounds) / (validation code x 100);
// end = the fractional part of the amount, that is the pence as added.
void derivePatternRange(const ChequeDetails& details, PatternParams& params);

// iterations from the payee's first letter, then the window over the whole screen.
void setPatternWindow(Screen& screen, const ChequeDetails& details, PatternParams& params);
