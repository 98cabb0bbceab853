#include "app/main_cycle.h"

#include "app/texts.h"
#include "cheque/cheque_face.h"
#include "cheque/cheque_tables.h"
#include "numbers/extended.h"
#include "pattern/pattern_drawing.h"
#include "pattern/pattern_range.h"

#include <string>

namespace {

constexpr char kEsc = 27;
constexpr char kSpace = 32;

[[noreturn]] void drawCheques(Screen& screen, PatternParams& params, PatternState& state) {
    ChequeDetails details;
    std::string key;
    while (true) {
        details = chooseChequeDetails(screen);
        derivePatternRange(details, params);
        printInformationTexts(screen);
        setPatternWindow(screen, details, params);
        drawChequeFace(screen, details);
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

} // namespace

void runMainCycle(Screen& screen, PatternParams& params, PatternState& state) {
    try {
        drawCheques(screen, params, state);
    } catch (const UndecidableRounding& fault) {
        // Never expected; the program ends the one way, so the display is given back.
        screen.endWithFault(std::string("cheque12: ") + fault.what());
    }
}
