/*
 * Runs cheque after cheque as a set of stages that never block. Each call goes from stage to stage
 * until it needs a later time or a key, and returns what it waits for; the next call takes up the
 * same stage. The screen, the parameters and the pattern's state belong to the caller and must
 * outlive the cycle.
 */
#include "app/main_cycle.h"

#include "app/cheque_reference.h"
#include "app/texts.h"
#include "cheque/cheque_face.h"
#include "cheque/cheque_tables.h"
#include "display/amount_format.h"
#include "pattern/pattern_range.h"

#include <string>

namespace {
constexpr char kEsc = 27;
constexpr char kSpace = 32;

ChequeShown describeCheque(const Screen& screen, const ChequeDetails& details,
                           const ChequeRun& run) {
    // The date is right only once drawChequeFace has read the clock, so this must be called after
    // it.
    LocalTime shown = screen.lastClockReading(); // read by the face for its date
    ChequeReference reference{shown.year, shown.month, shown.day, run.seedHundredths,
                              run.nextPlace};
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", shown.month, shown.day, shown.year);
    return {formatChequeReference(reference), details.payeeName,  details.amountWords,
            details.penceWords,               formatAmount(details.amount), chequeDateText(date)};
}
} // namespace

MainCycle::MainCycle(Screen& screen, PatternParams& params, PatternState& state, ChequeRun run)
    : screen_(screen), params_(params), state_(state), run_(run) {}

void MainCycle::beginCheque() {
    // The order matters: the range is derived from these details, and the window is set from both.
    details_ = chooseChequeDetails(screen_);
    derivePatternRange(details_, params_);
    printInformationTexts(screen_);
    setPatternWindow(screen_, details_, params_);
    drawChequeFace(screen_, details_);
    screen_.announceCheque(describeCheque(screen_, details_, run_));
    sweep_.begin(screen_, params_); // leaves the cheque area as the viewport
}

CycleWait MainCycle::runMainCycle(MonotonicTime now) {
    for (;;) {
        switch (stage_) {
        case Stage::newCheque:
            beginCheque();
            nextPassAt_ = now;
            stage_ = Stage::drawing;
            break;
        case Stage::drawing:
            // The sweep test comes when the next pass is due, so the beep keeps the pace.
            if (nextPassAt_ > now) return {CycleWait::For::pass, nextPassAt_};
            if (sweep_.finished()) {
                screen_.beep();
                stage_ = Stage::waiting;
                break;
            }
            sweep_.drawPass(screen_, params_, state_);
            ++passes_;
            // The pacer is not reset between cheques; after a long wait for a key its catch-up
            // limit makes it start again from `now`.
            nextPassAt_ = pacer_.nextPassAt(now);
            break;
        case Stage::waiting: {
            std::string key = screen_.pollKey();
            if (key.empty()) return {CycleWait::For::key};
            screen_.clear();
            if (key[0] == kEsc) {
                screen_.endProgram();
                stage_ = Stage::ended;
            } else if (key[0] == kSpace) {
                showContactScreen(screen_);
                stage_ = Stage::contactScreen;
            } else { // Return, and every other key, go on to the next cheque
                // Raised only on leaving a cheque, so while one is shown this is still its own
                // place.
                ++run_.nextPlace;
                stage_ = Stage::newCheque;
            }
            break;
        }
        case Stage::contactScreen: {
            std::string key = screen_.pollKey();
            if (key.empty()) return {CycleWait::For::key};
            answerContactScreen(screen_, key);
            if (screen_.endStatus()) {
                stage_ = Stage::ended;
            } else {
                ++run_.nextPlace;
                stage_ = Stage::newCheque;
            }
            break;
        }
        case Stage::ended:
            return {CycleWait::For::end};
        }
    }
}

// Follows beginCheque without the texts, the face and the announcement. A step there that takes
// random numbers or moves the pattern's x must be here too, or a replayed cheque would differ from
// the first drawing.
void makeChequeUnseen(Screen& screen, PatternParams& params, PatternState& state) {
    ChequeDetails details = chooseChequeDetails(screen);
    derivePatternRange(details, params);
    setPatternWindow(screen, details, params);
    sweepPattern(params, state, [](single, single, single) {}, [] {});
}
