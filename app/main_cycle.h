#pragma once
// The main cycle: cheque after cheque, each with its pattern, then a beep and a key. It
// runs a step at a time, as far as the time and the keys handed in let it, and returns to
// its host in between: while a pattern is drawn, between passes; after it, for a key.
#include "app/pass_pace.h"
#include "cheque/cheque_details.h"
#include "display/screen.h"
#include "pattern/pattern_drawing.h"
#include "pattern/pattern_params.h"

// Where a run stands: the time of day that seeded it, and the place of the next cheque.
struct ChequeRun {
    int seedHundredths = 0;
    int nextPlace = 1;
};

// What the cycle waits for once it has gone as far as it can.
struct CycleWait {
    enum class For { pass, key, end } what;
    MonotonicTime passAt{}; // for a pass: when it is due
};

class MainCycle {
  public:
    // Entered once start-up has drawn the frame. Each cheque is announced on the Screen
    // with its reference.
    MainCycle(Screen& screen, PatternParams& params, PatternState& state, ChequeRun run = {});

    // Runs the cycle by `now`: the passes due by then at their pace, and, when the screen
    // has a key waiting, what that key does. The first pass of a cheque is due at once.
    CycleWait runMainCycle(MonotonicTime now);
    // Passes drawn so far.
    long passesDrawn() const { return passes_; }

  private:
    enum class Stage { newCheque, drawing, waiting, contactScreen, ended };
    void beginCheque();

    Screen& screen_;
    PatternParams& params_;
    PatternState& state_;
    ChequeRun run_;
    Stage stage_ = Stage::newCheque;
    ChequeDetails details_;
    PatternSweep sweep_;
    PassPacer pacer_{kPassPeriod, kCatchUpLimit};
    MonotonicTime nextPassAt_{};
    long passes_ = 0;
};

// Makes the next cheque of the run and sweeps its pattern's numbers without drawing
// anything: what a cheque leaves to the ones after it (the random numbers it took and the
// pattern's x) is all that is kept.
void makeChequeUnseen(Screen& screen, PatternParams& params, PatternState& state);
