/*
 * Derives the sweep's two ends from the cheque's amount and validation code, and its iterations
 * per pass from the payee's name, writing them into the parameters the pattern code later sweeps
 * with.
 */
#include "pattern/pattern_range.h"

void derivePatternRange(const ChequeDetails& details, PatternParams& params) {
    extended wholePounds = roundDown(details.amount);
    double q = static_cast<double>(wholePounds / (extended(details.validationCode) * 100));
    // £1234.56 with code 5 gives q = 1234 / 500 = 2.468, so start is 2 - 2.468 = -0.468.
    params.start = static_cast<double>(truncateTowardZero(q) - extended(q));
    params.end = static_cast<double>(extended(details.amount) - truncateTowardZero(details.amount));
}

void setPatternWindow(Screen& screen, const ChequeDetails& details, PatternParams& params) {
    auto firstCharacter = static_cast<unsigned char>(details.payeeName.front());
    // The name must not be empty. 'A' (65) gives 8 iterations; '9' or anything below gives none,
    // so passes draw nothing.
    params.iterations = static_cast<single>(int(firstCharacter) - 57);
    // y grows downward, like the pixel rows: the window's top edge is its smaller y.
    screen.setWindow(static_cast<single>(params.windowX1), static_cast<single>(params.windowY1),
                     static_cast<single>(params.windowX2), static_cast<single>(params.windowY2));
    screen.setViewport(0, 0, 639, 479);
}
