/*
 * Makes up one cheque from random values: a validation code, then payee, pounds and pence, each
 * picked independently from a twelve-row table. Each draw is scaled and rounded down; the table
 * choices are kept 1-based and become 0-based only for the look-up. The order of the draws decides
 * which value feeds which field, so reordering them changes the cheque that a given random
 * sequence produces.
 */
#include "cheque/cheque_tables.h"

// Rows 5 and 10 of the pounds, 4 and 8 and 3 and 12 of the pence repeat on purpose: those
// amounts come up twice as often.
const std::array<const char*, kTableRows> payeeTable = {
    "Widgets Unlimited", "Digging Things", "Tall Objects",    "Sky Hooks",
    "Left Hand Drive",   "Bottom Drawers", "Dripping Things", "Swinging Wings",
    "Loadsa Food",       "Open Doors",     "Bloggs and Son",  "Snatchit and Grab",
};

const std::array<PoundsRow, kTableRows> poundsTable = {{
    {"One Thousand and Fifty Four Pounds", 1054},
    {"Six Hundred and Fifty Seven Pounds", 657},
    {"Five Thousand, Two Hundred and Thirty Five Pounds", 5235},
    {"Seven Thousand, Four Hundred and Fifty Three Pounds", 7453},
    {"One Hundred and Twenty Three Pounds", 123},
    {"Six Hundred and Seventy Four Pounds", 674},
    {"Twenty Three Pounds", 23},
    {"Nine Thousand, Three Hundred and Twenty Three Pounds", 9323},
    {"Thirty Four Pounds", 34},
    {"One Hundred and Twenty Three Pounds", 123},
    {"Four Hundred and Fifty Three Pounds", 453},
    {"Seven Hundred and Sixty Four Pounds", 764},
}};

const std::array<PenceRow, kTableRows> penceTable = {{
    {"and Sixty Seven Pence", widen(0.67f)},
    {"and Twenty Two Pence", widen(0.22f)},
    {"and Twenty Three Pence", widen(0.23f)},
    {"and Forty Five Pence", widen(0.45f)},
    {"and Fifty Two Pence", widen(0.52f)},
    {"and Thirty Four Pence", widen(0.34f)},
    {"and Fifty Six Pence", widen(0.56f)},
    {"and Forty Five Pence", widen(0.45f)},
    {"and Eighty Four Pence", widen(0.84f)},
    {"and Twelve Pence", widen(0.12f)},
    {"and Seventy Seven Pence", widen(0.77f)},
    {"and Twenty Three Pence", widen(0.23f)},
}};

namespace {

// The product is exact in extended precision, so the rounding down sees the true value.
single wholePartOf(single random, int times) {
    return static_cast<single>(roundDown(extended(random) * times));
}

// Needs a random value from 0 up to, but not including, 1: 0.5 * 12 is 6, so row 7, while 1 would
// give 13, past the table's end.
single tableChoice(single random) {
    return wholePartOf(random, kTableRows) + 1;
}

int rowIndex(single choice) {
    return static_cast<int>(choice) - 1;
}

} // namespace

ChequeDetails chooseChequeDetails(const std::function<single()>& nextRandom) {
    ChequeDetails details;
    do {
        // A value under 0.01 rounds down to 0 and is drawn again, so a cheque can use more than
        // four values; 0.374 gives 37.
        details.validationCode = wholePartOf(nextRandom(), 100);
    } while (details.validationCode == 0);

    details.payeeChoice = tableChoice(nextRandom());
    details.payeeName = payeeTable[rowIndex(details.payeeChoice)];

    details.poundsChoice = tableChoice(nextRandom());
    const PoundsRow& pounds = poundsTable[rowIndex(details.poundsChoice)];
    details.amount = pounds.value;
    details.amountWords = pounds.words;

    details.penceChoice = tableChoice(nextRandom());
    const PenceRow& pence = penceTable[rowIndex(details.penceChoice)];
    // Summed in extended precision and rounded to double once. 1054 and 0.67 make slightly more
    // than 1054.67, because the pence were widened from a float.
    details.amount = static_cast<double>(extended(details.amount) + extended(pence.value));
    details.penceWords = pence.words;

    // Goes on whatever the row holds: the first becomes "Widgets Unlimited Limited".
    details.payeeName += " Limited";
    return details;
}

ChequeDetails chooseChequeDetails(Screen& screen) {
    return chooseChequeDetails([&screen] { return screen.random(); });
}
