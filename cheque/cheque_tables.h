#pragma once
// The three fixed tables a cheque is made up from, and the random choice of one cheque.
#include "cheque/cheque_details.h"
#include "display/screen.h"

#include <array>
#include <functional>

inline constexpr int kTableRows = 12;

struct PoundsRow {
    const char* words;
    double value; // whole pounds
};

struct PenceRow {
    const char* words;
    double value; // the single nearest to the two-decimal literal, widened
};

extern const std::array<const char*, kTableRows> payeeTable;
extern const std::array<PoundsRow, kTableRows> poundsTable;
extern const std::array<PenceRow, kTableRows> penceTable;

// Takes one random value per draw, in this order: the validation code (drawn again while
// it comes out 0), the payee, the pounds, the pence.
ChequeDetails chooseChequeDetails(const std::function<single()>& nextRandom);
ChequeDetails chooseChequeDetails(Screen& screen);
