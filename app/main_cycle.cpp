#include "app/main_cycle.h"

#include "app/cheque_reference.h"
#include "app/texts.h"
#include "cheque/cheque_face.h"
#include "cheque/cheque_tables.h"
#include "display/amount_format.h"
#include "pattern/pattern_drawing.h"
#include "pattern/pattern_range.h"

#include <string>

namespace {
constexpr char kEsc = 27;
constexpr char kSpace = 32;

ChequeShown describeCheque(const Screen& screen, const ChequeDetails& details,
                           const ChequeRun& run) {
    LocalTime shown = screen.lastClockReading(); // read by the face for its date
    ChequeReference reference{shown.year, shown.month, shown.day, run.seedHundredths,
                              run.nextPlace};
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", shown.month, shown.day, shown.year);
    return {formatChequeReference(reference), details.payeeName,  details.amountWords,
            details.penceWords,               formatAmount(details.amount), chequeDateText(date)};
}
} // namespace

void runMainCycle(Screen& screen, PatternParams& params, PatternState& state, ChequeRun run) {
    ChequeDetails details;
    std::string key;
    for (;; ++run.nextPlace) {
        details = chooseChequeDetails(screen);
        derivePatternRange(details, params);
        printInformationTexts(screen);
        setPatternWindow(screen, details, params);
        drawChequeFace(screen, details);
        screen.announceCheque(describeCheque(screen, details, run));
        drawPattern(screen, params, state); // leaves the cheque area as the viewport
        screen.beep();

        do {
            key = screen.pollKey();
        } while (key.empty());
        screen.clear();
        if (key[0] == kEsc) screen.endProgram();
        if (key[0] == kSpace) showContactScreen(screen, key);
        // Return, and every other key, go on to the next cheque.
    }
}

void makeChequeUnseen(Screen& screen, PatternParams& params, PatternState& state) {
    ChequeDetails details = chooseChequeDetails(screen);
    derivePatternRange(details, params);
    setPatternWindow(screen, details, params);
    sweepPattern(params, state, [](single, single, single) {}, [] {});
}
